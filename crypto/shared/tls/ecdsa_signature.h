// An ECDSA signature given as its two numbers r and s (big-endian bytes)
// in the DER form that signature checks take: SEQUENCE { INTEGER r,
// INTEGER s }. Leading zero bytes of a number are dropped (a number keeps
// at least one byte) and a 0x00 byte goes before a first byte with its top
// bit set, so that each INTEGER is the one DER encoding of its value.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Crypto {
class Buffer;
}

namespace Crypto::SSL {

// The longest r or s taken: a number of the 521-bit curve.
constexpr std::size_t kMaxEcdsaNumberLength = 66;

// Replaces `der` by the encoding; false (and `der` untouched) when r and s
// differ in length, are empty or longer than kMaxEcdsaNumberLength.
bool encodeEcdsaSignature(const std::uint8_t* r, std::size_t rLength, const std::uint8_t* s,
                          std::size_t sLength, Buffer& der);

}  // namespace Crypto::SSL
