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
// The subject (or with `issuer` the issuer) name as one line of text
// ("CN=a,O=b", RFC 4514) into `text` of `size` bytes, and its common name
// into `commonName` of `commonNameSize` bytes (`hasCommonName` false when
// there is none): walking the relative names from the last to the first
// and looking at the first attribute of each, the value bytes of the first
// common name met, `commonNameLength` of them (a zero byte among them is
// one of the name's bytes). Both are cut to fit and end in a zero byte.
bool certificateName(CertificateHandle certificate, bool issuer, char* text, std::uint32_t size,
                     char* commonName, std::uint32_t commonNameSize,
                     std::uint32_t& commonNameLength, bool& hasCommonName) noexcept;
// The `index`th DNS entry of the subject-alternative-name extension (its
// bytes valid while the context lives); false past the last.
bool certificateDnsName(CertificateHandle certificate, std::uint32_t index, const char*& name,
                        std::uint32_t& length) noexcept;

}  // namespace Crypto::CryptoApi
