// The library's five entry points, and the load hooks through which the
// system's loader calls DllMain when the library is loaded and unloaded.
#include <climits>
#include <iterator>
#include <new>
#include <string_view>

#include "mdxerrorlookup/class_factory.h"
#include "mdxerrorlookup/class_registration.h"
#include "mdxerrorlookup/error_lookup_interface.h"
#include "mdxerrorlookup/server_state.h"
#include "platform/dynamic_library.h"

namespace MdxErrorLookup {
namespace {

// An address inside this library: its module handle.
const char moduleAnchor = 0;

__attribute__((constructor)) void onLoad() { DllMain(&moduleAnchor, processAttach, nullptr); }
__attribute__((destructor)) void onUnload() { DllMain(&moduleAnchor, processDetach, nullptr); }

constexpr std::string_view serverName = "mdxerrorlookup";

}  // namespace

bool DllMain(ModuleHandle module, std::uint32_t reason, void*) {
  if (reason != processAttach) return false;
  keepModuleHandle(module);
  return true;
}

HRESULT DllCanUnloadNow() { return serverIsIdle() ? S_OK : S_FALSE; }

HRESULT DllGetClassObject(const Identifier& classId, const Identifier& interfaceId, void** object) {
  if (object != nullptr) *object = nullptr;
  if (!(classId == ErrorLookupClassId)) return CLASS_E_CLASSNOTAVAILABLE;
  if (!(interfaceId == IUnknownId) && !(interfaceId == IClassFactoryId)) return E_NOINTERFACE;
  if (object == nullptr) return E_INVALIDARG;
  auto* factory = new (std::nothrow) CClassErrorFactory();
  if (factory == nullptr) return E_OUTOFMEMORY;
  return factory->QueryInterface(interfaceId, object);
}

HRESULT DllRegisterServer() {
  char library[PATH_MAX];
  if (keptModuleHandle() == nullptr ||
      platform::module_path(keptModuleHandle(), library, sizeof library) == 0) {
    return E_FAIL;
  }
  DllUnregisterServer();
  const std::string_view programId = "mdxerrorlookup.1";
  const RegistrationValue values[] = {
      {"", "", serverName},
      {"InprocServer32", "", library},
      {"InprocServer32", "ThreadingModel", "Apartment"},
      {"ProgID", "", programId},
      {"VersionIndependentProgID", "", serverName},
  };
  return writeClassRegistration(ErrorLookupClassId, values, std::size(values)) == 0 ? S_OK : E_FAIL;
}

HRESULT DllUnregisterServer() {
  return removeClassRegistration(ErrorLookupClassId) == 0 ? S_OK : E_FAIL;
}

}  // namespace MdxErrorLookup
