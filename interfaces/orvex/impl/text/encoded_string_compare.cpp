// Character counting, hashing, ordering, equality and the prefix and
// suffix tests of EncodedString: every text is walked as a sequence of
// character values by the iterator of its encoding.
#include <cstring>

#include "basisclient/ascii_case.h"
#include "interfaces/orvex/impl/text/character_iterators.h"
#include "interfaces/orvex/impl/text/encoded_string.h"
#include "interfaces/orvex/impl/text/unicode_conversion.h"

namespace ORVEX {
namespace {

using support::UTF8::sequenceLength;

// Calls `walk` with the iterator of `encoding` over [data, data + bytes).
// UCS-4 is admitted only with `anyEncoding`; every encoding that is not
// admitted raises support::UC::invalid_character_encoding.
template <class Walk>
auto withIterator(std::int32_t encoding, const void* data, std::int64_t bytes, bool anyEncoding,
                  Walk&& walk) {
  const auto n = static_cast<std::size_t>(bytes);
  switch (encoding) {
    case ORVEX_StringEncodingType::Ascii:
      return walk(support::ASCIIIterator(data, n));
    case ORVEX_StringEncodingType::UCS2:
      return walk(support::UCS2BEIterator(data, n));
    case ORVEX_StringEncodingType::UCS2_LE:
      return walk(support::UCS2LEIterator(data, n));
    case ORVEX_StringEncodingType::UTF8:
      return walk(support::UTF8Iterator(data, n));
    case ORVEX_StringEncodingType::CESU8:
      return walk(support::CESU8Iterator(data, n));
    case ORVEX_StringEncodingType::UCS4:
      if (anyEncoding) return walk(support::UCS4BEIterator(data, n));
      break;
    case ORVEX_StringEncodingType::UCS4_LE:
      if (anyEncoding) return walk(support::UCS4LEIterator(data, n));
      break;
    default:
      break;
  }
  support::UC::throwInvalidCharacterEncoding(__FILE__, __LINE__);
}

constexpr std::uint32_t folded(std::uint32_t c, bool fold) noexcept {
  return fold ? Basis::toLowerASCII(c) : c;
}

// -1, 0 or 1 as the character sequences of `a` and `b` compare.
template <class A, class B>
std::int32_t compareCharacters(A a, B b, bool fold) {
  for (;;) {
    if (a.atEnd()) return b.atEnd() ? 0 : -1;
    if (b.atEnd()) return 1;
    const std::uint32_t x = folded(a.current(), fold);
    const std::uint32_t y = folded(b.current(), fold);
    if (x != y) return x < y ? -1 : 1;
    a.advance();
    b.advance();
  }
}

std::int64_t countUTF8(const std::uint8_t* p, std::int64_t n, bool cesu) noexcept {
  std::int64_t characters = 0;
  for (std::int64_t i = 0; i < n;) {
    const std::int32_t length = sequenceLength(p[i]);
    ++characters;
    if (length == 0 || i + length > n) break;
    const bool high = cesu && length == 3 && p[i] == 0xED && p[i + 1] >= 0xA0 && p[i + 1] <= 0xAF;
    i += length;
    if (high) {
      if (i + 3 > n || p[i] < 0xE0 || p[i] > 0xEF) break;
      i += 3;
    }
  }
  return characters;
}

}  // namespace

std::int64_t EncodedString::length() const {
  if (cachedLength_ != 0 || byteLength_ == 0) return cachedLength_;
  switch (encoding_) {
    case ORVEX_StringEncodingType::Ascii:
      cachedLength_ = byteLength_;
      break;
    case ORVEX_StringEncodingType::UCS2:
    case ORVEX_StringEncodingType::UCS2_LE:
      cachedLength_ = (byteLength_ + 1) / 2;
      break;
    case ORVEX_StringEncodingType::UCS4:
    case ORVEX_StringEncodingType::UCS4_LE:
      cachedLength_ = (byteLength_ + 3) / 4;
      break;
    case ORVEX_StringEncodingType::UTF8:
    case ORVEX_StringEncodingType::CESU8:
      cachedLength_ = countUTF8(buffer_, byteLength_, encoding_ == ORVEX_StringEncodingType::CESU8);
      break;
    default:
      cachedLength_ = 0;
  }
  return cachedLength_;
}

std::int32_t EncodedString::hash() const {
  std::uint32_t h = 0;
  for (std::int64_t i = 0; i < byteLength_; ++i) {
    const std::uint8_t b = buffer_[i];
    if (b != 0 && b < 0x80) h = h * 31 + b;
  }
  return static_cast<std::int32_t>(h);
}

std::int32_t EncodedString::compare(const EncodedString& other) const {
  if (encoding_ == ORVEX_StringEncodingType::Ascii &&
      other.encoding_ == ORVEX_StringEncodingType::Ascii) {
    const std::int64_t common = byteLength_ < other.byteLength_ ? byteLength_ : other.byteLength_;
    const int bytes =
        common == 0 ? 0 : std::memcmp(buffer(), other.buffer(), static_cast<std::size_t>(common));
    if (bytes != 0) return bytes < 0 ? -1 : 1;
    return byteLength_ == other.byteLength_ ? 0 : byteLength_ < other.byteLength_ ? -1 : 1;
  }
  return withIterator(encoding_, buffer(), byteLength_, false, [&](auto mine) {
    return withIterator(other.encoding_, other.buffer(), other.byteLength_, false,
                        [&](auto theirs) { return compareCharacters(mine, theirs, false); });
  });
}

bool EncodedString::equals(const EncodedString& other) const {
  if (length() != other.length()) return false;
  if (encoding_ != other.encoding_) return compare(other) == 0;
  return byteLength_ == other.byteLength_ &&
         (byteLength_ == 0 ||
          std::memcmp(buffer_, other.buffer_, static_cast<std::size_t>(byteLength_)) == 0);
}

bool EncodedString::startsWith(const char* prefix) const {
  if (prefix == nullptr || *prefix == 0) return true;
  return withIterator(encoding_, buffer(), byteLength_, false, [&](auto it) {
    for (const char* p = prefix; *p != 0; ++p) {
      if (it.atEnd() || it.current() != static_cast<unsigned char>(*p)) return false;
      it.advance();
    }
    return true;
  });
}

bool EncodedString::suffixMatches(const char* suffix, bool ignoreCase, bool anyEncoding) const {
  if (suffix == nullptr) suffix = "";
  const auto n = static_cast<std::int64_t>(std::strlen(suffix));
  return withIterator(encoding_, buffer(), byteLength_, anyEncoding, [&](auto it) {
    const std::int64_t characters = length();
    if (characters < n) return false;
    support::skipCharacters(it, static_cast<std::uint64_t>(characters - n));
    return compareCharacters(it, support::ASCIIIterator(suffix, static_cast<std::size_t>(n)),
                             ignoreCase) == 0;
  });
}

bool EncodedString::endsWith(const char* suffix, bool ignoreCase) const {
  return suffixMatches(suffix, ignoreCase, false);
}

bool EncodedString::endsWithIgnoreCase(const char* suffix) const {
  if (support::UC::encodingDescriptor(encoding_) == nullptr) {
    return suffix == nullptr || *suffix == 0;  // such a string never holds text
  }
  return suffixMatches(suffix, true, true);
}

}  // namespace ORVEX
