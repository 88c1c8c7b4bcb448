#include "crypto/shared/configuration/client_configuration.h"

#include <mutex>

#include "basisclient/diagnose/trace_entry_exit.h"
#include "basisclient/environment.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/configuration/impl/trace_this_argument.h"
#include "crypto/shared/provider/provider.h"
#include "crypto/shared/ssl/context.h"
#include "zqt/base/stdexcept.h"

namespace Crypto {

Configuration::Handle ClientConfiguration::create(zqtc::allocator& a) {
  return Handle::adopt(zqtc::new_object<ClientConfiguration>(a, a));
}

ClientConfiguration::ClientConfiguration(zqtc::allocator& a) : Configuration(a) {
  {
    const Handle process = getConfiguration();
    setExternalKeyStoreName(process->getExternalKeyStoreName());
    setExternalTrustStoreName(process->getExternalTrustStoreName());
    setProviderType(process->getProviderType());
    setExternalCreateSelfSignedCertificate(process->getExternalCreateSelfSignedCertificate());
  }
  setExternalCertificateVerificationRequired(true);
  Provider::Provider* library = nullptr;
  if (Basis::getenv("KRYFORDIR") != nullptr) {
    library = Provider::Provider::getInstance(Provider::Type::Vaultcore);
  }
  if (library != nullptr && library->isAvailable()) {
    setVaultcoreDefaults();
  } else {
    setMSCryptoDefaults();
  }
}

ClientConfiguration::ClientConfiguration(const ClientConfiguration& other, zqtc::allocator& a)
    : Configuration(other, a) {}

Configuration::Handle ClientConfiguration::clone(zqtc::allocator& a) const {
  return Handle::adopt(zqtc::new_object<ClientConfiguration>(a, *this, a));
}

void ClientConfiguration::reconfigure() {
  Diagnose::TraceEntryExit scope(TRACE_CRYPTO, Diagnose::TraceTopic::Interface,
                                 "void __cdecl Crypto::ClientConfiguration::reconfigure(void)",
                                 __FILE__, __LINE__);
  impl::traceThisArgument(scope, this);
}

void ClientConfiguration::resetSSLContexts() {}

Configuration::ContextHandle ClientConfiguration::createLocked(SSL::ContextType type) {
  std::lock_guard<Synchronization::Mutex> hold(createMutex_);
  return createSSLContext(type, get_allocator());
}

Configuration::ContextHandle ClientConfiguration::getExternalSSLContext() {
  return createLocked(SSL::ContextType::EXTERNAL);
}

Configuration::ContextHandle ClientConfiguration::getDatabaseReplicationSSLContext() {
  return createLocked(SSL::ContextType::DATABASE_REPLICATION);
}

Configuration::ContextHandle ClientConfiguration::getHttpsSSLContext() {
  return createLocked(SSL::ContextType::HTTPS);
}

Configuration::ContextHandle ClientConfiguration::getSystemPKISSLContext() {
  zqtc::runtime_error e(__FILE__, __LINE__, "Not Possible!");
  e.raise();
}

Configuration::ContextHandle ClientConfiguration::getInternalSSLContext() {
  zqtc::runtime_error e(__FILE__, __LINE__, "Not Possible!");
  e.raise();
}

}  // namespace Crypto
