#include "crypto/shared/configuration/configuration.h"

#include <cstring>

#include "basisclient/diagnose/assert_error.h"
#include "basisclient/diagnose/trace_entry_exit.h"
#include "basisclient/environment.h"
#include "basisclient/text.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/configuration/impl/trace_this_argument.h"
#include "crypto/shared/ssl/context.h"
#include "crypto/shared/ssl/context_factory.h"
#include "zqt/base/stdexcept.h"

namespace Crypto {
namespace {

constexpr const char* kMasked = "***";

// The store name as the trace may show it.
const char* traceableStoreName(const char* name) noexcept {
  return holdsPEMText(name) ? kMasked : name;
}

// The store path of the key-file directory `directory` (null: not set) and
// `fileName`.
void keyFileStore(zqtc::string& path, const char* directory, const char* fileName) {
  if (directory == nullptr) {
    path = fileName;
    return;
  }
  path = directory;
  path += '/';
  path += fileName;
}

}  // namespace

bool holdsPEMText(const char* text) noexcept {
  if (text == nullptr) return false;
  // Letters in any case: a key that reaches the trace because its marker
  // was written in lower case is as secret as any other. strncasecmp stops
  // at the end of `text`, so no byte beyond it is read.
  static constexpr char kMarker[] = "-----BEGIN";
  for (const char* at = text; *at != '\0'; ++at) {
    if (Basis::strncasecmp(at, kMarker, sizeof kMarker - 1) == 0) return true;
  }
  return false;
}

Configuration::Configuration(zqtc::allocator& a)
    : allocated_refcounted(a),
      externalKeyStore_(a),
      externalTrustStore_(a),
      hostname_(a),
      targetPrincipal_(a),
      sniName_(a),
      internalKeyStore_(a),
      internalTrustStore_(a),
      systemPKIKeyStore_(a),
      kvltKeyFiles_(a),
      externalCipherSuites_(a),
      internalCipherSuites_(a) {}

Configuration::Configuration(const Configuration& other, zqtc::allocator& a)
    : allocated_refcounted(a),
      providerType_(other.providerType_),
      externalKeyStore_(other.externalKeyStore_, a),
      externalTrustStore_(other.externalTrustStore_, a),
      hostname_(other.hostname_, a),
      targetPrincipal_(other.targetPrincipal_, a),
      sniName_(other.sniName_, a),
      externalVerificationRequired_(other.externalVerificationRequired_),
      externalClientCertificateRequired_(other.externalClientCertificateRequired_),
      externalCreateSelfSigned_(other.externalCreateSelfSigned_),
      internalKeyStore_(other.internalKeyStore_, a),
      internalTrustStore_(other.internalTrustStore_, a),
      internalVerificationRequired_(other.internalVerificationRequired_),
      systemPKIKeyStore_(other.systemPKIKeyStore_, a),
      kvltKeyFiles_(other.kvltKeyFiles_, a),
      externalCipherSuites_(other.externalCipherSuites_, a),
      internalCipherSuites_(other.internalCipherSuites_, a),
      minimumVersion_(other.minimumVersion_),
      maximumVersion_(other.maximumVersion_),
      sessionCacheMode_(other.sessionCacheMode_),
      sessionCacheMaxItems_(other.sessionCacheMaxItems_),
      additionalProtocolFlag_(other.additionalProtocolFlag_),
      fipsRequested_(other.fipsRequested_) {}

Configuration::~Configuration() = default;

Configuration::Handle Configuration::cloneForVirtualHost(zqtc::allocator&) const {
  Diagnose::AssertError::triggerNotImplemented(__FILE__, __LINE__);
}

void Configuration::keepSSLContext(const ContextHandle&, const Handle&) {}

// ---- Setters ----

void Configuration::setProviderType(Provider::Type type) {
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
      << "setProviderType=" << static_cast<std::int32_t>(type);
  providerType_ = type;
}

void Configuration::setExternalCertificateVerificationRequired(bool required) {
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
      << "setExternalCertificateVerificationRequired=" << required;
  externalVerificationRequired_ = required;
}

void Configuration::setExternalCreateSelfSignedCertificate(bool create) {
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
      << "setExternalCreateSelfSignedCertificate=" << create;
  externalCreateSelfSigned_ = create;
}

void Configuration::setVcxFipsEnabled(bool enabled) {
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug) << "setVcxFipsEnabled=" << enabled;
  fipsRequested_ = enabled;
}

void Configuration::traceText(const char* traceKey, const char* text, TextRule rule) {
  if (TRACE_CRYPTO.isTraced(Diagnose::TraceTopic::Debug)) {
    Diagnose::TraceStream entry(TRACE_CRYPTO, Diagnose::TraceTopic::Debug, __FILE__, __LINE__);
    entry << traceKey;
    if (text != nullptr) entry << (rule == TextRule::KeyStore ? traceableStoreName(text) : text);
  }
}

