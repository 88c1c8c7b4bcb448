// Crypto::Configuration: the record of crypto and TLS settings that every
// cryptographic consumer of the library reads (provider, key and trust
// stores, certificate checks, host and SNI names, protocol versions, FIPS
// request, key-file directory), and the creation of TLS contexts from it.
//
// Rules this file keeps:
// * A configuration is counted (zqt/base/allocated_refcounted.h) and held
//   through Configuration::Handle; it lives on the allocator it was built
//   on, and so do its texts.
// * One thread fills a configuration through the setters before it is
//   shared; setters and getters take no lock. Text getters return pointers
//   into the configuration, valid while it lives and the text is unchanged.
// * Each setter writes its trace key and the new value at debug level of
//   TRACE_CRYPTO. A key store name that holds PEM text (any "-----BEGIN"
//   line) is written as "***", never in the clear.
// * Two concrete kinds exist: the process configuration
//   (default_configuration.h) and one per TLS connection
//   (client_configuration.h); the process-wide slot and its accessors are
//   declared here and built with the process configuration.
#pragma once

#include <cstdint>

#include "crypto/shared/common/wiped_text.h"
#include "crypto/shared/provider/provider_types.h"
#include "crypto/shared/ssl/context.h"
#include "crypto/shared/ssl/context_type.h"
#include "zqt/base/allocated_refcounted.h"
#include "zqt/base/smartptr_handle.h"
#include "zqt/base/string.h"

namespace Crypto {

class Configuration : public zqtc::allocated_refcounted {
 public:
  using Handle = zqtc::smartptr_handle<Configuration>;
  using ContextHandle = zqtc::smartptr_handle<SSL::Context>;

  // The protocol versions of getSSLVersionRange.
  enum SSLVersion : std::int32_t {
    SSL30 = 0,
    TLS10 = 1,
    TLS11 = 2,
    TLS12 = 3,
    HighestAvailable = 4,
  };

  // The defaults: provider type NotSet, every text empty, external
  // verification off, external client certificate required, internal
  // verification on, versions TLS 1.0 to the highest available, no session
  // cache, FIPS off.
  explicit Configuration(zqtc::allocator& a);
  // A copy of every setting of `other`, on `a`, with a count of 1.
  Configuration(const Configuration& other, zqtc::allocator& a);
  ~Configuration() override;

  // ---- Operations of the concrete kinds ----

  // A copy of the same kind on `a`.
  virtual Handle clone(zqtc::allocator& a) const = 0;
  // Base class: the not-implemented assertion (ends the process).
  virtual Handle cloneForVirtualHost(zqtc::allocator& a) const;
  // Drops what was derived from the settings (the cached contexts).
  virtual void reconfigure() = 0;
  virtual void resetSSLContexts() = 0;
  // The context of each kind, or an empty handle when there is none;
  // context creation failures pass through.
  virtual ContextHandle getExternalSSLContext() = 0;
  virtual ContextHandle getDatabaseReplicationSSLContext() = 0;
  virtual ContextHandle getHttpsSSLContext() = 0;
  // Keeps `context` and `configuration` alive until the next reset; base
  // class: nothing.
  virtual void keepSSLContext(const ContextHandle& context, const Handle& configuration);
  virtual ContextHandle getSystemPKISSLContext() = 0;
  virtual ContextHandle getInternalSSLContext() = 0;

  // ---- Setters ----
  // A null text empties the store names and leaves the host, target
  // principal and SNI names unchanged.

  void setProviderType(Provider::Type type);
  void setExternalCertificateVerificationRequired(bool required);
  void setExternalCreateSelfSignedCertificate(bool create);
  void setVcxFipsEnabled(bool enabled);
  void setExternalKeyStoreName(const char* name);
  void setExternalTrustStoreName(const char* name);
  void setInternalKeyStoreName(const char* name);
  void setInternalTrustStoreName(const char* name);
  void setTargetPrincipalName(const char* name);
  void setHostname(const char* name);
  void setSNIName(const char* name);
  void setPathToKVLTKeyFiles(const zqtc::string& path);

  // The external TLS settings of a connection in one call (all three texts
  // may be null): "vaultcore" (exactly) selects provider type Vaultcore,
  // "mscrypto" MSCrypto, anything else keeps the type; a key or trust store
  // that is given replaces that store name, a null one keeps it. Writes the
  // three values at info level, the key store as "***" when it holds PEM.
  void setExternalSSLConfiguration(const char* providerName, const char* keyStore,
                                   const char* trustStore);
  // Provider type Vaultcore and the key-file stores: under $KRYFORDIR when
  // that variable is set (even empty), "KRYFORDIR/tessancli.pse" for both
  // external stores and "KRYFORDIR/tessansrv_internal.pse" for both
  // internal ones, else those bare file names.
  void setVaultcoreDefaults();
  // Provider type MSCrypto; key stores "MY" (the personal certificate
  // store), trust stores empty.
  void setMSCryptoDefaults();

  // ---- Getters ----

