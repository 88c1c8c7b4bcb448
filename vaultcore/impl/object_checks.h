// The checks that open every operation of the crypto interface: a factory
// of an initialised library, objects of the right kind, an out parameter,
// and new objects that report a lack of memory instead of raising.
#pragma once

#include <new>

#include "vaultcore/impl/library_state.h"
#include "vaultcore/impl/objects.h"

namespace vaultcore::impl {

// The library state when `factory` is a factory and the library is
// initialised; otherwise null, with the failure recorded under `function`.
inline const LibraryState* readyFactory(const char* function, const VcxFactory* factory) noexcept {
  if (checked(factory, Kind::Factory) == nullptr) {
    fail(function, VC_E_INVALID_ARGUMENT, "not a factory");
    return nullptr;
  }
  const LibraryState* s = state();
  if (s == nullptr) fail(function, VC_E_NOT_INITIALIZED, "the library is not initialized");
  return s;
}

// A new T, or null after recording VC_E_NOMEM under `function`.
template <class T, class... Args>
T* newObject(const char* function, Args&&... args) noexcept {
  T* object = new (std::nothrow) T(static_cast<Args&&>(args)...);
  if (object == nullptr) fail(function, VC_E_NOMEM, "out of memory");
  return object;
}

// Releases `object` after checking its kind: VC_OK for null, else
// VC_E_INVALID_ARGUMENT for a wrong kind.
template <class T>
std::int32_t releaseChecked(const char* function, T* object, Kind kind) noexcept {
  if (object == nullptr) return VC_OK;
  if (checked(object, kind) == nullptr) {
    return fail(function, VC_E_INVALID_ARGUMENT, "not an object of this kind");
  }
  delete object;
  return VC_OK;
}

}  // namespace vaultcore::impl