void Configuration::setText(zqtc::string& setting, const char* traceKey, const char* text,
                            TextRule rule) {
  traceText(traceKey, text, rule);
  if (text != nullptr || rule != TextRule::NullKeeps) setting = text;  // null empties
}

void Configuration::setText(WipedText& setting, const char* traceKey, const char* text,
                            TextRule rule) {
  traceText(traceKey, text, rule);
  if (text != nullptr || rule != TextRule::NullKeeps) setting.assign(text);  // null empties
}

void Configuration::setExternalKeyStoreName(const char* name) {
  setText(externalKeyStore_, "setExternalKeyStoreName=", name, TextRule::KeyStore);
}

void Configuration::setExternalTrustStoreName(const char* name) {
  setText(externalTrustStore_, "setExternalTrustStoreName=", name, TextRule::NullEmpties);
}

void Configuration::setInternalKeyStoreName(const char* name) {
  setText(internalKeyStore_, "setInternalKeyStoreName=", name, TextRule::KeyStore);
}

void Configuration::setInternalTrustStoreName(const char* name) {
  setText(internalTrustStore_, "setInternalTrustStoreName=", name, TextRule::NullEmpties);
}

void Configuration::setTargetPrincipalName(const char* name) {
  setText(targetPrincipal_, "setTargetPrincipalName=", name, TextRule::NullKeeps);
}

void Configuration::setHostname(const char* name) {
  setText(hostname_, "setHostname=", name, TextRule::NullKeeps);
}

void Configuration::setSNIName(const char* name) {
  setText(sniName_, "setSNIName=", name, TextRule::NullKeeps);
}

void Configuration::setPathToKVLTKeyFiles(const zqtc::string& path) {
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug) << "setPathToKVLTKeyFiles=" << path;
  kvltKeyFiles_ = path;
}

void Configuration::setExternalSSLConfiguration(const char* providerName, const char* keyStore,
                                                const char* trustStore) {
  if (TRACE_CRYPTO.isTraced(Diagnose::TraceTopic::Info)) {
    Diagnose::TraceStream entry(TRACE_CRYPTO, Diagnose::TraceTopic::Info, __FILE__, __LINE__);
    entry << "Setting external SSL configuration: type=" << (providerName ? providerName : "")
          << ", keyStore=" << (keyStore ? traceableStoreName(keyStore) : "")
          << ", trustStore=" << (trustStore ? trustStore : "");
  }
  if (providerName != nullptr) {
    if (std::strcmp(providerName, "vaultcore") == 0) {
      setProviderType(Provider::Type::Vaultcore);
    } else if (std::strcmp(providerName, "mscrypto") == 0) {
      setProviderType(Provider::Type::MSCrypto);
    }
  }
  if (keyStore != nullptr) setExternalKeyStoreName(keyStore);
  if (trustStore != nullptr) setExternalTrustStoreName(trustStore);
}

void Configuration::setVaultcoreDefaults() {
  setProviderType(Provider::Type::Vaultcore);
  const char* directory = Basis::getenv("KRYFORDIR");
  zqtc::string store(get_allocator());
  keyFileStore(store, directory, "tessancli.pse");
  setExternalKeyStoreName(store.c_str());
  setExternalTrustStoreName(store.c_str());
  keyFileStore(store, directory, "tessansrv_internal.pse");
  setInternalKeyStoreName(store.c_str());
  setInternalTrustStoreName(store.c_str());
}

void Configuration::setMSCryptoDefaults() {
  setProviderType(Provider::Type::MSCrypto);
  setExternalKeyStoreName("MY");
  setExternalTrustStoreName("");
  setInternalKeyStoreName("MY");
  setInternalTrustStoreName("");
}

// ---- TLS contexts ----

Configuration::ContextHandle Configuration::createContext(Provider::Type providerType,
                                                          SSL::ContextType contextType,
                                                          zqtc::allocator& a) {
  Diagnose::TraceEntryExit scope(
      TRACE_CRYPTO, Diagnose::TraceTopic::Interface,
      "class zqtc::smartptr_handle<class Crypto::SSL::Context> __cdecl "
      "Crypto::Configuration::createContext(enum Crypto::Provider::Type,enum "
      "Crypto::SSL::ContextType,class zqtc::allocator &)",
      __FILE__, __LINE__);
  impl::traceThisArgument(scope, this);
  if (providerType != Provider::Type::MSCrypto && providerType != Provider::Type::Vaultcore) {
    return ContextHandle();
  }
  const SSL::ContextMaker maker = SSL::getContextMaker(providerType);
  if (maker == nullptr) {
    zqtc::runtime_error e(__FILE__, __LINE__, "not implemented");
    e.raise();
  }
  // The handle owns the context from here on, so an initialisation that
  // raises releases it.
  ContextHandle context = ContextHandle::adopt(maker(*this, contextType, a));
  context->initialize();
  return context;
}

Configuration::ContextHandle Configuration::createSSLContext(SSL::ContextType contextType,
                                                             zqtc::allocator& a) {
  return createContext(providerType_, contextType, a);
}

}  // namespace Crypto
