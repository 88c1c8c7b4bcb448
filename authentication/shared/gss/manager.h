// Authentication::GSS::Manager: the process-wide owner of the one GSS
// provider, made on the first getInstance and initialised once under its
// mutex "Authentication/GSS/Manager": the provider for Kerberos 5 is
// created then, whatever the outcome only once per process. A provider
// that loaded nothing stays, with no mechanisms: Kerberos is then not
// offered. After that the provider is used without locks by any thread.
//
// Every operation that takes a mechanism (or a list) first checks it
// against the provider's mechanisms and returns empty, without touching
// the error, when the provider does not serve it.
#pragma once

#include <cstdint>

#include "authentication/shared/gss/delegated_credential.h"
#include "authentication/shared/gss/error.h"
#include "authentication/shared/gss/objects.h"
#include "authentication/shared/gss/oid.h"
#include "authentication/shared/gss/provider.h"
#include "basisclient/synchronization/mutex.h"
#include "crypto/shared/common/buffer.h"
#include "zqt/base/string.h"

namespace Authentication::GSS {

class Manager {
 public:
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;
  // Releases the provider (at process exit).
  virtual ~Manager();

  static Manager& getInstance();

  ProviderHandle getProvider() const noexcept { return provider_; }
  Provider* getProviderPointer() const noexcept { return provider_.get(); }
  // A copy of the provider's mechanisms on `a`; empty without a provider.
  OidListHandle getMechs(zqtc::allocator& a) const;

  NameHandle createNameFromServicePrincipalName(const zqtc::string& spn, const Oid& nameType,
                                                const Oid& mechanism, Error& error);
  // Empties `name` and `nameType`, then asks the provider for every listed
  // mechanism it serves.
  void getNameAndTypeFromCanonicalHostname(const OidList* mechanisms, std::int32_t usage,
                                           Error& error, zqtc::string& name, Oid& nameType);
  CredentialHandle createCredential(const Name* name, std::uint32_t lifetime,
                                    const OidList* mechanisms, std::int32_t usage, Error& error);
  ContextHandle createInitiatorContext(const NameHandle& name, const Oid& mechanism,
                                       std::uint32_t lifetime, Error& error);
  // The credential of `token` in a new handle kept in the calling thread's
  // slot; without one the slot is cleared and the result is empty.
  DelegatedCredential createCredentialFromToken(const OidList* mechanisms, std::int32_t usage,
                                                Error& error, const Crypto::Buffer& token);
  // Clears the calling thread's slot.
  void resetDelegatedCredential() noexcept;

  // Releases the provider and initialises once more: for tests that give
  // the security package interface another script. Not safe while another
  // thread uses the manager.
  void reinitialize();

 private:
  Manager();
  void initialize();
  bool serves(const Oid& mechanism) const noexcept;
  // The first listed mechanism the provider serves, null when none.
  const Oid* firstServed(const OidList* mechanisms) const noexcept;

  ProviderHandle provider_;
  bool initialized_ = false;
  Synchronization::Mutex mutex_{"Authentication/GSS/Manager"};
};

}  // namespace Authentication::GSS
