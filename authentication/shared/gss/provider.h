// Authentication::GSS::Provider: the backend of the GSS object model, which
// makes names, credentials and initiator contexts for its mechanisms. This
// system's one backend is the security package provider (provider_sspi.h).
// Every operation reports its outcome into the error it is given; results
// are handles, empty on failure. A provider is shared by all threads once
// made: its operations use no state of their own that changes.
#pragma once

#include <cstdint>

#include "authentication/shared/gss/error.h"
#include "authentication/shared/gss/objects.h"
#include "authentication/shared/gss/oid.h"
#include "crypto/shared/common/buffer.h"
#include "zqt/base/allocated_refcounted.h"
#include "zqt/base/smartptr_handle.h"
#include "zqt/base/string.h"

namespace Authentication::GSS {

class Provider;
using ProviderHandle = zqtc::smartptr_handle<Provider>;

class Provider : public zqtc::allocated_refcounted {
 public:
  using zqtc::allocated_refcounted::allocated_refcounted;

  // A name of the service principal `spn` of `nameType` for `mechanism`.
  virtual NameHandle createNameFromServicePrincipalName(const zqtc::string& spn,
                                                        const Oid& nameType, const Oid& mechanism,
                                                        Error& error) = 0;
  // The principal name and name type of the default credential.
  virtual void getNameAndTypeFromCanonicalHostname(const OidList* mechanisms, std::int32_t& usage,
                                                   Error& error, zqtc::string& name,
                                                   Oid& nameType) = 0;
  // A credential of `name` (null: the default one).
  virtual CredentialHandle createCredential(const Name* name, std::uint32_t lifetime,
                                            const OidList* mechanisms, std::int32_t& usage,
                                            Error& error) = 0;
  // A credential made from a token the application gave.
  virtual CredentialHandle createCredentialFromToken(const Crypto::Buffer& token,
                                                     const OidList* mechanisms, std::int32_t usage,
                                                     Error& error) = 0;
  virtual ContextHandle createInitiatorContext(const NameHandle& name, const Oid& mechanism,
                                               std::uint32_t lifetime, Error& error) = 0;
  // Acceptor contexts are not made on the client: raises zqtc::runtime_error.
  virtual ContextHandle createAcceptorContext(Error& error) = 0;
  virtual void getMinorStatusText(const Oid& mechanism, std::uint32_t minor, zqtc::string& out) = 0;
  virtual void getMajorStatusText(const Oid& mechanism, std::uint32_t major, zqtc::string& out) = 0;
  // The mechanisms the provider serves (null or empty: none).
  virtual const OidList* getSupportedMechs() const noexcept = 0;

  // The security package provider for `mechanism` (see provider.cpp); empty
  // only when memory ran out. A provider without mechanisms is returned too.
  static ProviderHandle create(const Oid& mechanism, Error& error);
};

}  // namespace Authentication::GSS
