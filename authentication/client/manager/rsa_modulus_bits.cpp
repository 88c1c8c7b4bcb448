#include "authentication/client/manager/rsa_modulus_bits.h"

namespace Authentication::Client {
namespace {

// One DER tag and length at `position`: on success `position` is the first
// content byte and `contentLength` fits in what remains.
bool readDerHeader(const std::uint8_t* der, std::size_t length, std::size_t& position,
                   std::uint8_t tag, std::size_t& contentLength) noexcept {
  if (length - position < 2 || der[position] != tag) return false;
  const std::uint8_t first = der[position + 1];
  position += 2;
  if (first < 0x80) {
    contentLength = first;
  } else {
    const std::size_t octets = first & 0x7F;
    // Lengths of up to four bytes: far beyond any key a server sends.
    if (octets == 0 || octets > 4 || length - position < octets) return false;
    contentLength = 0;
    for (std::size_t i = 0; i < octets; ++i) contentLength = (contentLength << 8) | der[position++];
  }
  return contentLength <= length - position;
}

}  // namespace

std::uint32_t rsaModulusBits(const std::uint8_t* der, std::size_t length) noexcept {
  if (der == nullptr) return 0;
  std::size_t position = 0;
  std::size_t sequenceLength = 0;
  if (!readDerHeader(der, length, position, 0x30, sequenceLength)) return 0;
  const std::size_t sequenceEnd = position + sequenceLength;
  std::size_t modulusLength = 0;
  if (!readDerHeader(der, sequenceEnd, position, 0x02, modulusLength)) return 0;
  if (modulusLength == 0 || (der[position] & 0x80) != 0) return 0;  // not positive
  // Leading zero bytes (the sign byte of a modulus with its top bit set).
  while (modulusLength > 0 && der[position] == 0) {
    ++position;
    --modulusLength;
  }
  if (modulusLength == 0 || modulusLength > 0xFFFFFF) return 0;
  std::uint32_t bits = static_cast<std::uint32_t>(modulusLength) * 8;
  for (std::uint8_t top = der[position]; (top & 0x80) == 0;
       top = static_cast<std::uint8_t>(top << 1))
    --bits;
  return bits;
}

}  // namespace Authentication::Client
