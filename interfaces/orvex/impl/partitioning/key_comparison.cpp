#include "interfaces/orvex/impl/partitioning/key_comparison.h"

#include <algorithm>
#include <cstring>

#include "interfaces/orvex/impl/datetime/timestamp_literal.h"
#include "interfaces/orvex/impl/decimal/fixed16.h"

namespace ORVEX {

namespace {

// <0, 0, >0 in the letter's order.
int compareKeys(const zqtc::string& a, const zqtc::string& b, std::uint8_t letter) noexcept {
  const std::size_t na = a.size();
  const std::size_t nb = b.size();
  if (isNumericKeyLetter(letter)) {
    if (na != nb) return na < nb ? -1 : 1;
    return na == 0 ? 0 : std::memcmp(a.data(), b.data(), na);
  }
  const std::size_t common = std::min(na, nb);
  const int c = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
  if (c != 0) return c;
  return na == nb ? 0 : (na < nb ? -1 : 1);
}

std::int32_t wrappingAdd(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

Fixed16::int128 decimalValue(const zqtc::string& text, std::int32_t scale) noexcept {
  Fixed16 v{0, 0};
  if (Fixed16::fromAsciiString(v, text.data(), text.data() + text.size(), scale, '.') !=
      ORVEX_OK) {
    return 0;
  }
  return v.toInt128();
}

}  // namespace

bool isNumericKeyLetter(std::uint8_t letter) noexcept {
  switch (letter) {
    case 'B':
    case 'F':
    case 'I':
    case 'L':
    case 'M':
    case 'd':
      return true;
    default:
      return false;
  }
}

bool isDateKeyLetter(std::uint8_t letter) noexcept {
  return letter == '@' || letter == 'D' || letter == 's';
}

bool keyLess(const zqtc::string& a, const zqtc::string& b, std::uint8_t letter) noexcept {
  return compareKeys(a, b, letter) < 0;
}
bool keyLessEqual(const zqtc::string& a, const zqtc::string& b, std::uint8_t letter) noexcept {
  return compareKeys(a, b, letter) <= 0;
}
bool keyGreaterEqual(const zqtc::string& a, const zqtc::string& b, std::uint8_t letter) noexcept {
  return compareKeys(a, b, letter) >= 0;
}
bool keyGreater(const zqtc::string& a, const zqtc::string& b, std::uint8_t letter) noexcept {
  return compareKeys(a, b, letter) > 0;
}

std::int32_t keyTextValue(const zqtc::string& text) noexcept {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  std::int64_t value = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > std::int64_t{INT32_MAX} + 1) value = std::int64_t{INT32_MAX} + 1;
  }
  if (negative) value = -value;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

void nextDateKey(std::int32_t& date) noexcept {
  const std::int32_t day = date % 100;
  if (day <= 27) {
    ++date;
    return;
  }
  const std::int32_t month = (date / 100) % 100;
  switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
      if (day < 31) {
        ++date;
      } else {
        date += month == 12 ? 8870 : 70;
      }
      return;
    case 4:
    case 6:
    case 9:
    case 11:
      date += day < 30 ? 1 : 71;
      return;
    case 2: {
      const std::int32_t february = daysInFebruary(date / 10000);
      date += day < february ? 1 : 101 - february;
      return;
    }
    default:
      return;
  }
}

bool keySuccessor(const zqtc::string& text, std::uint8_t letter, std::int32_t step,
                  std::int32_t& result) noexcept {
  const std::int32_t value = keyTextValue(text);
  if (letter == 'I') {
    result = wrappingAdd(value, 1);
    return true;
  }
  if (!isDateKeyLetter(letter)) return false;
  result = value;
  switch (step) {
    case 0:
      nextDateKey(result);
      break;
    case 1:
      result = wrappingAdd(value, 1);
      break;
    case 2:
      result = wrappingAdd(value, value % 100 >= 12 ? 89 : 1);
      break;
    default:
      break;
  }
  return true;
}

bool keyExceedsSuccessor(const zqtc::string& bound, const zqtc::string& key, std::uint8_t letter,
                         std::int32_t step) noexcept {
  if (letter == 'B') return decimalValue(bound, step) > decimalValue(key, step) + 1;
  std::int32_t successor = 0;
  if (keySuccessor(key, letter, step, successor)) return keyTextValue(bound) > successor;
  return keyGreater(bound, key, letter);
}

bool keyRangeContains(bool twoBounds, bool rest, const zqtc::string& lower,
                      const zqtc::string& upper, const zqtc::string& key,
                      std::uint8_t letter) noexcept {
  if (!twoBounds) {
    return lower.size() == key.size() &&
           (key.size() == 0 || std::memcmp(lower.data(), key.data(), key.size()) == 0);
  }
  if (rest) return true;
  return keyLessEqual(lower, key, letter) && keyLess(key, upper, letter);
}

}  // namespace ORVEX
