// Certificate contexts of the CryptoAPI-like layer (see aes_keys.h for its
// rules): a DER certificate decoded by OpenSSL, the whole input being one
// certificate.
#pragma once

#include <cstdint>

namespace Crypto::CryptoApi {

struct CertificateData;
using CertificateHandle = CertificateData*;

bool createCertificateContext(const void* der, std::uint32_t length,
                              CertificateHandle& certificate) noexcept;
bool freeCertificateContext(CertificateHandle certificate) noexcept;
// The DER encoding the context was made from; valid while it lives.
bool certificateEncoded(CertificateHandle certificate, const std::uint8_t*& der,
                        std::uint32_t& length) noexcept;

}  // namespace Crypto::CryptoApi
