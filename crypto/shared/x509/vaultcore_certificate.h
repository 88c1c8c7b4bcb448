// Crypto::X509::Vaultcore::Certificate: a certificate decoded by the outside
// cryptographic library. It takes over the library's certificate and gives
// it back through the library when the last reference goes.
#pragma once

#include "crypto/shared/x509/certificate.h"
#include "vaultcore/vaultcore_api.h"

namespace Crypto::Provider {
class VaultcoreLib;
}

namespace Crypto::X509::Vaultcore {

class Certificate final : public X509::Certificate {
 public:
  // Takes over `decoded`; `library` outlives the certificate.
  Certificate(vaultcore::VcCertificate* decoded, const Provider::VaultcoreLib& library,
              zqtc::allocator& a) noexcept
      : X509::Certificate(a), decoded_(decoded), library_(library) {}
  ~Certificate() override;

  Provider::Type getProviderType() const noexcept override { return Provider::Type::Vaultcore; }
  // The DER encoding; left as it is without a certificate, empty when the
  // library cannot encode it.
  void getEncoded(Buffer& der) const override;
  // The base64 text of getEncoded (standard alphabet, "=" padding); an
  // empty encoding raises the encoder's invalid-argument error.
  void getBase64Encoded(zqtc::string& text) const override;
  Principal::Handle getSubject() const override { return name(false); }
  Principal::Handle getIssuer() const override { return name(true); }
  void getDNSNames(zqtc::vector<zqtc::string>& names) const override;
  // Empty without a certificate or when no memory is left for the key
  // (traced as an error).
  PublicKey::Handle getPublicKey() const override;
  // Raise zqtc::runtime_error "Unable to retreive attribute ..." when the
  // library cannot give the attribute.
  void getAttribute(zqtc::string& value, const char* name) const override;
  void getAttribute(Buffer& value, const char* name) const override;
  void getSerialNumber(zqtc::string& value) const override { getAttribute(value, "SERIALNO"); }
  void getValidity(zqtc::string& value) const override { getAttribute(value, "VALIDITY"); }
  void getAlgorithm(zqtc::string& value) const override { getAttribute(value, "ALGID"); }
  void getFingerprint(zqtc::string& value) const override { getAttribute(value, "FINGERPRINT"); }
  // The library's certificate, still owned by this one.
  vaultcore::VcCertificate* getNativeHandle() const noexcept { return decoded_; }
  // The library's certificate, handed over: this one forgets it and does
  // not free it; every query then answers as without a certificate.
  vaultcore::VcCertificate* releaseNativeHandle() noexcept {
    vaultcore::VcCertificate* decoded = decoded_;
    decoded_ = nullptr;
    return decoded;
  }

 private:
  Principal::Handle name(bool issuer) const;

  vaultcore::VcCertificate* decoded_;  // owned
  const Provider::VaultcoreLib& library_;
};

}  // namespace Crypto::X509::Vaultcore
