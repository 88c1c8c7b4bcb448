// Crypto::ClientConfiguration: the crypto configuration of one TLS
// connection.
//
// It starts from the process configuration (its external stores, provider
// type and self-signed flag, with external verification on), then takes the
// store defaults of what is installed: the outside library's key files when
// KRYFORDIR is set and that provider is usable, else the Windows-style
// "MY" stores of provider type MSCrypto. The connection then sets what its
// options ask for. Every context request builds a new context for the
// caller (nothing is cached); a mutex makes concurrent requests on one
// configuration run one after the other. Internal and system PKI contexts
// cannot be had from a client configuration.
#pragma once

#include "basisclient/synchronization/mutex.h"
#include "crypto/shared/configuration/configuration.h"

namespace Crypto {

class ClientConfiguration final : public Configuration {
 public:
  // A new client configuration on `a` (the connection's allocator), filled
  // as above; construction failures pass through and free the memory.
  static Handle create(zqtc::allocator& a);

  // A copy with every setting and a new mutex.
  Handle clone(zqtc::allocator& a) const override;
  // Traced scope only: a client configuration caches nothing.
  void reconfigure() override;
  void resetSSLContexts() override;
  // A new EXTERNAL, DATABASE_REPLICATION or HTTPS context on the
  // configuration's allocator, under the mutex.
  ContextHandle getExternalSSLContext() override;
  ContextHandle getDatabaseReplicationSSLContext() override;
  ContextHandle getHttpsSSLContext() override;
  // zqtc::runtime_error "Not Possible!".
  ContextHandle getSystemPKISSLContext() override;
  ContextHandle getInternalSSLContext() override;

  // Use create; public for zqtc::new_object.
  explicit ClientConfiguration(zqtc::allocator& a);
  ClientConfiguration(const ClientConfiguration& other, zqtc::allocator& a);

 private:
  ContextHandle createLocked(SSL::ContextType type);

  Synchronization::Mutex createMutex_{"Crypto/Shared/SSL/CreateClientContext"};
};

}  // namespace Crypto
