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
  void getEncodedBase64(zqtc::string& text) const override;
  // The name as the library writes it, with its first common name (none
  // when it has none); empty without a certificate. When the library cannot
  // give the name: zqtc::runtime_error "Unable to retreive dname for
  // certificate subject" (issuer); when it cannot give its common name:
  // "Unable to retreive certEntryList for certificate subject: $$"
  // (issuer), zqtc::bad_alloc when it lacks memory.
  Principal::Handle getSubject() const override { return name(false); }
  Principal::Handle getIssuer() const override { return name(true); }
  // Cleared first; when the library cannot give a name, cleared again and
  // zqtc::runtime_error "Unable to retreive dnsnames: $$" (zqtc::bad_alloc
  // when it lacks memory).
  void getDNSNames(zqtc::vector<zqtc::string>& names) const override;
  // Empty without a certificate or when no memory is left for the key
  // (traced as an error).
  PublicKey::Handle getPublicKey() const override;
  // The attribute as the library writes it, traced at debug level ("Got
  // attribute <name>, value=<text>"); left as it is without a certificate.
  // When the library cannot give it: zqtc::runtime_error "Unable to
  // retreive attribute '$$': $$" (the text form), "Unable to retreive
  // attribute $$: $$" (the byte form), zqtc::bad_alloc when it lacks memory.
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
  // The attribute's text from the library and its trace entry: VC_OK or
  // the library's failure (zqtc::bad_alloc for a lack of memory).
  std::int32_t readAttribute(const char* name, zqtc::string& text) const;

  vaultcore::VcCertificate* decoded_;  // owned
  const Provider::VaultcoreLib& library_;
};

}  // namespace Crypto::X509::Vaultcore
