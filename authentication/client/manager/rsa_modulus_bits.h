// The size in bits of an RSA key, read from its PKCS #1 RSAPublicKey blob
// (DER: SEQUENCE { INTEGER modulus, INTEGER publicExponent }), the form
// Crypto::CipherRSA::exportPublicKey writes for format 1. The provider
// reports a key's size as the space of its longest blob, not as bits; the
// logon methods that insist on a key size read it here.
//
// The reader looks at nothing outside [der, der + length) and accepts
// trailing bytes after the sequence (the cipher's export appends a zero).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Authentication::Client {

// The bit length of the modulus (leading zero bits not counted), or 0 when
// the bytes do not begin with an RSAPublicKey whose modulus is a positive
// integer.
std::uint32_t rsaModulusBits(const std::uint8_t* der, std::size_t length) noexcept;

}  // namespace Authentication::Client
