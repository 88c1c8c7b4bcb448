// Crypto::X509::MSCrypto::Certificate: a certificate context of the
// CryptoAPI-like layer (crypto/shared/cryptoapi/certificates.h), made by the
// Windows-style provider. It takes over the context and frees it through
// the provider's run-time table. It offers no base64 text (the text is
// empty).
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

  void getEncoded(Buffer& der) const override;
  void getBase64Encoded(zqtc::string& text) const override { text.clear(); }

 private:
  CryptoApi::CertificateHandle context_;  // owned
  const Provider::MSCryptoAPI& table_;
};

}  // namespace Crypto::X509::MSCrypto
