#include <cstdio>
#include <cstring>

#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/crypto_errors.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/configuration/configuration.h"
#include "crypto/shared/ssl/tls_errors.h"
#include "crypto/shared/tls/impl/vaultcore_library_entry.h"
#include "crypto/shared/tls/pem_loading.h"
#include "crypto/shared/tls/vaultcore_tls.h"
#include "zqt/base/stdexcept.h"

namespace Crypto::SSL::Vaultcore {
namespace {

using Entry = Provider::VaultcoreLib::Entry;
using impl::entryOf;

constexpr const char* kDefaultCiphers = "PFS:HIGH:!eAES_CBC::EC_HIGH";

}  // namespace

Context::Context(Configuration& configuration, ContextType type, zqtc::allocator& a)
    : Context(configuration, type, X509::CertificateStore::Handle(), a) {}

Context::Context(Configuration& configuration, ContextType type,
                 const X509::CertificateStore::Handle& keyStore, zqtc::allocator& a)
    : SSL::Context(a, configuration, type),
      library_(Provider::VaultcoreLib::getInstance()),
      keyStore_(keyStore) {
  if (!keyStore_) chooseKeyStore();
}

Context::~Context() {
  if (native_ != nullptr) {
    if (auto release = library_.function<vaultcore::tessanssl_ctx_free_fn>(Entry::tessanssl_ctx_free)) {
      release(native_);
    }
  }
}

void Context::chooseKeyStore() {
  const Configuration& configuration = *getConfiguration();
  if (getType() == ContextType::SYSTEMPKI) {
    zqtc::runtime_error e(__FILE__, __LINE__,
                          "Feature not supported: System PKI not possible with OpenSSL");
    zqtc::raise_exception(e);
  }
  const bool internal = getType() == ContextType::INTERNAL;
  const char* keyStore =
      internal ? configuration.getInternalKeyStoreName() : configuration.getExternalKeyStoreName();
  const char* trustStore = internal ? configuration.getInternalTrustStoreName()
                                    : configuration.getExternalTrustStoreName();
  const bool keyPem = holdsPEMText(keyStore);
  const bool trustPem = holdsPEMText(trustStore);
  zqtc::allocator& a = get_allocator();
  if (!keyPem && !trustPem) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info) << "Trying file-based PSE";
    keyStore_ = X509::CertificateStore::createInstance(Provider::Type::Vaultcore, keyStore, a);
    return;
  }
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
      << "found PEM coded certificates in key or trusstore, building up dynamic store";
  if (keyPem) {
    keyStore_ = X509::Vaultcore::InMemCertificateStore::createInstanceFromPEM(
        "TMP SQL Port Store", keyStore, a);
  }
  if (trustPem) {
    if (!keyStore_) {
      keyStore_ = X509::Vaultcore::InMemCertificateStore::createInstance("TMP SQL Port Store", a);
    }
    zqtc::vector<zqtc::string> blocks(a);
    CryptoUtil::extractCertificatesPEM(trustStore, blocks);
    DynamicBuffer der(a);
    for (const zqtc::string& block : blocks) {
      CryptoUtil::decodeCertificatePEM(block.c_str(), block.size(), der);
      if (!keyStore_->importCert(der.data(), der.size())) {
        DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error)
            << "Error during import of certificate: " << block.c_str();
        raiseTlsError(__FILE__, __LINE__, ErrorSSLCreateContext(),
                      "error during import of certificate");
      }
    }
  }
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info) << "created in-memory PSE from PEM string";
}

const Provider::VaultcoreLib& Context::getLibrary() const {
  if (!library_.isLoaded()) Provider::VaultcoreLib::throwNotAvailable();
  return library_;
}

