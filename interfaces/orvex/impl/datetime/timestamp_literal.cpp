// The timestamp literal parsers, one template over the code unit, and the
// date and time validity checks.
#include "interfaces/orvex/impl/datetime/timestamp_literal.h"

#include <cstddef>

namespace ORVEX {
namespace {

// A position in the text and its end, reading code units of one kind.
template <LiteralCodeUnit Unit>
class Text {
 public:
  static constexpr std::size_t SIZE = Unit == LiteralCodeUnit::Byte ? 1 : 2;

  Text(const std::uint8_t* p, const std::uint8_t* end) noexcept : p_(p), end_(end) {}

  bool atEnd() const noexcept { return static_cast<std::size_t>(end_ - p_) < SIZE; }
  // The unit at the position; at the end a value that matches nothing.
  std::uint32_t peek() const noexcept {
    if (atEnd()) return NOTHING;
    if constexpr (Unit == LiteralCodeUnit::Byte) return p_[0];
    if constexpr (Unit == LiteralCodeUnit::UCS2LE) return p_[0] | (std::uint32_t{p_[1]} << 8);
    return p_[1] | (std::uint32_t{p_[0]} << 8);
  }
  void next() noexcept {
    if (!atEnd()) p_ += SIZE;
  }
  bool is(char c) const noexcept { return peek() == static_cast<std::uint32_t>(c); }
  bool isDigit() const noexcept {
    const std::uint32_t c = peek();
    return c >= '0' && c <= '9';
  }
  std::uint32_t digit() const noexcept { return peek() - '0'; }
  bool isBlank() const noexcept {
    const std::uint32_t c = peek();
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
  }
  bool isSeparator() const noexcept { return is('-') || is('/') || is('.'); }
  void skipBlanks() noexcept {
    while (isBlank()) next();
  }
  const std::uint8_t* position() const noexcept { return p_; }
  const std::uint8_t* end() const noexcept { return end_; }

