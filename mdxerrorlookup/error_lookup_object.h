// The error lookup object handed to clients (SCErrorLookup) and the inner
// object that does its work (CImpIErrorLookup).
//
// Ownership: the outer object is counted as a live object of the library
// from its construction to its destruction and holds one reference to its
// inner object, released when it ends; the inner object deletes itself at
// its last Release. The outer object answers IUnknown and IErrorLookup
// itself and forwards the lookup operations to the inner one. When it is
// aggregated, the aggregating object (`outer`) is the inner object's
// controlling unknown, to which the inner object's QueryInterface goes.
#pragma once

#include <cstdint>

#include "mdxerrorlookup/error_lookup_interface.h"

namespace MdxErrorLookup {

class CImpIErrorLookup final : public IErrorLookup {
 public:
  explicit CImpIErrorLookup(IUnknown* controlling) noexcept;
  CImpIErrorLookup(const CImpIErrorLookup&) = delete;
  CImpIErrorLookup& operator=(const CImpIErrorLookup&) = delete;

  HRESULT QueryInterface(const Identifier& interfaceId, void** object) override;
  std::uint32_t AddRef() override;
  std::uint32_t Release() override;
  HRESULT GetErrorDescription(HRESULT error, std::uint32_t lookupId,
                              const ErrorParameters* parameters, std::uint32_t locale, Text* source,
                              Text* description) override;
  HRESULT GetHelpInfo(HRESULT error, std::uint32_t lookupId, std::uint32_t locale, Text* helpFile,
                      std::uint32_t* helpContext) override;
  HRESULT ReleaseErrors(std::uint32_t dynamicErrorId) override;

 private:
  ~CImpIErrorLookup() = default;

  std::int32_t references_ = 0;
  IUnknown* controlling_;  // the aggregating object, else the outer object
};

class SCErrorLookup final : public IErrorLookup {
 public:
  // Starts with no reference: the first QueryInterface adds it.
  explicit SCErrorLookup(IUnknown* outer) noexcept;
  SCErrorLookup(const SCErrorLookup&) = delete;
  SCErrorLookup& operator=(const SCErrorLookup&) = delete;

  // Makes the inner object; false when there is no room for it.
  bool init() noexcept;
  // Ends the object whatever its references (a failed creation).
  void destroy() noexcept;

  HRESULT QueryInterface(const Identifier& interfaceId, void** object) override;
  std::uint32_t AddRef() override;
  std::uint32_t Release() override;
  // Forwarded to the inner object; E_FAIL without one.
  HRESULT GetErrorDescription(HRESULT error, std::uint32_t lookupId,
                              const ErrorParameters* parameters, std::uint32_t locale, Text* source,
                              Text* description) override;
  HRESULT GetHelpInfo(HRESULT error, std::uint32_t lookupId, std::uint32_t locale, Text* helpFile,
                      std::uint32_t* helpContext) override;
  HRESULT ReleaseErrors(std::uint32_t dynamicErrorId) override;

 private:
  ~SCErrorLookup();

  std::int32_t references_ = 0;
  IUnknown* outer_;                    // the aggregating object, or null
  CImpIErrorLookup* inner_ = nullptr;  // one reference held
};

}  // namespace MdxErrorLookup
