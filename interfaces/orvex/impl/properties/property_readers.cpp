// The typed readers: the number rules of the C library and of a formatted
// stream over a value's characters, the words of booleans and scopes.
#include "interfaces/orvex/impl/properties/property_readers.h"

#include "interfaces/orvex/impl/properties/connect_properties.h"

namespace ORVEX {

PropertyValue valueIn(const ConnectProperties& properties, ConnectProperty id) noexcept {
  return PropertyValue::of(properties.findValue(ConnectPropertyTable::nameOf(id), false));
}

namespace PropertyReaders {
namespace {

constexpr std::uint64_t kInt32Max = 2147483647u;
constexpr std::uint64_t kInt64Max = 9223372036854775807u;

// The value of the character `c` as a digit of any base up to 36, or 36
// for no digit.
constexpr std::uint32_t digitValue(std::uint32_t c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 36;
}

// Skips the blanks and takes a sign; true for "-".
template <class It>
bool takeSign(It& it) noexcept {
  while (!it.atEnd() && isCSpace(it.current())) it.advance();
  const bool negative = !it.atEnd() && it.current() == '-';
  if (!it.atEnd() && (it.current() == '+' || it.current() == '-')) it.advance();
  return negative;
}

// A run of digits of `base` from `it` on, the magnitude capped at `cap`.
struct Digits {
  std::uint64_t magnitude = 0;
  bool any = false;       // at least one digit
  bool overflow = false;  // the digits went above the cap
};

template <class It>
Digits takeDigits(It& it, std::uint32_t base, std::uint64_t cap) noexcept {
  Digits d;
  for (std::uint32_t digit; !it.atEnd() && (digit = digitValue(it.current())) < base;
       it.advance()) {
    d.any = true;
    if (d.overflow) continue;
    // The product is checked before it is formed: no step can wrap.
    if (d.magnitude > (cap - digit) / base) {
      d.overflow = true;
      d.magnitude = cap;
    } else {
      d.magnitude = d.magnitude * base + digit;
    }
  }
  return d;
}

// strtoul with a 32-bit unsigned long; `base` 10, or 0 for the base of the
// prefix ("0x" or "0X" before a hexadecimal digit 16, "0" 8, else 10).
template <class It>
std::uint32_t cUnsigned(It it, std::uint32_t base) noexcept {
  const bool negative = takeSign(it);
  if (base == 0) {
    base = 10;
    if (!it.atEnd() && it.current() == '0') {
      It next = it;
      next.advance();
      It after = next;
      after.advance();
      const bool x = !next.atEnd() && (next.current() == 'x' || next.current() == 'X');
      if (x && !after.atEnd() && digitValue(after.current()) < 16) {
        it = after;
        base = 16;
      } else {
        base = 8;
      }
    }
  }
  const Digits d = takeDigits(it, base, UINT32_MAX);
  if (d.overflow) return UINT32_MAX;
  const auto value = static_cast<std::uint32_t>(d.magnitude);
  return negative ? static_cast<std::uint32_t>(0u - value) : value;
}

// A signed decimal conversion in the range [-(limit + 1), limit], clamped to
// it (atoi, strtol and strtoll where `limit` is the type's largest value).
template <class It>
std::int64_t cSigned(It it, std::uint64_t limit) noexcept {
  const bool negative = takeSign(it);
  const Digits d = takeDigits(it, 10, negative ? limit + 1 : limit);
  return negative ? static_cast<std::int64_t>(0u - d.magnitude)
                  : static_cast<std::int64_t>(d.magnitude);
}

// The 64-bit stream extraction of the URI options: from `absent` on, a
// negative number giving `absent`, one above 4294967295 4294967295.
template <class It>
std::uint32_t streamUnsigned(It it, std::uint32_t absent) noexcept {
  const bool negative = takeSign(it);
  const Digits d = takeDigits(it, 10, negative ? kInt64Max + 1 : kInt64Max);
  if (!d.any || (negative && d.magnitude != 0)) return absent;
  return d.magnitude > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(d.magnitude);
}

// One int by a stream extraction; false without a digit or out of range.
template <class It>
bool streamInt(It& it, std::int32_t& out) noexcept {
  const bool negative = takeSign(it);
  const Digits d = takeDigits(it, 10, negative ? kInt32Max + 1 : kInt32Max);
  if (!d.any || d.overflow) return false;
  out = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(d.magnitude))
                 : static_cast<std::int32_t>(d.magnitude);
  return true;
}

template <std::size_t N>
bool isOneOf(const PropertyValue& value, const char* const (&words)[N]) noexcept {
  for (const char* word : words) {
    if (value.equals(word)) return true;
  }
  return false;
}

}  // namespace

std::uint32_t unsignedByRule(NumberRule rule, const PropertyValue& value,
                             std::uint32_t absent) noexcept {
  if (!value.isPresent()) return absent;
  return value.withCharacters([rule, absent](auto it) -> std::uint32_t {
    switch (rule) {
      case NumberRule::AnyBase:
        return cUnsigned(it, 0);
      case NumberRule::Stream:
        return streamUnsigned(it, absent);
      default:
        return cUnsigned(it, 10);
    }
  });
}

std::int64_t signedByRule(NumberRule rule, const PropertyValue& value,
                          std::int64_t absent) noexcept {
  if (!value.isPresent()) return absent;
  return value.withCharacters([rule, absent](auto it) -> std::int64_t {
    switch (rule) {
      case NumberRule::Wide:
        return cSigned(it, kInt64Max);
      case NumberRule::StreamInt: {
        std::int32_t n = 0;
        return streamInt(it, n) ? n : absent;
      }
      default:
        return cSigned(it, kInt32Max);
    }
  });
}

std::uint32_t unsignedOf(ConnectProperty id, const PropertyValue& value,
                         std::uint32_t absent) noexcept {
  return unsignedByRule(ConnectPropertyTable::row(id).rule, value, absent);
}

std::int64_t signedOf(ConnectProperty id, const PropertyValue& value,
                      std::int64_t absent) noexcept {
  return signedByRule(ConnectPropertyTable::row(id).rule, value, absent);
}

bool booleanOf(const PropertyValue& value, bool absent) noexcept {
  if (!value.isPresent()) return absent;
  return isOneOf(value, TRUE_WORDS);
}

bool isSwitchedOff(const PropertyValue& value) noexcept {
  return value.isPresent() && isOneOf(value, OFF_WORDS);
}

std::int32_t scopeOf(const PropertyValue& value) noexcept {
  if (!value.isPresent()) return 0;
  if (value.equals("statement") || value.equals("statement_only")) return 2;
  if (value.equals("connection")) return 1;
  if (value.equals("all")) return 3;
  return 0;
}

PortReading portOf(ConnectProperty id, const PropertyValue& value) noexcept {
  const char* absent = ConnectPropertyTable::row(id).absent;
  const PropertyValue read =
      value.isPresent() ? value : PropertyValue::of(absent != nullptr ? absent : "");
  return read.withCharacters([](auto it) -> PortReading {
    const bool negative = takeSign(it);
    const Digits d = takeDigits(it, 10, 65536);
    if (negative || d.magnitude < 1 || d.magnitude > 65535) return {false, 0};
    return {true, static_cast<std::uint16_t>(d.magnitude)};
  });
}

std::uint32_t absentUnsigned(ConnectProperty id) noexcept {
  const char* absent = ConnectPropertyTable::row(id).absent;
  return absent == nullptr ? 0 : unsignedOf(id, PropertyValue::of(absent), 0);
}

std::int64_t absentSigned(ConnectProperty id) noexcept {
  const char* absent = ConnectPropertyTable::row(id).absent;
  return absent == nullptr ? 0 : signedOf(id, PropertyValue::of(absent), 0);
}

bool absentBoolean(ConnectProperty id) noexcept {
  const char* absent = ConnectPropertyTable::row(id).absent;
  return absent != nullptr && booleanOf(PropertyValue::of(absent), false);
}

zqtc::string readText(const ConnectProperties& properties, ConnectProperty id, bool& present) {
  zqtc::string text(properties.allocator());
  const EncodedString* value = properties.findValue(ConnectPropertyTable::nameOf(id), false);
  present = value != nullptr && !value->isEmpty();
  if (present) {
    value->appendTo(text, ORVEX_StringEncodingType::Ascii);
  } else if (const char* absent = ConnectPropertyTable::row(id).absent) {
    text = absent;
  }
  return text;
}

bool readStreamInt(const char*& at, std::int32_t& out) noexcept {
  support::ASCIIIterator it(at, std::strlen(at));
  const bool read = streamInt(it, out);
  at = reinterpret_cast<const char*>(it.position());
  return read;
}

}  // namespace PropertyReaders
}  // namespace ORVEX