std::int32_t Context::appendLibraryError(zqtc::string& text) const {
  auto lastError = library_.function<vaultcore::tessancr_get_last_error_fn>(Entry::tessancr_get_last_error);
  auto errorText = library_.function<vaultcore::tessancr_get_error_text_fn>(Entry::tessancr_get_error_text);
  auto freeText = library_.function<vaultcore::tessancr_free_error_text_fn>(Entry::tessancr_free_error_text);
  auto clear = library_.function<vaultcore::tessancr_clear_error_fn>(Entry::tessancr_clear_error);
  const std::int32_t code = lastError != nullptr ? lastError() : 0;
  char number[16];
  std::snprintf(number, sizeof number, "%d", static_cast<int>(code));
  text.append("SSL error [");
  text.append(number);
  text.append("]: ");
  // The library's own text of the failure, on one line and at most 1023
  // bytes.
  char* described = nullptr;
  if (code != 0 && errorText != nullptr && errorText(code, &described) == 0 &&
      described != nullptr) {
    std::size_t length = std::strlen(described);
    if (length > 1023) length = 1023;
    for (std::size_t i = 0; i < length; ++i) text.push_back(described[i] == '\n' ? ',' : described[i]);
  }
  if (freeText != nullptr && described != nullptr) freeText(described);
  text.append(", General error: ");
  const vaultcore::VcxFunctionList* list = library_.getFunctionList();
  text.append(list != nullptr ? list->getErrorText(list, code) : "unknown error");
  if (clear != nullptr) clear();
  return code;
}

void Context::getLastErrorText(zqtc::string& text) const { appendLibraryError(text); }

void Context::fail(const char* call, std::int8_t level) {
  zqtc::string text("Error in api.", get_allocator());
  text.append(call);
  text.append(" - ");
  getLastErrorText(text);
  DIAGNOSE_TRACE(TRACE_CRYPTO, level) << text.c_str();
  if (native_ != nullptr) {
    entryOf<vaultcore::tessanssl_ctx_free_fn>(library_, Entry::tessanssl_ctx_free)(native_);
    native_ = nullptr;
  }
  raiseTlsError(__FILE__, __LINE__, ErrorSSLCreateContext(), text.c_str());
}

namespace {

// The versions the library offers for the configured range, traced as the
// configuration names them. TLS 1.2 is the lowest whatever the range asks
// for; a maximum below it offers TLS 1.2 alone.
void protocolRange(std::int32_t minimum, std::int32_t maximum, std::int32_t& lowest,
                   std::int32_t& highest) {
  static const char* const kNames[] = {"SSL30", "TLS10", "TLS11", "TLS12", "TLS12"};
  if (minimum >= 0 && minimum <= 4) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info)
        << "Setting min SSL Version to " << kNames[minimum];
  }
  if (maximum >= 0 && maximum <= 4) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info)
        << "Setting max SSL Version to "
        << (maximum == 4 ? "MAX" : maximum == 0 ? "TLS10" : kNames[maximum]);
  }
  lowest = vaultcore::VC_TLS_1_2;
  highest = maximum >= Configuration::HighestAvailable ? vaultcore::VC_TLS_1_3
                                                       : vaultcore::VC_TLS_1_2;
}

}  // namespace

