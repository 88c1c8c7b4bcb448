#include "interfaces/orvex/impl/logon_settings/property_numbers.h"

#include "interfaces/orvex/impl/properties/connect_properties.h"

namespace ORVEX {
namespace PropertyNumbers {
namespace {

constexpr bool isCSpace(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The value of the digit `c` in any base up to 36, or 36 for no digit.
constexpr int digitValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 36;
}

// The magnitude of the digits from `p` on in `base`, capped at `cap`
// (overflow then set); `anyDigit` tells whether one was read.
std::uint64_t magnitude(const char* p, int base, std::uint64_t cap, bool& overflow,
                        bool& anyDigit) noexcept {
  std::uint64_t number = 0;
  overflow = false;
  anyDigit = false;
  for (int d; (d = digitValue(*p)) < base; ++p) {
    anyDigit = true;
    number = number * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    if (number > cap) {
      overflow = true;
      number = cap;  // keeps the product in range while the digits run on
    }
  }
  return number;
}

// Skips white space and reads the sign.
const char* signOf(const char* p, bool& negative) noexcept {
  while (isCSpace(*p)) ++p;
  negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  return p;
}

std::int32_t signedOf(const char* text, bool& anyDigit) noexcept {
  anyDigit = false;
  if (text == nullptr) return 0;
  bool negative = false;
  const char* p = signOf(text, negative);
  bool overflow = false;
  const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
  const std::uint64_t n = magnitude(p, 10, limit, overflow, anyDigit);
  return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(n))
                  : static_cast<std::int32_t>(n);
}

}  // namespace

std::uint32_t toUnsignedLong(const char* text, int base) noexcept {
  if (text == nullptr || base < 0 || base == 1 || base > 36) return 0;
  bool negative = false;
  const char* p = signOf(text, negative);
  const bool hexPrefix = p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digitValue(p[2]) < 16;
  if ((base == 0 || base == 16) && hexPrefix) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    base = p[0] == '0' ? 8 : 10;
  }
  bool overflow = false;
  bool anyDigit = false;
  const std::uint64_t n = magnitude(p, base, UINT32_MAX, overflow, anyDigit);
  if (overflow) return UINT32_MAX;
  const auto value = static_cast<std::uint32_t>(n);
  return negative ? static_cast<std::uint32_t>(0u - value) : value;
}

std::int32_t toInt(const char* text) noexcept {
  bool anyDigit = false;
  return signedOf(text, anyDigit);
}

std::int32_t toLong(const char* text, bool& anyDigit) noexcept { return signedOf(text, anyDigit); }

bool readStreamInt(const char*& at, std::int32_t& out) noexcept {
  const char* p = at;
  bool negative = false;
  p = signOf(p, negative);
  bool overflow = false;
  bool anyDigit = false;
  const std::uint64_t n =
      magnitude(p, 10, negative ? 2147483648u : 2147483647u, overflow, anyDigit);
  while (digitValue(*p) < 10) ++p;
  at = p;
  if (!anyDigit || overflow) return false;
  out = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(n))
                 : static_cast<std::int32_t>(n);
  return true;
}

}  // namespace PropertyNumbers

zqtc::string asciiValue(const ConnectProperties& properties, const char* name, bool& present) {
  zqtc::string text(properties.allocator());
  const EncodedString* value = properties.findValue(name, false);
  present = value != nullptr && !value->isEmpty();
  if (present) value->appendTo(text, ORVEX_StringEncodingType::Ascii);
  return text;
}

}  // namespace ORVEX
