// Crypto::X509::MSCrypto::Certificate: a certificate context of the
// CryptoAPI-like layer (crypto/shared/cryptoapi/certificates.h), made by the
// Windows-style provider or the TLS engine on it. It takes over the context
// and frees it through the provider's run-time table. It offers no base64
// text (the text is empty); its names come from the table's name entries,
// its public key from the table's key entries. Without a context (released
// or never given) every query gives its empty result.
#pragma once

#include "crypto/shared/cryptoapi/certificates.h"
#include "crypto/shared/x509/certificate.h"

namespace Crypto::Provider {
class MSCryptoAPI;
}

namespace Crypto::X509::MSCrypto {

class Certificate final : public X509::Certificate {
 public:
  // Takes over `context`; `table` outlives the certificate.
  Certificate(CryptoApi::CertificateHandle context, const Provider::MSCryptoAPI& table,
              zqtc::allocator& a) noexcept
      : X509::Certificate(a), context_(context), table_(table) {}
  ~Certificate() override;

  Provider::Type getProviderType() const noexcept override { return Provider::Type::MSCrypto; }
  // The DER encoding; empty without a context.
  void getEncoded(Buffer& der) const override;
  void getEncodedBase64(zqtc::string& text) const override { text.clear(); }
  Principal::Handle getSubject() const override { return name(false); }
  Principal::Handle getIssuer() const override { return name(true); }
  void getDNSNames(zqtc::vector<zqtc::string>& names) const override;
  // The public key (mscrypto_public_key.h), holding nothing of this
  // certificate.
  PublicKey::Handle getPublicKey() const override;
  // The context, still owned by the certificate.
  CryptoApi::CertificateHandle getNativeHandle() const noexcept { return context_; }
  // The context, handed over: the certificate forgets it and does not free
  // it.
  CryptoApi::CertificateHandle releaseNativeHandle() noexcept {
    CryptoApi::CertificateHandle context = context_;
    context_ = nullptr;
    return context;
  }

 private:
  Principal::Handle name(bool issuer) const;

  CryptoApi::CertificateHandle context_;  // owned
  const Provider::MSCryptoAPI& table_;
};

}  // namespace Crypto::X509::MSCrypto
