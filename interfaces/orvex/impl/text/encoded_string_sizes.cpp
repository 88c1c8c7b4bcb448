// EncodedString::byteLengthIn: the bytes a text needs in another encoding,
// by the table in encoded_string.h. A size is never below what the
// conversion engine writes, so that a buffer or request part sized with it
// holds the converted text; the pairs the table does not size give
// LENGTH_UNKNOWN.
#include "interfaces/orvex/impl/text/character_iterators.h"
#include "interfaces/orvex/impl/text/encoded_string.h"
#include "interfaces/orvex/impl/text/unicode_conversion.h"

namespace ORVEX {
namespace {

using Enc = ORVEX_StringEncodingType;
using support::UTF8::decode;
using support::UTF8::sequenceLength;

bool isUCS2(std::int32_t e) noexcept { return e == Enc::UCS2 || e == Enc::UCS2_LE; }
bool isUCS4(std::int32_t e) noexcept { return e == Enc::UCS4 || e == Enc::UCS4_LE; }
bool isHighSurrogateSequence(const std::uint8_t* p, std::int64_t left) noexcept {
  return left >= 6 && p[0] == 0xED && p[1] >= 0xA0 && p[1] <= 0xAF && p[3] == 0xED &&
         p[4] >= 0xB0 && p[4] <= 0xBF;
}

// Calls `step(sequence bytes, value)` for each sequence of UTF-8 or CESU-8
// text; a CESU-8 surrogate pair (`pairs`) is one step of 6 bytes with the
// combined code point. Stored text holds whole sequences only.
template <class Step>
std::int64_t sumSequences(const std::uint8_t* p, std::int64_t n, bool pairs, Step&& step) {
  std::int64_t total = 0;
  for (std::int64_t i = 0; i < n;) {
    std::int32_t length = sequenceLength(p[i]);
    if (length == 0 || i + length > n) length = 1;  // not in stored text
    std::uint32_t value = decode(p + i, length);
    if (pairs && length == 3 && isHighSurrogateSequence(p + i, n - i)) {
      value = 0x10000 + ((value - 0xD800) << 10) + (decode(p + i + 3, 3) - 0xDC00);
      length = 6;
    }
    total += step(length, value);
    i += length;
  }
  return total;
}

// UTF-8 into UCS-2: one unit, a surrogate pair from U+10000, U+FFFD (one
// unit) above U+10FFFF.
std::int64_t utf8InUCS2(std::int32_t, std::uint32_t value) noexcept {
  return value >= 0x10000 && value <= 0x10FFFF ? 4 : 2;
}

// CESU-8 into UCS-2, by the character: 2 below U+10000, else 4 (a surrogate
// pair is one character of 4 bytes; a longer sequence is sized as a pair
// though it is written as the one unit U+FFFD).
std::int64_t cesu8InUCS2(std::int32_t, std::uint32_t value) noexcept {
  return value < 0x10000 ? 2 : 4;
}

// CESU-8 into UTF-8: a pair becomes four bytes, every other sequence is
// copied as it stands.
std::int64_t cesu8InUTF8(std::int32_t length, std::uint32_t) noexcept {
  return length == 6 ? 4 : length;
}

// UCS-4 into UTF-8 (1 to 6 bytes by value) or CESU-8 (a value from
// U+10000 as a surrogate pair of 6 bytes).
std::int64_t ucs4InUTF8(const std::uint8_t* text, std::int64_t n, bool big, bool cesu) noexcept {
  std::int64_t total = 0;
  for (std::int64_t i = 0; i + 4 <= n; i += 4) {
    const std::uint8_t* u = text + i;
    const std::uint32_t value =
        big ? (std::uint32_t{u[0]} << 24) | (std::uint32_t{u[1]} << 16) | (u[2] << 8) | u[3]
            : (std::uint32_t{u[3]} << 24) | (std::uint32_t{u[2]} << 16) | (u[1] << 8) | u[0];
    total += cesu && value >= 0x10000 ? 6 : support::UTF8::encodedLength(value);
  }
  return total;
}

}  // namespace

std::int64_t EncodedString::byteLengthIn(Encoding target) const {
  if (target == encoding_) return byteLength_;
  // UCS-4 is sized from UCS-4 of the same order only (the case above).
  if (support::UC::encodingDescriptor(target) == nullptr || isUCS4(target)) return LENGTH_UNKNOWN;
  const std::uint8_t* text = reinterpret_cast<const std::uint8_t*>(buffer());
  const std::int64_t n = byteLength_;

  switch (encoding_) {
    case Enc::Ascii:
      if (isUCS2(target)) return 2 * n;
      return support::UC::cesu8ByteLength(encoding_, text, n);  // UTF-8 alike
    case Enc::UCS2:
    case Enc::UCS2_LE:
      if (target == Enc::Ascii) return length();
      if (isUCS2(target)) return n;
      return support::UC::cesu8ByteLength(encoding_, text, n);  // UTF-8 alike
    case Enc::UTF8:
      if (target == Enc::Ascii) return length();
      if (isUCS2(target)) return sumSequences(text, n, false, &utf8InUCS2);
      return support::UC::cesu8ByteLength(encoding_, text, n);
    case Enc::CESU8:
      if (target == Enc::Ascii) return length();
      if (isUCS2(target)) return sumSequences(text, n, true, &cesu8InUCS2);
      return sumSequences(text, n, true, &cesu8InUTF8);
    case Enc::UCS4:
    case Enc::UCS4_LE:
      if (target == Enc::Ascii) return length();
      if (isUCS2(target)) return LENGTH_UNKNOWN;
      return ucs4InUTF8(text, n, encoding_ == Enc::UCS4, target == Enc::CESU8);
    default:
      return LENGTH_UNKNOWN;
  }
}

}  // namespace ORVEX
