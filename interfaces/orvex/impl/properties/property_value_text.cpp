// Property values read character by character in their own encoding.
#include "interfaces/orvex/impl/properties/property_value_text.h"

#include "basisclient/ascii_case.h"
#include "interfaces/orvex/impl/text/character_iterators.h"

namespace ORVEX::PropertyValueText {
namespace {

// Calls `read` with an iterator over the value's characters. The 8-bit
// encodings are walked byte by byte: a UTF-8 or CESU-8 sequence consists of
// bytes 80-FF, which equal no ASCII character, so ASCII words and digits
// are found exactly where they stand.
template <class Read>
auto withCharacters(const EncodedString& value, Read&& read) {
  const char* data = value.buffer();
  const auto bytes = static_cast<std::size_t>(value.byteLength());
  switch (value.encoding()) {
    case ORVEX_StringEncodingType::UCS2:
      return read(support::UCS2BEIterator(data, bytes));
    case ORVEX_StringEncodingType::UCS2_LE:
      return read(support::UCS2LEIterator(data, bytes));
    case ORVEX_StringEncodingType::UCS4:
      return read(support::UCS4BEIterator(data, bytes));
    case ORVEX_StringEncodingType::UCS4_LE:
      return read(support::UCS4LEIterator(data, bytes));
    default:
      return read(support::ASCIIIterator(data, bytes));
  }
}

constexpr bool isCSpace(std::uint32_t c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }

// Whether the characters from `it` on begin with `word`; `it` is moved
// past what matched.
template <class It>
bool matchWord(It& it, const char* word) noexcept {
  for (; *word != 0; ++word, it.advance()) {
    const std::uint32_t expected = static_cast<unsigned char>(*word);
    if (it.atEnd() || Basis::toUpperASCII(it.current()) != Basis::toUpperASCII(expected)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool equalsIgnoreCase(const EncodedString& value, const char* word) noexcept {
  return withCharacters(value, [word](auto it) { return matchWord(it, word) && it.atEnd(); });
}

bool isTrue(const EncodedString& value) noexcept {
  return equalsIgnoreCase(value, "1") || equalsIgnoreCase(value, "TRUE") ||
         equalsIgnoreCase(value, "YES");
}

bool isOff(const EncodedString& value) noexcept {
  return equalsIgnoreCase(value, "0") || equalsIgnoreCase(value, "OFF") ||
         equalsIgnoreCase(value, "NO") || equalsIgnoreCase(value, "FALSE");
}

bool isPrintableAscii(const EncodedString& value) noexcept {
  return withCharacters(value, [](auto it) {
    for (; !it.atEnd(); it.advance()) {
      if (it.current() < 0x20 || it.current() > 0x7E) return false;
    }
    return true;
  });
}

std::uint32_t toUInt32(const EncodedString& value) noexcept {
  return withCharacters(value, [](auto it) -> std::uint32_t {
    while (!it.atEnd() && isCSpace(it.current())) it.advance();
    bool negative = false;
    if (!it.atEnd() && (it.current() == '+' || it.current() == '-')) {
      negative = it.current() == '-';
      it.advance();
    }
    std::uint64_t number = 0;
    bool overflow = false;
    for (; !it.atEnd() && it.current() >= '0' && it.current() <= '9'; it.advance()) {
      number = number * 10 + (it.current() - '0');
      if (number > UINT32_MAX) {
        overflow = true;
        number = UINT32_MAX;  // keeps the product in range while the digits run on
      }
    }
    if (overflow) return UINT32_MAX;
    const auto result = static_cast<std::uint32_t>(number);
    return negative ? static_cast<std::uint32_t>(0u - result) : result;
  });
}

bool containsIgnoreCase(const EncodedString& value, const char* marker) noexcept {
  return withCharacters(value, [marker](auto it) {
    for (; !it.atEnd(); it.advance()) {
      auto from = it;
      if (matchWord(from, marker)) return true;
    }
    return false;
  });
}

}  // namespace ORVEX::PropertyValueText
