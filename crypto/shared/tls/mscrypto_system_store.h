// Crypto::X509::MSCrypto::CertificateStore: the system certificate store of
// the Windows-style provider. On this platform the stores "ROOT" and "CA"
// are the operating system's trust store: the certificate bundle file and
// directory OpenSSL is built with, or those SSL_CERT_FILE and SSL_CERT_DIR
// name. Every other name ("MY", the personal store) is a store without
// certificates: this platform keeps no personal certificates for the
// provider.
//
// The store is read-only: nothing is added to or removed from the system's
// trust store (importCert, createSelfSignedCertificate and importPKCS12
// answer false; cleanup of a trust store too, while a store without
// certificates is clean: true). A store without a name raises
// ErrorX509StoreNameUnknown where the store would be opened by it. No
// lock: the bundle is read anew by each call.
#pragma once

#include "crypto/shared/x509/certificate_store.h"

namespace Crypto::X509::MSCrypto {

class CertificateStore final : public X509::CertificateStore {
 public:
  CertificateStore(const char* name, zqtc::allocator& a) : X509::CertificateStore(name, a) {}

  // Always empty on this platform.
  Certificate::Handle getOwnCertificate() override;
  // The bundle's certificates for "ROOT" and "CA"; nothing otherwise.
  void getTrustedCertificates(zqtc::vector<Certificate::Handle>& out) override;
  bool importCert(const void*, std::uint64_t) override { return false; }
  bool createSelfSignedCertificate(const char*) override;
  bool importPKCS12(const void* data, std::uint64_t length, const zqtc::string& password) override;
  using X509::CertificateStore::importPKCS12;
  // The certificate of the trust bundle whose subject text is `subject`.
  Certificate::Handle getCertificate(const char* subject) override;
  // The system's chain check with `offered` as intermediates; a chain that
  // fails for one reason writes that reason at warning level
  // ("Certificate or certificate chain not time-valid.", "... has
  // untrusted root.", ...).
  bool verifyCertificate(const Certificate::Handle& certificate,
                         const zqtc::vector<Certificate::Handle>& offered) override;
  bool verifyECDSASignature(const Buffer&, const Buffer&, const Buffer&,
                            Provider::HashType) override {
    return false;
  }
  bool signData(const void*, std::uint64_t, zqtc::string&, Provider::HashType,
                Provider::SignType) override {
    return false;
  }
  bool verifySignature(const void*, std::uint64_t, const void*, std::uint64_t, const zqtc::string&,
                       Provider::HashType, Provider::SignType) override {
    return false;
  }
  bool cleanup() override;

  // Whether this is a trust store ("ROOT" or "CA", any case).
  bool holdsTrust() const noexcept;
};

// The maker of the provider's stores (certificate_store.h).
X509::CertificateStore* makeSystemStore(const char* name, zqtc::allocator& a);

}  // namespace Crypto::X509::MSCrypto
