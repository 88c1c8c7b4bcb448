// The class factory of the error lookup object, handed out by
// DllGetClassObject. Counted as a live object of the library from its
// construction to its last Release, which deletes it.
#pragma once

#include <cstdint>

#include "mdxerrorlookup/error_lookup_interface.h"

namespace MdxErrorLookup {

class CClassErrorFactory final : public IClassFactory {
 public:
  // Starts with no reference: the first QueryInterface adds it.
  CClassErrorFactory() noexcept;
  CClassErrorFactory(const CClassErrorFactory&) = delete;
  CClassErrorFactory& operator=(const CClassErrorFactory&) = delete;

  // IUnknown and IClassFactory.
  HRESULT QueryInterface(const Identifier& interfaceId, void** object) override;
  std::uint32_t AddRef() override;
  std::uint32_t Release() override;
  HRESULT CreateInstance(IUnknown* outer, const Identifier& interfaceId, void** object) override;
  HRESULT LockServer(bool lock) override;

 private:
  ~CClassErrorFactory();

  std::int32_t references_ = 0;
};

}  // namespace MdxErrorLookup
