// Authentication::GSS::ProviderSSPI: the GSS provider on the security
// package interface (authentication/shared/security_interface/), for the
// Kerberos 5 mechanism and the package "Kerberos". The interface's table is
// loaded at run time when the provider is made (loadLibrary: the source of
// security_interface_source.h) and copied into a block of the provider;
// without it, or without a package named exactly "Kerberos", the provider
// keeps no mechanisms and the Kerberos method is not offered. The provider
// only initiates: acceptor operations and the status texts of a mechanism
// raise zqtc::runtime_error.
//
// Names, credentials and contexts of this provider (name_sspi.h,
// credential_sspi.h, context_sspi.h) reach the table through the GSS
// manager's provider (sspiFunctions); an operation that finds none fails.
// The table and the mechanism list are read-only once the provider is made.
#pragma once

#include <cstdint>

#include "authentication/shared/gss/provider.h"
#include "authentication/shared/security_interface/security_interface.h"

namespace Authentication::GSS {

class ProviderSSPI : public Provider {
 public:
  ProviderSSPI(zqtc::allocator& a, const Oid& mechanism, Error& error);
  // releaseLibrary when a table is loaded, then the mechanism list.
  ~ProviderSSPI() override;

  NameHandle createNameFromServicePrincipalName(const zqtc::string& spn, const Oid& nameType,
                                                const Oid& mechanism, Error& error) override;
  void getNameAndTypeFromCanonicalHostname(const OidList* mechanisms, std::int32_t& usage,
                                           Error& error, zqtc::string& name,
                                           Oid& nameType) override;
  CredentialHandle createCredential(const Name* name, std::uint32_t lifetime,
                                    const OidList* mechanisms, std::int32_t& usage,
                                    Error& error) override;
  // Always empty, the error untouched: the package makes no credential of
  // a token.
  CredentialHandle createCredentialFromToken(const Crypto::Buffer& token, const OidList* mechanisms,
                                             std::int32_t usage, Error& error) override;
  ContextHandle createInitiatorContext(const NameHandle& name, const Oid& mechanism,
                                       std::uint32_t lifetime, Error& error) override;
  ContextHandle createAcceptorContext(Error& error) override;
  void getMinorStatusText(const Oid& mechanism, std::uint32_t minor, zqtc::string& out) override;
  void getMajorStatusText(const Oid& mechanism, std::uint32_t major, zqtc::string& out) override;
  const OidList* getSupportedMechs() const noexcept override { return mechanisms_.get(); }

  // The loaded table (null when none).
  const Security::FunctionTable* functions() const noexcept { return table_; }

  bool loadLibrary(Error& error);
  bool releaseLibrary(Error& error);
  // The mechanisms of the package list: Kerberos 5 when a package is named
  // exactly "Kerberos".
  OidListHandle getMechs(Error& error);

 private:
  OidListHandle mechanisms_;
  Security::FunctionTable* table_ = nullptr;         // the copy, in this allocator
  const Security::FunctionTable* loaded_ = nullptr;  // the source's, until released
};

// The table of the GSS manager's provider, null when there is none.
const Security::FunctionTable* sspiFunctions();

}  // namespace Authentication::GSS
