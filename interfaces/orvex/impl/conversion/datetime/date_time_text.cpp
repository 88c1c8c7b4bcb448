#include "interfaces/orvex/impl/conversion/datetime/date_time_text.h"

namespace ORVEX::Conversion {
namespace {

// `v` with at least `digits` digits, zero-padded.
char* putNumber(char* p, std::uint64_t v, int digits) noexcept {
  char reversed[20];
  int n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  for (int i = n; i < digits; ++i) *p++ = '0';
  while (n > 0) *p++ = reversed[--n];
  return p;
}

// Two digits of 0-99 without a division loop.
char* putTwo(char* p, std::uint32_t v) noexcept {
  if (v > 99) return putNumber(p, v, 2);
  p[0] = static_cast<char>('0' + v / 10);
  p[1] = static_cast<char>('0' + v % 10);
  return p + 2;
}

char* putYear(char* p, std::int64_t year) noexcept {
  if (year >= 0 && year <= 9999) {
    const auto y = static_cast<std::uint32_t>(year);
    p = putTwo(p, y / 100);
    return putTwo(p, y % 100);
  }
  if (year < 0) {
    *p++ = '-';
    return putNumber(p, static_cast<std::uint64_t>(-(year + 1)) + 1, 4);
  }
  return putNumber(p, static_cast<std::uint64_t>(year), 4);
}

char* putDate(char* p, const DateTimeFields& f, const char* separator) noexcept {
  p = putYear(p, f.year);
  if (*separator != 0) *p++ = *separator;
  p = putTwo(p, f.month);
  if (*separator != 0) *p++ = *separator;
  return putTwo(p, f.day);
}

char* putTime(char* p, const DateTimeFields& f, const char* separator) noexcept {
  p = putTwo(p, f.hour);
  if (*separator != 0) *p++ = *separator;
  p = putTwo(p, f.minute);
  if (*separator != 0) *p++ = *separator;
  return putTwo(p, f.second);
}

char* putFraction(char* p, std::uint32_t nanoseconds) noexcept {
  if (nanoseconds > 999999999) return putNumber(p, nanoseconds, 9);
  for (int i = 8; i >= 0; --i) {
    p[i] = static_cast<char>('0' + nanoseconds % 10);
    nanoseconds /= 10;
  }
  return p + 9;
}

std::size_t count(const char* begin, const char* end) noexcept {
  return static_cast<std::size_t>(end - begin);
}

}  // namespace

std::size_t writeDateText(char* out, const DateTimeFields& f, bool compact) noexcept {
  return count(out, putDate(out, f, compact ? "" : "-"));
}

std::size_t writeTimeText(char* out, const DateTimeFields& f, bool compact) noexcept {
  return count(out, putTime(out, f, compact ? "" : ":"));
}

std::size_t writeTimestampText(char* out, const DateTimeFields& f, bool withFraction,
                               bool iso) noexcept {
  char* p = putDate(out, f, "-");
  *p++ = iso ? 'T' : ' ';
  p = putTime(p, f, ":");
  if (withFraction) {
    *p++ = '.';
    p = putFraction(p, f.fraction);
  }
  return count(out, p);
}

std::size_t writeCompactTimestampText(char* out, const DateTimeFields& f,
                                      std::int64_t characters) noexcept {
  if (characters == 6) return writeTimeText(out, f, true);
  if (characters == 8) return writeDateText(out, f, true);
  char* p = putDate(out, f, "");
  p = putTime(p, f, "");
  if (characters != 14) p = putFraction(p, f.fraction);
  return count(out, p);
}

}  // namespace ORVEX::Conversion