void Context::initialize() {
  const char* typeName = contextTypeToString(getType());
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info)
      << "Initializing SSL context for type " << typeName;
  getLibrary();
  if (!keyStore_) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error) << "Error no key store";
    raiseTlsError(__FILE__, __LINE__, ErrorSSLCreateContext(), "no key store");
  }
  const Configuration& configuration = *getConfiguration();
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info)
      << "SSL " << typeName << " using keystore "
      << (keyStore_->getName() != nullptr ? keyStore_->getName() : "") << " ("
      << keyStore_->getDisplayName().c_str() << ")";
  // The own certificate; an external or HTTPS context may make one.
  if (!keyStore_->getOwnCertificate() &&
      (getType() == ContextType::EXTERNAL || getType() == ContextType::HTTPS) &&
      configuration.getExternalCreateSelfSignedCertificate()) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info) << "Creating self-signed certificate";
    keyStore_->createSelfSignedCertificate("CN=RerureDavizaAcceptor");
  } else {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
        << "SSL " << typeName << " got own certificate from keystore";
  }
  if (entryOf<vaultcore::tessanssl_ctx_new_fn>(library_, Entry::tessanssl_ctx_new)(
          vaultcore::VC_TLS_EITHER, &native_) != vaultcore::VC_OK) {
    native_ = nullptr;
    fail("SSL_CTX_new");
  }
  std::int32_t minimum = 0;
  std::int32_t maximum = 0;
  configuration.getSSLVersionRange(minimum, maximum);
  std::int32_t lowest = 0;
  std::int32_t highest = 0;
  protocolRange(minimum, maximum, lowest, highest);
  if (entryOf<vaultcore::tessanssl_ctx_set_protocols_fn>(library_, Entry::tessanssl_ctx_set_protocols)(
          native_, lowest, highest) != vaultcore::VC_OK) {
    fail("SSL_CTX_set_protocol_version_flags");
  }
  const bool verify = verificationRequired();
  // The default PSE: a store whose PSE cannot be had is refused, unless a
  // context that verifies nothing can go on with an empty store.
  const auto setPse = [&]() {
    auto* pseStore = dynamic_cast<X509::Vaultcore::PseCertificateStore*>(keyStore_.get());
    if (pseStore == nullptr) return false;
    if (pseStore->getPse() == nullptr) keyStore_->open();
    return pseStore->getPse() != nullptr &&
           entryOf<vaultcore::tessanssl_ctx_set_keystore_fn>(
               library_, Entry::tessanssl_ctx_set_keystore)(native_, pseStore->getPse()) ==
               vaultcore::VC_OK;
  };
  bool pseSet = setPse();
  if (!pseSet && !verify) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info)
        << "SSL client that does no validation of certificates - no valid PSE found - "
           "generating a in-memory PSE";
    keyStore_ = X509::Vaultcore::InMemCertificateStore::createInstance("TMP Client Store",
                                                                       get_allocator());
    pseSet = setPse();
  }
  if (!pseSet) {
    zqtc::string call("SSL_CTX_set_default_pse_by_name ", get_allocator());
    call.append(keyStore_->getName() != nullptr ? keyStore_->getName() : "");
    fail(call.c_str(), Diagnose::TraceTopic::Warning);
  }
  if (entryOf<vaultcore::tessanssl_ctx_set_verify_fn>(library_, Entry::tessanssl_ctx_set_verify)(
          native_, verify ? vaultcore::VC_VERIFY_PEER : vaultcore::VC_VERIFY_NONE) !=
      vaultcore::VC_OK) {
    fail("SSL_CTX_set_default_verify_mode");
  }
  const std::int32_t cacheMode = configuration.getSSLSessionCacheMode();
  const std::uint32_t cacheItems = cacheMode != 0 ? configuration.getSSLSessionCacheMaxItems() : 0;
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info)
      << "set ssl session cache to " << cacheMode;
  if (cacheMode != 0) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
        << "set ssl session cache to may items " << cacheItems;
  }
  if (entryOf<vaultcore::tessanssl_ctx_set_session_cache_fn>(
          library_, Entry::tessanssl_ctx_set_session_cache)(native_, cacheMode, cacheItems) !=
      vaultcore::VC_OK) {
    fail("SSL_CTX_set_session_cache_mode");
  }
  const char* configured = getType() == ContextType::INTERNAL
                               ? configuration.getInternalCipherSuites()
                               : configuration.getExternalCipherSuites();
  const char* ciphers = configured != nullptr && *configured != '\0' ? configured : kDefaultCiphers;
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
      << "SSL " << typeName << " cipher suites parameter used: " << ciphers;
  if (entryOf<vaultcore::tessanssl_ctx_set_ciphers_fn>(library_, Entry::tessanssl_ctx_set_ciphers)(
          native_, ciphers) != vaultcore::VC_OK) {
    fail("SSL_CTX_set_default_cipher_suites");
  }
  if (TRACE_CRYPTO.isTraced(Diagnose::TraceTopic::Info)) {
    // A list the library cannot give is traced empty.
    char used[4096];
    if (entryOf<vaultcore::tessanssl_ctx_get_ciphers_fn>(library_, Entry::tessanssl_ctx_get_ciphers)(
            native_, used, sizeof used) != vaultcore::VC_OK) {
      used[0] = '\0';
    }
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info)
        << "SSL " << typeName << " cipher-suites used: " << used;
  }
}

zqtc::smartptr_handle<SSL::Engine> Context::createEngine(std::int32_t role, zqtc::allocator& a) {
  if (native_ == nullptr || (role != 0 && role != 1)) {
    zqtc::exception e(__FILE__, __LINE__, ErrorSSLCreateEngine());
    e << zqtc::msgarg_text("ErrorText", "");
    zqtc::raise_exception(e);
  }
  return zqtc::smartptr_handle<SSL::Engine>::adopt(zqtc::new_object<Engine>(a, *this, role, a));
}

SSL::Context* makeContext(Configuration& configuration, ContextType type, zqtc::allocator& a) {
  return zqtc::new_object<Context>(a, configuration, type, a);
}

}  // namespace Crypto::SSL::Vaultcore
