// What a certificate context of the CryptoAPI-like layer holds, for the
// layer's own files (certificates.cpp makes and frees it, public_keys.cpp
// reads the key of its certificate).
#pragma once

#include <openssl/x509.h>

#include <cstdint>
#include <string>
#include <vector>

#include "crypto/shared/cryptoapi/certificates.h"

namespace Crypto::CryptoApi {

inline constexpr std::uint32_t kCertificateMarker = 0x43415043u;

struct CertificateData {
  std::uint32_t marker;  // kCertificateMarker while the context lives
  X509* certificate;
  unsigned char* der;  // from i2d_X509
  std::uint32_t length;
  std::vector<std::string> dnsNames;  // of the subject-alternative-name extension
};

}  // namespace Crypto::CryptoApi
