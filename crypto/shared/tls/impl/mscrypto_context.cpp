#include <sys/stat.h>
#include "crypto/shared/openssl/openssl_calls.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/crypto_errors.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/configuration/configuration.h"
#include "crypto/shared/provider/mscrypto/mscrypto_api.h"
#include "crypto/shared/ssl/tls_errors.h"
#include "crypto/shared/tls/impl/openssl_error_text.h"
#include "crypto/shared/tls/mscrypto_tls.h"
#include "zqt/base/exception.h"

namespace Crypto::SSL::MSCrypto {
namespace {

const char* keyStoreName(const Configuration& configuration, ContextType type) noexcept {
  switch (type) {
    case ContextType::INTERNAL:
      return configuration.getInternalKeyStoreName();
    case ContextType::SYSTEMPKI:
      return configuration.getSystemPKIKeyStoreName();
    default:
      return configuration.getExternalKeyStoreName();
  }
}

[[noreturn]] void failContext(const char* what) {
  zqtc::string text(what);
  text.append(" - ");
  impl::appendOpenSslErrors(text);
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error) << text.c_str();
  raiseTlsError(__FILE__, __LINE__, ErrorSSLCreateContext(), text.c_str());
}

// The name of the system's bundle file or directory: the variable's value
// when set, else OpenSSL's default.
std::string systemPath(const char* variable, const char* fallback) {
  const char* named = std::getenv(variable);
  return named != nullptr && *named != '\0' ? named : fallback;
}

// The system's trust store (its bundle file and its directory), read once
// for each state of the bundle (its name, size and time of change and the
// directory's name) and shared by the contexts: reading the bundle anew
// for each connection's context cost more than the rest of the context.
// A reference for the caller; null when it cannot be read.
X509_STORE* systemTrust() {
  static std::mutex lock;
  static X509_STORE* kept = nullptr;  // the process's, never freed
  static std::string keptState;
  const std::string file = systemPath(X509_get_default_cert_file_env(), X509_get_default_cert_file());
  std::string state = file + '\n' +
                      systemPath(X509_get_default_cert_dir_env(), X509_get_default_cert_dir());
  struct stat seen {};
  if (::stat(file.c_str(), &seen) == 0) {
    state += '\n' + std::to_string(seen.st_size) + ' ' + std::to_string(seen.st_mtim.tv_sec) +
             '.' + std::to_string(seen.st_mtim.tv_nsec) + ' ' + std::to_string(seen.st_ino);
  }
  const std::lock_guard<std::mutex> hold(lock);
  if (kept == nullptr || state != keptState) {
    X509_STORE* made = X509_STORE_new();
    if (made == nullptr || X509_STORE_set_default_paths(made) != 1) {
      X509_STORE_free(made);
      return nullptr;
    }
    X509_STORE_free(kept);
    kept = made;
    keptState = state;
  }
  X509_STORE_up_ref(kept);
  return kept;
}

}  // namespace

Context::Context(Configuration& configuration, ContextType type, zqtc::allocator& a)
    : SSL::Context(a, configuration, type),
      keyStore_(X509::CertificateStore::createInstance(
          Provider::Type::MSCrypto, keyStoreName(configuration, type), a)) {}

Context::~Context() { SSL_CTX_free(native_); }

void Context::initialize() {
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info)
      << "Initializing SSL context for type " << contextTypeToString(getType());
  if (!Provider::MSCryptoAPI::getInstance().isLoaded()) {
    zqtc::exception e(__FILE__, __LINE__, ErrorMSCryptoAPINotAvailable());
    zqtc::raise_exception(e);
  }
  // The own certificate; a store without one is asked for a self-signed
  // one (this platform's system stores make none).
  if (keyStore_ && keyStore_->getName() != nullptr && !keyStore_->getOwnCertificate()) {
    keyStore_->createSelfSignedCertificate("CN=MSCryptoCert");
  }
  SSL_CTX* made = SSL_CTX_new(TLS_method());
  if (made == nullptr) failContext("SSL_CTX_new");
  if (SSL_CTX_set_min_proto_version(made, TLS1_2_VERSION) != 1) {
    SSL_CTX_free(made);
    failContext("SSL_CTX_set_min_proto_version");
  }
  // The system's trust store: the bundle and directory of the "ROOT" store.
  X509_STORE* trust = systemTrust();
  if (trust == nullptr) {
    SSL_CTX_free(made);
    failContext("SSL_CTX_set_default_verify_paths");
  }
  SSL_CTX_set_cert_store(made, trust);  // takes our reference
  SSL_CTX_set_verify(made, verificationRequired() ? SSL_VERIFY_PEER : SSL_VERIFY_NONE, nullptr);
  native_ = made;
}

zqtc::smartptr_handle<SSL::Engine> Context::createEngine(std::int32_t role, zqtc::allocator& a) {
  if (role != 0 && role != 1) return zqtc::smartptr_handle<SSL::Engine>();
  if (native_ == nullptr) {
    raiseTlsError(__FILE__, __LINE__, ErrorSSLCreateEngine(), "context not initialized");
  }
  // A server needs its own certificate, which this platform's system
  // stores do not keep.
  if (role == 1 && !(keyStore_ && keyStore_->getOwnCertificate())) {
    raiseTlsError(__FILE__, __LINE__, ErrorSSLCreateEngine(), "No valid certificate specified");
  }
  return zqtc::smartptr_handle<SSL::Engine>::adopt(zqtc::new_object<Engine>(a, *this, role, a));
}

SSL::Context* makeContext(Configuration& configuration, ContextType type, zqtc::allocator& a) {
  return zqtc::new_object<Context>(a, configuration, type, a);
}

}  // namespace Crypto::SSL::MSCrypto