  Provider::Type getProviderType() const noexcept { return providerType_; }
  const char* getExternalKeyStoreName() const noexcept { return externalKeyStore_.c_str(); }
  const char* getExternalTrustStoreName() const noexcept { return externalTrustStore_.c_str(); }
  const zqtc::string& getHostname() const noexcept { return hostname_; }
  const zqtc::string& getTargetPrincipalName() const noexcept { return targetPrincipal_; }
  const zqtc::string& getSNIName() const noexcept { return sniName_; }
  bool getExternalCertificateVerificationRequired() const noexcept {
    return externalVerificationRequired_;
  }
  bool getExternalClientCertificateRequired() const noexcept {
    return externalClientCertificateRequired_;
  }
  bool getExternalCreateSelfSignedCertificate() const noexcept { return externalCreateSelfSigned_; }
  const char* getInternalKeyStoreName() const noexcept { return internalKeyStore_.c_str(); }
  const char* getInternalTrustStoreName() const noexcept { return internalTrustStore_.c_str(); }
  bool getInternalCertificateVerificationRequired() const noexcept {
    return internalVerificationRequired_;
  }
  const char* getSystemPKIKeyStoreName() const noexcept { return systemPKIKeyStore_.c_str(); }
  const zqtc::string& getPathToKVLTKeyFiles() const noexcept { return kvltKeyFiles_; }
  // Empty: the context uses its own default list.
  const char* getExternalCipherSuites() const noexcept { return externalCipherSuites_.c_str(); }
  const char* getInternalCipherSuites() const noexcept { return internalCipherSuites_.c_str(); }
  void getSSLVersionRange(std::int32_t& minimum, std::int32_t& maximum) const noexcept {
    minimum = minimumVersion_;
    maximum = maximumVersion_;
  }
  // 0 to 3; any other stored value reads as 0.
  std::int32_t getSSLSessionCacheMode() const noexcept {
    return sessionCacheMode_ >= 0 && sessionCacheMode_ <= 3 ? sessionCacheMode_ : 0;
  }
  std::uint32_t getSSLSessionCacheMaxItems() const noexcept { return sessionCacheMaxItems_; }
  bool getAdditionalProtocolFlag() const noexcept { return additionalProtocolFlag_; }
  bool getVcxFipsEnabled() const noexcept { return fipsRequested_; }

  // ---- TLS contexts ----

  // A new, initialised context of `contextType` for this configuration on
  // `a`, built by the maker of `providerType` (ssl/context_factory.h);
  // an empty handle for a provider type other than MSCrypto and Vaultcore.
  // Without a maker for the type: zqtc::runtime_error "not implemented".
  // Initialisation failures pass through; the partly built context is
  // released.
  ContextHandle createContext(Provider::Type providerType, SSL::ContextType contextType,
                              zqtc::allocator& a);
  // createContext with this configuration's provider type.
  ContextHandle createSSLContext(SSL::ContextType contextType, zqtc::allocator& a);

  // ---- The process configuration (built in default_configuration.cpp) ----

  // The process configuration, creating and installing the default one
  // when the slot is empty or its provider type is still NotSet.
  static Handle getConfiguration();
  // The process configuration without creating it; an empty slot raises
  // Crypto::InitializationException "Crypto configuration not initialized".
  static Handle getInitializedConfiguration();
  // The slot's configuration (possibly empty), and replacing it.
  static Handle getCurrentConfiguration();
  static void setCurrentConfiguration(const Handle& configuration);

 private:
  // How a text setter treats its value: a key store name (masked in the
  // trace when it holds PEM; null empties it), another store name (null
  // empties it), a name that a null text leaves unchanged.
  enum class TextRule { KeyStore, NullEmpties, NullKeeps };

  // Writes the debug-level trace of `traceKey` and `text` (null: the key
  // alone), then stores `text` in `setting` as `rule` says.
  void setText(zqtc::string& setting, const char* traceKey, const char* text, TextRule rule);
  // The same for a key store, which may hold a private key as PEM text.
  void setText(WipedText& setting, const char* traceKey, const char* text, TextRule rule);
  static void traceText(const char* traceKey, const char* text, TextRule rule);

  Provider::Type providerType_ = Provider::Type::NotSet;
  WipedText externalKeyStore_;  // may hold a private key (PEM text)
  zqtc::string externalTrustStore_;
  zqtc::string hostname_;
  zqtc::string targetPrincipal_;
  zqtc::string sniName_;
  bool externalVerificationRequired_ = false;
  bool externalClientCertificateRequired_ = true;
  bool externalCreateSelfSigned_ = false;
  WipedText internalKeyStore_;  // may hold a private key (PEM text)
  zqtc::string internalTrustStore_;
  bool internalVerificationRequired_ = true;
  zqtc::string systemPKIKeyStore_;
  zqtc::string kvltKeyFiles_;
  zqtc::string externalCipherSuites_;
  zqtc::string internalCipherSuites_;
  std::int32_t minimumVersion_ = TLS10;
  std::int32_t maximumVersion_ = HighestAvailable;
  std::int32_t sessionCacheMode_ = 0;
  std::uint32_t sessionCacheMaxItems_ = 0;
  bool additionalProtocolFlag_ = false;
  bool fipsRequested_ = false;
};

// Whether `text` (null allowed) holds PEM text: "-----BEGIN" anywhere in
// it, the letters in any case (ASCII folding, whatever the process locale).
bool holdsPEMText(const char* text) noexcept;

}  // namespace Crypto
