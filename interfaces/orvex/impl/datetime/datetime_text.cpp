// The date and time text parsers: blanks, the compact digit forms, the
// time literal, and the timestamp literal of timestamp_literal.cpp.
#include "interfaces/orvex/impl/datetime/datetime_text.h"

#include "interfaces/orvex/impl/datetime/calendar.h"
#include "interfaces/orvex/impl/datetime/timestamp_literal.h"

namespace ORVEX::DateTime {
namespace {

bool isBlank(std::uint8_t c) noexcept { return c == ' ' || (c >= 0x09 && c <= 0x0D); }
bool isDigit(std::uint8_t c) noexcept { return c >= '0' && c <= '9'; }

// The text without its leading and trailing blanks.
struct Trimmed {
  const std::uint8_t* begin;
  const std::uint8_t* end;
  bool empty() const noexcept { return begin == end; }
  std::size_t size() const noexcept { return static_cast<std::size_t>(end - begin); }
};

Trimmed trim(const std::uint8_t* text, std::size_t length) noexcept {
  Trimmed t{text, text + length};
  if (length == 0) return Trimmed{text, text};
  while (t.begin != t.end && isBlank(*t.begin)) ++t.begin;
  while (t.end != t.begin && isBlank(t.end[-1])) --t.end;
  return t;
}

bool isDigitString(const Trimmed& t) noexcept {
  if (t.empty()) return false;
  for (const std::uint8_t* p = t.begin; p != t.end; ++p) {
    if (!isDigit(*p)) return false;
  }
  return true;
}

// The decimal number of `count` digits at `p`.
std::uint32_t number(const std::uint8_t* p, std::size_t count) noexcept {
  std::uint32_t n = 0;
  for (std::size_t i = 0; i < count; ++i) n = n * 10 + (p[i] - '0');
  return n;
}

bool allZeroDigits(const std::uint8_t* p, std::size_t count) noexcept {
  for (std::size_t i = 0; i < count; ++i) {
    if (p[i] != '0') return false;
  }
  return true;
}

std::uint16_t field(const std::uint8_t* p, std::size_t at, std::size_t count) noexcept {
  return static_cast<std::uint16_t>(number(p + at, count));
}

bool digitsTime(const Trimmed& t, OdbcTime& v) noexcept {
  const std::uint8_t* p = t.begin;
  switch (t.size()) {
    case 1:
    case 2:
      v = {field(p, 0, t.size()), 0, 0};
      return true;
    case 4:
      v = {field(p, 0, 2), field(p, 2, 2), 0};
      return true;
    case 6:
      v = {field(p, 0, 2), field(p, 2, 2), field(p, 4, 2)};
      return true;
    case 14:
      v = {field(p, 8, 2), field(p, 10, 2), field(p, 12, 2)};
      return true;
    default:
      return false;
  }
}

// The date digits of a compact date or timestamp (1-4, 6, 8 or more):
// month and day default to 1 unless the digits are all 0.
void digitsDate(const std::uint8_t* p, std::size_t dateDigits, bool zero, OdbcTimestamp& v) {
  const std::uint16_t first = zero ? 0 : 1;
  if (dateDigits <= 4) {
    v.year = static_cast<std::int16_t>(number(p, dateDigits));
    v.month = first;
    v.day = first;
    return;
  }
  v.year = static_cast<std::int16_t>(number(p, 4));
  v.month = field(p, 4, 2);
  v.day = dateDigits == 6 ? first : field(p, 6, 2);
}

// The compact forms of dates (`timestamp` false) and timestamps.
bool digitsTimestamp(const Trimmed& t, bool timestamp, OdbcTimestamp& v, bool& empty) noexcept {
  const std::uint8_t* p = t.begin;
  const std::size_t n = t.size();
  v = OdbcTimestamp{0, 0, 0, 0, 0, 0, 0};
  std::size_t dateDigits = 0;
  if (n <= 4 || n == 6 || n == 8) {
    dateDigits = n;
  } else if (n == 14 || (timestamp && (n == 10 || n == 12 || n == 20))) {
    dateDigits = 8;
  } else {
    return false;
  }
  const bool zero = allZeroDigits(p, timestamp ? n : dateDigits);
  digitsDate(p, dateDigits, zero, v);
  if (timestamp && n >= 10) {
    v.hour = field(p, 8, 2);
    if (n >= 12) v.minute = field(p, 10, 2);
    if (n >= 14) v.second = field(p, 12, 2);
    if (n == 20) v.fraction = number(p + 14, 6) * 1000;
  }
  empty = zero;
  return true;
}

// Reads one digit; false when there is none.
bool digit(const std::uint8_t*& p, const std::uint8_t* end, std::uint16_t& n) noexcept {
  if (p == end || !isDigit(*p)) return false;
  n = static_cast<std::uint16_t>(*p++ - '0');
  return true;
}
// A second digit when there is one.
void optionalDigit(const std::uint8_t*& p, const std::uint8_t* end, std::uint16_t& n) noexcept {
  if (p != end && isDigit(*p)) n = static_cast<std::uint16_t>(n * 10 + (*p++ - '0'));
}
bool twoDigits(const std::uint8_t*& p, const std::uint8_t* end, std::uint16_t& n) noexcept {
  if (end - p < 2 || !isDigit(p[0]) || !isDigit(p[1])) return false;
  n = static_cast<std::uint16_t>((p[0] - '0') * 10 + (p[1] - '0'));
  p += 2;
  return true;
}
void skipBlanks(const std::uint8_t*& p, const std::uint8_t* end) noexcept {
  while (p != end && isBlank(*p)) ++p;
}

// '12:30:00' or {t '12:30:00'}.
bool quotedTimeLiteral(const std::uint8_t* p, const std::uint8_t* end, OdbcTime& v) noexcept {
  skipBlanks(p, end);
  const bool escape = p != end && *p == '{';
  if (escape) {
    ++p;
    if (p == end || *p != 't') return false;
    ++p;
    skipBlanks(p, end);
  }
  if (p == end || *p != '\'') return false;
  ++p;
  skipBlanks(p, end);
  if (!twoDigits(p, end, v.hour) || p == end || *p++ != ':') return false;
  if (!twoDigits(p, end, v.minute) || p == end || *p++ != ':') return false;
  if (!twoDigits(p, end, v.second)) return false;
  skipBlanks(p, end);
  if (p == end || *p++ != '\'') return false;
  if (escape) {
    skipBlanks(p, end);
    if (p == end || *p++ != '}') return false;
  }
  skipBlanks(p, end);
  return p == end && v.hour < 24 && v.minute < 60 && v.second < 60;
}

bool timeLiteral(const Trimmed& t, OdbcTime& v) noexcept {
  const std::uint8_t* p = t.begin;
  const std::uint8_t* const end = t.end;
  v = OdbcTime{0, 0, 0};
  if (*p == '\'' || *p == '{') return quotedTimeLiteral(p, end, v);
  if (!digit(p, end, v.hour)) return false;
  optionalDigit(p, end, v.hour);
  if (p != end) {
    const bool minuteColon = *p == ':';
    if (minuteColon && ++p == end) return false;
    if (!digit(p, end, v.minute)) return false;
    if (p == end && !minuteColon) return false;
    const bool twoDigitMinute = p != end && isDigit(*p);
    optionalDigit(p, end, v.minute);
    if (p != end) {
      const bool secondColon = *p == ':';
      if (secondColon && ++p == end) return false;
      if (!secondColon && !twoDigitMinute) return false;
      if (!digit(p, end, v.second)) return false;
      if (p == end && !secondColon) return false;
      optionalDigit(p, end, v.second);
      if (p != end && *p == '.') {
        ++p;
        while (p != end && isDigit(*p)) ++p;
      }
      skipBlanks(p, end);
      if (p != end) return false;
    }
  }
  return TimeLiteral::isValid(v);
}

bool timestampLiteral(const Trimmed& t, OdbcTimestamp& v, LiteralFlags& flags) noexcept {
  return parseTimestampLiteral(v, t.begin, t.end, LiteralCodeUnit::Byte, flags);
}

// The date or timestamp of the trimmed, non-empty `t`: its compact digits
// (`timestamp` as digitsTimestamp) or a literal. `empty` for the empty
// value (the compact digits' own, or a literal of zeros); false when `t`
// reads as neither.
bool dateOrTimestamp(const Trimmed& t, bool timestamp, OdbcTimestamp& v, bool& empty) noexcept {
  if (isDigitString(t)) return digitsTimestamp(t, timestamp, v, empty);
  LiteralFlags flags;
  const bool ok = timestampLiteral(t, v, flags);
  empty = flags.allZero;
  return ok || empty;
}

}  // namespace

bool parseTimeText(const std::uint8_t* text, std::size_t length, OdbcTime& value,
                   bool& empty) noexcept {
  empty = false;
  value = OdbcTime{0, 0, 0};
  const Trimmed t = trim(text, length);
  if (t.empty()) {
    empty = true;
    return true;
  }
  if (isDigitString(t)) {
    if (!digitsTime(t, value)) return false;
  } else if (!timeLiteral(t, value)) {
    OdbcTimestamp ts{};
    LiteralFlags flags;
    if (!timestampLiteral(t, ts, flags) || flags.dateOnly) return false;
    value = OdbcTime{ts.hour, ts.minute, ts.second};
  }
  return isValidTime(value);
}

bool parseDateText(const std::uint8_t* text, std::size_t length, OdbcDate& value,
                   bool& empty) noexcept {
  empty = false;
  value = OdbcDate{0, 0, 0};
  const Trimmed t = trim(text, length);
  OdbcTimestamp ts{};
  if (t.empty()) {
    empty = true;
    return true;
  }
  if (!dateOrTimestamp(t, false, ts, empty)) return false;
  if (empty) return true;
  value = OdbcDate{ts.year, ts.month, ts.day};
  return isValidDate(value);
}

bool parseTimestampText(const std::uint8_t* text, std::size_t length, OdbcTimestamp& value,
                        bool& empty) noexcept {
  empty = false;
  value = OdbcTimestamp{0, 0, 0, 0, 0, 0, 0};
  const Trimmed t = trim(text, length);
  if (t.empty()) {
    empty = true;
    return true;
  }
  OdbcTimestamp ts{};
  if (!dateOrTimestamp(t, true, ts, empty)) return false;
  if (empty) return true;
  value = ts;
  return isValidTimestamp(value);
}

}  // namespace ORVEX::DateTime
