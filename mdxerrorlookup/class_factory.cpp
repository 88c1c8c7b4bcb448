#include "mdxerrorlookup/class_factory.h"

#include <new>

#include "mdxerrorlookup/error_lookup_object.h"
#include "mdxerrorlookup/server_state.h"

namespace MdxErrorLookup {

CClassErrorFactory::CClassErrorFactory() noexcept { countLiveObject(); }

CClassErrorFactory::~CClassErrorFactory() { uncountLiveObject(); }

HRESULT CClassErrorFactory::QueryInterface(const Identifier& interfaceId, void** object) {
  if (object == nullptr) return E_INVALIDARG;
  if (interfaceId == IUnknownId || interfaceId == IClassFactoryId) {
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

std::uint32_t CClassErrorFactory::AddRef() { return static_cast<std::uint32_t>(++references_); }

std::uint32_t CClassErrorFactory::Release() {
  const std::int32_t left = --references_;
  if (left == 0) delete this;
  return static_cast<std::uint32_t>(left);
}

HRESULT CClassErrorFactory::CreateInstance(IUnknown* outer, const Identifier& interfaceId,
                                           void** object) {
  if (object == nullptr) return E_INVALIDARG;
  *object = nullptr;
  // An aggregating object asks for the inner object's own IUnknown only.
  if (outer != nullptr && !(interfaceId == IUnknownId)) return E_NOINTERFACE;
  auto* lookup = new (std::nothrow) SCErrorLookup(outer);
  if (lookup == nullptr) return E_OUTOFMEMORY;
  if (!lookup->init()) {
    lookup->destroy();
    return E_OUTOFMEMORY;
  }
  const HRESULT result = lookup->QueryInterface(interfaceId, object);
  if (result < 0) lookup->destroy();
  return result;
}

HRESULT CClassErrorFactory::LockServer(bool lock) {
  if (lock) {
    addServerLock();
  } else {
    removeServerLock();
  }
  return S_OK;
}

}  // namespace MdxErrorLookup
