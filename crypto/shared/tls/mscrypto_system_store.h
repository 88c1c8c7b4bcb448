// Crypto::X509::MSCrypto::CertificateStore: the system certificate store of
// the Windows-style provider. On this platform the stores "ROOT" and "CA"
// are the operating system's trust store: the certificate bundle file and
// directory OpenSSL is built with, or those SSL_CERT_FILE and SSL_CERT_DIR
// name. Every other name ("MY", the personal store) is a store without
// certificates: this platform keeps no personal certificates for the
// provider.
//
// The store is read-only: nothing is added to or removed from the system's
// trust store (importCert, createSelfSignedCertificate and cleanup answer
// false). No lock: the bundle is read anew by each call.
#pragma once

#include "crypto/shared/x509/certificate_store.h"

namespace Crypto::X509::MSCrypto {

class CertificateStore final : public X509::CertificateStore {
 public:
  CertificateStore(const char* name, zqtc::allocator& a) : X509::CertificateStore(name, a) {}

  void open() override {}
  // Always empty on this platform.
  Certificate::Handle getOwnCertificate() override { return Certificate::Handle(); }
  // The bundle's certificates for "ROOT" and "CA"; nothing otherwise.
  void getTrustedCertificates(zqtc::vector<Certificate::Handle>& out) override;
  bool importCert(const void*, std::uint64_t) override { return false; }
  bool createSelfSignedCertificate(const char*) override { return false; }
  Certificate::Handle getCertificate(const char* subject) override;
  bool verifyCertificate(const Certificate::Handle& certificate,
                         const zqtc::vector<Certificate::Handle>& offered) override;
  bool signData(const void*, std::uint64_t, zqtc::string&, Provider::HashType,
                Provider::SignType) override {
    return false;
  }
  bool verifySignature(const void*, std::uint64_t, const void*, std::uint64_t, const zqtc::string&,
                       Provider::HashType, Provider::SignType) override {
    return false;
  }
  bool cleanup() override { return false; }

  // Whether this is a trust store ("ROOT" or "CA", any case).
  bool holdsTrust() const noexcept;
};

// The maker of the provider's stores (certificate_store.h).
X509::CertificateStore* makeSystemStore(const char* name, zqtc::allocator& a);

}  // namespace Crypto::X509::MSCrypto
