// ORVEX::PropertyValue: one property's value as the typed readers see it,
// from whichever store it came: a connect-property map (an EncodedString of
// any encoding) or the options of a communication URI (8-bit text).
//
// Rules this view keeps:
// * A value is absent or a run of characters. A map value that is null or
//   empty is absent (the maps read an empty value as no text); a URI option
//   is present whenever it exists, also when it is empty.
// * Characters are read in the value's own encoding: ASCII, UTF-8 and
//   CESU-8 byte by byte, UCS-2 and UCS-4 unit by unit in their byte order;
//   an 8-bit text up to its first zero byte. A UTF-8 or CESU-8 sequence
//   consists of bytes 80-FF and a wide character above U+007F is above 7F,
//   so neither ever equals an ASCII letter, digit, sign or blank: ASCII
//   words and digits are found exactly where they stand.
// * The view owns nothing: the value it looks at must outlive it. Nothing
//   allocates or raises.
#pragma once

#include <cstdint>
#include <cstring>

#include "basisclient/ascii_case.h"
#include "interfaces/orvex/impl/text/character_iterators.h"
#include "interfaces/orvex/impl/text/encoded_string.h"
#include "zqt/base/string.h"

namespace ORVEX {

// The blanks the C library skips before a number: space, tab, line feed,
// vertical tab, form feed, carriage return.
constexpr bool isCSpace(std::uint32_t c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }

// Whether the characters from `it` on begin with `word` (8-bit,
// zero-terminated), letters a-z and A-Z compared in any case; `it` is moved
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

// Calls `read` with an iterator over the characters of `value` (see the top
// for the walk) and gives its result.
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

class PropertyValue {
 public:
  // An absent value.
  PropertyValue() noexcept = default;

  // A map's value: absent when null or empty.
  static PropertyValue of(const EncodedString* value) noexcept {
    PropertyValue v;
    if (value != nullptr && !value->isEmpty()) v.encoded_ = value;
    return v;
  }
  // An 8-bit text up to its zero byte: absent when null.
  static PropertyValue of(const char* text) noexcept {
    PropertyValue v;
    v.text_ = text;
    return v;
  }
  // A URI option's text: absent when null.
  static PropertyValue of(const zqtc::string* text) noexcept {
    return of(text == nullptr ? nullptr : text->c_str());
  }

  bool isPresent() const noexcept { return encoded_ != nullptr || text_ != nullptr; }

  // Calls `read` with an iterator over the characters (an absent value
  // reads as no characters) and gives its result.
  template <class Read>
  auto withCharacters(Read&& read) const {
    if (encoded_ != nullptr) return ORVEX::withCharacters(*encoded_, read);
    const char* text = text_ == nullptr ? "" : text_;
    return read(support::ASCIIIterator(text, std::strlen(text)));
  }

  // Whether the characters are `word` (8-bit, zero-terminated), letters in
  // any case; an absent value has no characters.
  bool equals(const char* word) const noexcept {
    return withCharacters([word](auto it) { return matchWord(it, word) && it.atEnd(); });
  }

 private:
  const EncodedString* encoded_ = nullptr;  // not owned
  const char* text_ = nullptr;              // not owned
};

}  // namespace ORVEX
