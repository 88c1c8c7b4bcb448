#include "crypto/shared/tls/ecdsa_signature.h"

#include <cstring>

#include "crypto/shared/common/buffer.h"

namespace Crypto::SSL {
namespace {

struct Number {
  const std::uint8_t* bytes;
  std::size_t length;
  bool pad;  // a 0x00 byte goes first
};

Number minimal(const std::uint8_t* bytes, std::size_t length) {
  while (length > 1 && bytes[0] == 0) {
    ++bytes;
    --length;
  }
  return Number{bytes, length, (bytes[0] & 0x80) != 0};
}

std::size_t put(std::uint8_t* out, const Number& n) {
  std::size_t at = 0;
  out[at++] = 0x02;
  out[at++] = static_cast<std::uint8_t>(n.length + (n.pad ? 1 : 0));
  if (n.pad) out[at++] = 0x00;
  std::memcpy(out + at, n.bytes, n.length);
  return at + n.length;
}

}  // namespace

bool encodeEcdsaSignature(const std::uint8_t* r, std::size_t rLength, const std::uint8_t* s,
                          std::size_t sLength, Buffer& der) {
  if (rLength != sLength || rLength == 0 || rLength > kMaxEcdsaNumberLength || r == nullptr ||
      s == nullptr) {
    return false;
  }
  const Number first = minimal(r, rLength);
  const Number second = minimal(s, sLength);
  const std::size_t content =
      first.length + second.length + 4 + (first.pad ? 1 : 0) + (second.pad ? 1 : 0);
  const std::size_t header = content <= 127 ? 2 : 3;
  der.resize(header + content, false, false);
  std::uint8_t* out = der.data();
  std::size_t at = 0;
  out[at++] = 0x30;
  if (header == 3) out[at++] = 0x81;
  out[at++] = static_cast<std::uint8_t>(content);
  at += put(out + at, first);
  at += put(out + at, second);
  der.setSizeUsed(at);
  return true;
}

}  // namespace Crypto::SSL