 private:
  static constexpr std::uint32_t NOTHING = 0x110000;
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

void setDefaults(OdbcTimestamp& value) noexcept { value = OdbcTimestamp{0, 1, 1, 0, 0, 0, 0}; }

// Up to `most` digits into `number`; returns how many were read.
template <LiteralCodeUnit U>
int readDigits(Text<U>& t, int most, std::uint32_t& number) noexcept {
  number = 0;
  int n = 0;
  for (; n < most && t.isDigit(); ++n) {
    number = number * 10 + t.digit();
    t.next();
  }
  return n;
}

// The digits of a fraction: the first nine as nanoseconds, the rest
// skipped; returns the count of digits read.
template <LiteralCodeUnit U>
int readFraction(Text<U>& t, std::uint32_t& nanoseconds, bool& skippedZero) noexcept {
  std::uint32_t number = 0;
  int n = readDigits(t, 9, number);
  for (int i = n; i < 9; ++i) number *= 10;
  nanoseconds = number;
  skippedZero = true;
  while (t.isDigit()) {
    skippedZero = skippedZero && t.is('0');
    t.next();
    ++n;
  }
  return n;
}

template <LiteralCodeUnit U>
bool readTwo(Text<U>& t, std::uint16_t& number) noexcept {
  std::uint32_t n = 0;
  const int count = readDigits(t, 2, n);
  number = static_cast<std::uint16_t>(n);
  return count == 2;
}

template <LiteralCodeUnit U>
bool zoneSuffix(Text<U>& t) noexcept {
  bool zulu = false;
  int groups = 0;
  std::uint16_t hours = 99;
  std::uint16_t minutes = 0;
  for (bool first = true; !t.atEnd() && !t.isBlank(); first = false) {
    if (t.is('+') || t.is('-') || t.is('Z')) {
      if (!first) return false;
      zulu = t.is('Z');
      t.next();
    } else if (t.is(':')) {
      if (zulu || groups != 1) return false;
      t.next();
      if (!t.isDigit()) return false;
    } else if (zulu) {
      return false;
    } else if (t.isDigit()) {
      if (groups == 2) return false;
      std::uint16_t n = 0;
      if (!readTwo(t, n)) return false;
      (groups == 0 ? hours : minutes) = n;
      ++groups;
    } else {
      return false;
    }
  }
  return zulu || (hours < 24 && minutes < 60) || (hours == 24 && minutes == 0);
}

// The end of a quoted or escape literal: blanks, the quote, in the escape
// form blanks and the brace, then only blanks.
template <LiteralCodeUnit U>
bool closing(Text<U>& t, bool escape) noexcept {
  t.skipBlanks();
  if (!t.is('\'')) return false;
  t.next();
  if (escape) {
    if (t.atEnd()) return false;
    t.skipBlanks();
    if (!t.is('}')) return false;
    t.next();
  }
  t.skipBlanks();
  return t.atEnd();
}

template <LiteralCodeUnit U>
bool quotedLiteral(OdbcTimestamp& value, Text<U> t, LiteralFlags& flags) noexcept {
  setDefaults(value);
  flags = LiteralFlags{};
  t.skipBlanks();
  if (t.atEnd()) return false;
  const bool escape = t.is('{');
  if (escape) {
    t.next();
    if (!t.is('t')) return false;
    t.next();
    if (!t.is('s')) return false;
    t.next();
    t.skipBlanks();
  }
  if (!t.is('\'')) return false;
  t.next();
  t.skipBlanks();
  if (t.atEnd()) return false;

  std::uint32_t n = 0;
  bool zeroDigits = t.is('0');
  if (readDigits(t, 4, n) != 4) return false;
  value.year = static_cast<std::int16_t>(n);
  if (!t.isSeparator()) return false;
  t.next();
  if (!t.is('0') && !t.is('1')) return false;
  if (readDigits(t, 2, n) != 2) return false;
  value.month = static_cast<std::uint16_t>(n);
  if (!t.isSeparator()) return false;
  t.next();
  if (!readTwo(t, value.day)) return false;
  if (t.isBlank()) {
    t.next();
    flags.dateOnly = false;
    if (!readTwo(t, value.hour) || !t.is(':')) return false;
    t.next();
    if (!readTwo(t, value.minute) || !t.is(':')) return false;
    t.next();
    if (!readTwo(t, value.second)) return false;
    if (t.is('.')) {
      t.next();
      zeroDigits = false;
      bool skippedZero = true;
      readFraction(t, value.fraction, skippedZero);
    }
  }
  if (!closing(t, escape)) return false;
  flags.allZero = zeroDigits && value.year == 0 && value.month == 0 && value.day == 0 &&
                  value.hour == 0 && value.minute == 0 && value.second == 0;
  return DateTimeLiteral::isValid(value);
}

// A literal whose form is broken: its flags say nothing.
bool syntaxError(LiteralFlags& flags) noexcept {
  flags.allZero = false;
  return false;
}

// The bare form, from the time separator on: hour, minute, second,
// fraction, zone and trailing blanks. False on a mismatch.
template <LiteralCodeUnit U>
bool timePart(OdbcTimestamp& value, Text<U>& t, LiteralFlags& flags) noexcept {
  if (t.is('T')) {
    t.next();
    if (t.atEnd()) return false;
  } else if (t.isBlank()) {
    t.next();
    if (t.atEnd()) return true;
  }
  std::uint32_t n = 0;
  flags.dateOnly = false;
  if (readDigits(t, 2, n) == 0) return false;
  value.hour = static_cast<std::uint16_t>(n);
  std::uint16_t* const fields[] = {&value.minute, &value.second};
  for (std::uint16_t* field : fields) {
    if (t.atEnd() || !t.is(':')) break;
    t.next();
    if (readDigits(t, 2, n) == 0) return false;
    *field = static_cast<std::uint16_t>(n);
  }
  if (t.is('.')) {
    t.next();
    bool skippedZero = true;
    if (readFraction(t, value.fraction, skippedZero) == 0) return false;
    flags.allZero = flags.allZero && skippedZero;
  }
  flags.allZero = flags.allZero && value.hour == 0 && value.minute == 0 && value.second == 0 &&
                  value.fraction == 0;
  if (t.is('Z') || t.is('+') || t.is('-')) {
    flags.allZero = false;
    if (!zoneSuffix(t)) return false;
  }
  t.skipBlanks();
  return t.atEnd();
}

template <LiteralCodeUnit U>
bool bareLiteral(OdbcTimestamp& value, const std::uint8_t* begin, const std::uint8_t* end,
                 LiteralFlags& flags) noexcept {
  setDefaults(value);
  flags = LiteralFlags{};
  Text<U> t(begin, end);
  t.skipBlanks();
  if (t.atEnd()) return false;
  if (t.is('\'') || t.is('{')) return quotedLiteral(value, Text<U>(begin, end), flags);
  if (!t.isDigit()) return false;

  std::uint32_t n = 0;
  flags.allZero = t.is('0');
  readDigits(t, 4, n);
  if (t.isDigit()) return syntaxError(flags);
  value.year = static_cast<std::int16_t>(n);
  flags.allZero = flags.allZero && n == 0;
  bool complete = t.atEnd();
  if (!complete && t.isSeparator()) {
    t.next();
    if (readDigits(t, 2, n) == 0) return syntaxError(flags);
    value.month = static_cast<std::uint16_t>(n);
    flags.allZero = flags.allZero && n == 0;
    complete = t.atEnd();
    if (!complete && t.isSeparator()) {
      t.next();
      if (readDigits(t, 2, n) == 0) return syntaxError(flags);
      value.day = static_cast<std::uint16_t>(n);
      flags.allZero = flags.allZero && n == 0;
      complete = t.atEnd();
    }
  }
  if (!complete && !timePart(value, t, flags)) return syntaxError(flags);
  return DateTimeLiteral::isValid(value);
}

const std::uint8_t* bytes(const void* p) noexcept { return static_cast<const std::uint8_t*>(p); }

}  // namespace

bool parseTimestampLiteral(OdbcTimestamp& value, const void* begin, const void* end,
                           LiteralCodeUnit unit, LiteralFlags& flags) noexcept {
  switch (unit) {
    case LiteralCodeUnit::Byte:
      return bareLiteral<LiteralCodeUnit::Byte>(value, bytes(begin), bytes(end), flags);
    case LiteralCodeUnit::UCS2LE:
      return bareLiteral<LiteralCodeUnit::UCS2LE>(value, bytes(begin), bytes(end), flags);
    case LiteralCodeUnit::UCS2BE:
      return bareLiteral<LiteralCodeUnit::UCS2BE>(value, bytes(begin), bytes(end), flags);
  }
  return false;
}

bool parseTimestampLiteral(OdbcTimestamp& value, const void* begin, const void* end,
                           LiteralCodeUnit unit) noexcept {
  LiteralFlags flags;
  return parseTimestampLiteral(value, begin, end, unit, flags);
}

bool parseQuotedTimestampLiteral(OdbcTimestamp& value, const void* begin, const void* end,
                                 LiteralCodeUnit unit) noexcept {
  LiteralFlags flags;
  switch (unit) {
    case LiteralCodeUnit::Byte:
      return quotedLiteral(value, Text<LiteralCodeUnit::Byte>(bytes(begin), bytes(end)), flags);
    case LiteralCodeUnit::UCS2LE:
      return quotedLiteral(value, Text<LiteralCodeUnit::UCS2LE>(bytes(begin), bytes(end)), flags);
    case LiteralCodeUnit::UCS2BE:
      return quotedLiteral(value, Text<LiteralCodeUnit::UCS2BE>(bytes(begin), bytes(end)), flags);
  }
  return false;
}

namespace {

template <LiteralCodeUnit U>
bool zoneAt(const std::uint8_t*& cursor, const std::uint8_t* end) noexcept {
  Text<U> t(cursor, end);
  const bool ok = zoneSuffix(t);
  cursor = t.position();
  return ok;
}

template <LiteralCodeUnit U>
bool twoDigitsAt(const std::uint8_t*& cursor, const std::uint8_t* end,
                 std::uint16_t& number) noexcept {
  Text<U> t(cursor, end);
  const bool ok = readTwo(t, number);
  cursor = t.position();
  return ok;
}

}  // namespace

bool parseTimeZoneSuffix(const std::uint8_t*& cursor, const std::uint8_t* end,
                         LiteralCodeUnit unit) noexcept {
  switch (unit) {
    case LiteralCodeUnit::Byte:
      return zoneAt<LiteralCodeUnit::Byte>(cursor, end);
    case LiteralCodeUnit::UCS2LE:
      return zoneAt<LiteralCodeUnit::UCS2LE>(cursor, end);
    case LiteralCodeUnit::UCS2BE:
      return zoneAt<LiteralCodeUnit::UCS2BE>(cursor, end);
  }
  return false;
}

bool readTwoDigits(const std::uint8_t*& cursor, const std::uint8_t* end, std::uint16_t& number,
                   LiteralCodeUnit unit) noexcept {
  switch (unit) {
    case LiteralCodeUnit::Byte:
      return twoDigitsAt<LiteralCodeUnit::Byte>(cursor, end, number);
    case LiteralCodeUnit::UCS2LE:
      return twoDigitsAt<LiteralCodeUnit::UCS2LE>(cursor, end, number);
    case LiteralCodeUnit::UCS2BE:
      return twoDigitsAt<LiteralCodeUnit::UCS2BE>(cursor, end, number);
  }
  return false;
}

int daysInFebruary(int year) noexcept {
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return leap ? 29 : 28;
}

bool isKeyBlank(std::uint32_t character) noexcept {
  return character == ' ' || character == '\t' || character == '\r' || character == '\n';
}

bool DateTimeLiteral::isValid(const OdbcTimestamp& value) noexcept {
  static constexpr int DAYS[12] = {31, 0, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (value.year < 0 || value.month < 1 || value.month > 12 || value.day < 1) return false;
  const int last = value.month == 2 ? daysInFebruary(value.year) : DAYS[value.month - 1];
  if (value.day > last) return false;
  const bool leapSecond = value.hour == 23 && value.minute == 59 && value.second == 60;
  return leapSecond || (value.hour < 24 && value.minute < 60 && value.second < 60);
}

bool TimeLiteral::isValid(const OdbcTime& value) noexcept {
  if (value.hour == 23 && value.minute == 59 && value.second == 60) return true;
  if (value.hour == 24 && value.minute == 0 && value.second == 0) return true;
  return value.hour < 24 && value.minute < 60 && value.second < 60;
}

}  // namespace ORVEX
