#include "crypto/shared/cryptoapi/certificates.h"

#include <openssl/err.h>
#include <openssl/x509.h>

#include <climits>
#include <new>

#include "crypto/shared/cryptoapi/last_error.h"

namespace Crypto::CryptoApi {

struct CertificateData {
  std::uint32_t marker;
  X509* certificate;
  unsigned char* der;  // from i2d_X509
  std::uint32_t length;
};

namespace {

constexpr std::uint32_t kMarker = 0x43415043u;

}  // namespace

bool createCertificateContext(const void* der, std::uint32_t length,
                              CertificateHandle& certificate) noexcept {
  certificate = nullptr;
  if (der == nullptr || length == 0 || length > INT_MAX) return failWith(Error::InvalidParameter);
  const auto* at = static_cast<const unsigned char*>(der);
  X509* decoded = d2i_X509(nullptr, &at, static_cast<long>(length));
  if (decoded == nullptr || at != static_cast<const unsigned char*>(der) + length) {
    X509_free(decoded);
    return failWith(Error::BadData);
  }
  unsigned char* encoded = nullptr;
  const int encodedLength = i2d_X509(decoded, &encoded);
  auto* made = encodedLength > 0 ? new (std::nothrow)
                                       CertificateData{kMarker, decoded, encoded,
                                                       static_cast<std::uint32_t>(encodedLength)}
                                 : nullptr;
  if (made == nullptr) {
    OPENSSL_free(encoded);
    X509_free(decoded);
    return failWith(Error::NoMemory);
  }
  certificate = made;
  return true;
}

bool freeCertificateContext(CertificateHandle certificate) noexcept {
  if (certificate == nullptr || certificate->marker != kMarker) {
    return failWith(Error::InvalidHandle);
  }
  certificate->marker = 0;
  OPENSSL_free(certificate->der);
  X509_free(certificate->certificate);
  delete certificate;
  return true;
}

bool certificateEncoded(CertificateHandle certificate, const std::uint8_t*& der,
                        std::uint32_t& length) noexcept {
  if (certificate == nullptr || certificate->marker != kMarker) {
    return failWith(Error::InvalidHandle);
  }
  der = certificate->der;
  length = certificate->length;
  return true;
}

}  // namespace Crypto::CryptoApi
