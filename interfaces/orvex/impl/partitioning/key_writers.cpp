#include "interfaces/orvex/impl/partitioning/key_writers.h"

#include <charconv>
#include <cmath>

#include "interfaces/orvex/impl/partitioning/key_hash.h"
#include "interfaces/orvex/impl/partitioning/key_text_units.h"
#include "zqt/base/iostream.h"
#include "zqt/base/ostream.h"

namespace ORVEX {

namespace {

// The largest precision and scale a decimal key is written for.
constexpr std::int32_t MAX_DECIMAL_DIGITS = 38;
// The scales the decimal literals fill with zeros.
constexpr std::int32_t MAX_LITERAL_SCALE = 39;
// The date text is cut after this many characters.
constexpr std::size_t DATE_TEXT_LIMIT = 11;

void (*g_messageSink)(const char*) = nullptr;

void writeMessage(const char* line) {
  if (g_messageSink != nullptr) {
    g_messageSink(line);
    return;
  }
  zqtc::ostream& out = zqtc::cout();
  out << line << '\n';
  out.flush();
}

bool isRunCharacter(std::uint32_t c) noexcept { return (c >= '0' && c <= '9') || c == '+' || c == '-'; }
bool isDigit(std::uint32_t c) noexcept { return c >= '0' && c <= '9'; }

// Right-aligned zero-filled decimal of `value` in `width`, the padding
// before a minus sign (a stream with fill '0' and right adjustment).
std::size_t putPadded(char* out, std::int64_t value, std::size_t width) {
  char digits[24];
  const auto r = std::to_chars(digits, digits + sizeof digits, value);
  const auto n = static_cast<std::size_t>(r.ptr - digits);
  std::size_t at = 0;
  for (; at + n < width; ++at) out[at] = '0';
  for (std::size_t i = 0; i < n; ++i) out[at++] = digits[i];
  return at;
}

// The leading blanks, the range-mode minus test and the run of digits and
// signs that every literal writer starts with. `begin` is the first code
// unit after the blanks, `runEnd` the first after the run.
enum class LiteralStart { Fail, Negative, Run };
LiteralStart scanLiteral(const KeyCharacters& chars, LiteralCodeUnit unit, bool hashMode,
                         std::uint64_t& begin, std::uint64_t& runEnd) {
  std::uint64_t i = 0;
  while (i < chars.units && isWriterBlank(codeUnitAt(chars.text, i, unit))) ++i;
  if (!hashMode && i < chars.units && (codeUnitAt(chars.text, i, unit) & 0xFF) == '-') {
    return LiteralStart::Negative;
  }
  if (i == chars.units) return LiteralStart::Fail;
  begin = i;
  while (i < chars.units && isRunCharacter(codeUnitAt(chars.text, i, unit))) ++i;
  runEnd = i;
  return LiteralStart::Run;
}

// The characters of a literal key's value and the run scanLiteral finds in
// them; Fail also when the value cannot be read. A negative literal has the
// empty key.
LiteralStart readLiteral(const KeyBinding& binding, std::uint64_t row, std::uint64_t rowSize,
                         LiteralCodeUnit unit, bool hashMode, zqtc::string& key,
                         KeyCharacters& chars, std::uint64_t& begin, std::uint64_t& end) {
  if (!readKeyCharacters(binding, row, rowSize, unit, true, chars)) return LiteralStart::Fail;
  const LiteralStart start = scanLiteral(chars, unit, hashMode, begin, end);
  if (start == LiteralStart::Negative) key.clear();
  return start;
}

bool onlyBlanksFrom(const KeyCharacters& chars, LiteralCodeUnit unit, std::uint64_t i) {
  for (; i < chars.units; ++i) {
    if (!isWriterBlank(codeUnitAt(chars.text, i, unit))) return false;
  }
  return true;
}

void appendLowBytes(zqtc::string& key, const KeyCharacters& chars, LiteralCodeUnit unit,
                    std::uint64_t begin, std::uint64_t end) {
  for (std::uint64_t i = begin; i < end; ++i) {
    key.push_back(static_cast<char>(codeUnitAt(chars.text, i, unit) & 0xFF));
  }
}

// A packed DECIMAL host value of one row.
struct PackedValue {
  std::int32_t precision = 0;
  std::int32_t scale = 0;
  bool negative = false;
  std::uint8_t digits[MAX_DECIMAL_DIGITS] = {};
};

bool readPacked(const KeyBinding& binding, std::uint64_t row, std::uint64_t rowSize,
                PackedValue& out) {
  std::int64_t word = 0;
  if (!binding.readIndicator(row, rowSize, word)) return false;
  const auto bits = static_cast<std::uint64_t>(word);
  if ((bits >> 16) != 0x4000) return false;  // the tag, and nothing above it
  out.precision = static_cast<std::int32_t>((bits >> 8) & 0xFF);
  out.scale = static_cast<std::int32_t>(bits & 0xFF);
  if (out.precision > MAX_DECIMAL_DIGITS || out.scale > out.precision) return false;
  const std::uint8_t* field = binding.valueAt(row, rowSize);
  if (field == nullptr) return false;
  const auto bytes = static_cast<std::uint32_t>((out.precision + 2) / 2);
  const std::uint8_t sign = field[bytes - 1] & 0x0F;
  if (sign < 0x0A) return false;
  out.negative = sign == 0x0B || sign == 0x0D;
  // The digits end in the high nibble of the last byte; an even precision
  // leaves the first nibble as padding.
  const std::uint32_t pad = out.precision % 2 == 0 ? 1 : 0;
  for (std::int32_t i = 0; i < out.precision; ++i) {
    const std::uint32_t nibble = static_cast<std::uint32_t>(i) + pad;
    const std::uint8_t byte = field[nibble / 2];
    const std::uint8_t digit = nibble % 2 == 0 ? byte >> 4 : byte & 0x0F;
    if (digit > 9) return false;
    out.digits[i] = digit;
  }
  return true;
}

}  // namespace

void setDecimalKeyMessageSink(void (*sink)(const char* line)) { g_messageSink = sink; }

bool writeDateKey(std::uint32_t& hash, const OdbcTimestamp& value, std::int32_t granularity,
                  zqtc::string& key, bool hashMode) {
  if (granularity < 0 || granularity > 2) return false;
  char text[32];
  std::size_t n = putPadded(text, value.year, 4);
  if (granularity != 1) {
    if (hashMode) text[n++] = '-';
    n += putPadded(text + n, value.month, 2);
    if (granularity == 0) {
      if (hashMode) text[n++] = '-';
      n += putPadded(text + n, value.day, 2);
    }
  }
  if (n > DATE_TEXT_LIMIT) n = DATE_TEXT_LIMIT;
  return emitKeyText(hash, key, text, n, hashMode);
}

bool writeIntegerTextKey(std::uint32_t& hash, const KeyBinding& binding, std::uint64_t row,
                         std::uint64_t rowSize, LiteralCodeUnit unit, zqtc::string& key,
                         bool hashMode) {
  KeyCharacters chars;
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  const LiteralStart start =
      readLiteral(binding, row, rowSize, unit, hashMode, key, chars, begin, end);
  if (start != LiteralStart::Run) return start == LiteralStart::Negative;
  if (end < chars.units && !onlyBlanksFrom(chars, unit, end)) return false;
  if (unit == LiteralCodeUnit::Byte) {
    return emitKeyText(hash, key, reinterpret_cast<const char*>(chars.text + begin), end - begin,
                hashMode);
  }
  key.clear();
  appendLowBytes(key, chars, unit, begin, end);
  if (hashMode) hash = hashPartitionKey(key.data(), key.size());
  return true;
}

bool writeDecimalTextKey(std::uint32_t& hash, const KeyBinding& binding, std::uint64_t row,
                         std::uint64_t rowSize, std::int32_t scale, LiteralCodeUnit unit,
                         zqtc::string& key, bool hashMode) {
  if (scale < 1 || scale > MAX_LITERAL_SCALE) return false;
  KeyCharacters chars;
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  const LiteralStart start =
      readLiteral(binding, row, rowSize, unit, hashMode, key, chars, begin, end);
  if (start != LiteralStart::Run) return start == LiteralStart::Negative;
  const bool reportsFailures = unit == LiteralCodeUnit::UCS2BE;
  std::uint64_t fractionBegin = end;
  std::uint64_t fractionEnd = end;
  if (end < chars.units && codeUnitAt(chars.text, end, unit) == '.') {
    fractionBegin = end + 1;
    fractionEnd = fractionBegin;
    while (fractionEnd < chars.units && isDigit(codeUnitAt(chars.text, fractionEnd, unit))) {
      ++fractionEnd;
    }
    if (fractionEnd < chars.units) {
      if (!isWriterBlank(codeUnitAt(chars.text, fractionEnd, unit))) return false;
      if (!onlyBlanksFrom(chars, unit, fractionEnd + 1)) {
        if (reportsFailures) writeMessage("byteslength");
        return false;
      }
    }
    if (fractionEnd - fractionBegin > static_cast<std::uint64_t>(scale)) {
      if (reportsFailures) writeMessage("e-s");
      return false;
    }
  } else if (!onlyBlanksFrom(chars, unit, end)) {
    return false;
  }
  key.clear();
  appendLowBytes(key, chars, unit, begin, end);
  key.push_back('.');
  appendLowBytes(key, chars, unit, fractionBegin, fractionEnd);
  key.append(static_cast<std::size_t>(scale) - (fractionEnd - fractionBegin), '0');
  if (hashMode) hash = hashPartitionKey(key.data(), key.size());
  return true;
}

bool writeIntegerKeyFromDouble(std::uint32_t& hash, const KeyBinding& binding, std::uint64_t row,
                               std::uint64_t rowSize, zqtc::string& key, bool hashMode) {
  const std::uint8_t* at = binding.valueAt(row, rowSize);
  if (at == nullptr) return false;
  double value = 0;
  std::memcpy(&value, at, sizeof value);
  std::int32_t integer = INT32_MIN;
  if (value > -2147483649.0 && value < 2147483648.0) integer = static_cast<std::int32_t>(value);
  if (hashMode) {
    if (static_cast<double>(integer) != value) return false;
  } else if (integer < 0) {
    key.clear();
    return true;
  }
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, integer);
  return emitKeyText(hash, key, text, static_cast<std::size_t>(r.ptr - text), hashMode);
}

bool writeIntegerKeyFromDecimal(std::uint32_t& hash, const KeyBinding& binding, std::uint64_t row,
                                std::uint64_t rowSize, zqtc::string& key, bool hashMode) {
  PackedValue v;
  if (!readPacked(binding, row, rowSize, v)) return false;
  if (v.negative && !hashMode) {
    key.clear();
    return true;
  }
  const std::int32_t integerDigits = v.precision - v.scale;
  for (std::int32_t i = integerDigits; i < v.precision; ++i) {
    if (v.digits[i] != 0) return false;
  }
  char text[40];
  std::size_t n = 0;
  if (v.negative) text[n++] = '-';
  std::int32_t i = 0;
  while (i < integerDigits && v.digits[i] == 0) ++i;
  if (i == integerDigits) {
    text[0] = '0';  // also for a negative zero
    n = 1;
  }
  for (; i < integerDigits; ++i) text[n++] = static_cast<char>('0' + v.digits[i]);
  return emitKeyText(hash, key, text, n, hashMode);
}

bool writeDecimalKeyFromDecimal(std::uint32_t& hash, const KeyBinding& binding,
                                std::int32_t columnPrecision, std::int32_t columnScale,
                                std::uint64_t row, std::uint64_t rowSize, zqtc::string& key,
                                bool hashMode) {
  if (columnScale > columnPrecision || columnScale < 0 || columnScale > MAX_DECIMAL_DIGITS) {
    return false;
  }
  PackedValue v;
  if (!readPacked(binding, row, rowSize, v)) return false;
  if (v.scale > columnScale) return false;
  if (v.negative && !hashMode) {
    key.clear();
    return true;
  }
  // A sign, 38 integer digits, a point and 38 fraction digits at most.
  char text[80];
  std::size_t n = 0;
  if (v.negative) text[n++] = '-';
  const std::int32_t integerDigits = v.precision - v.scale;
  std::int32_t i = 0;
  while (i < integerDigits && v.digits[i] == 0) ++i;
  const bool noIntegerDigit = i == integerDigits;
  for (; i < integerDigits; ++i) text[n++] = static_cast<char>('0' + v.digits[i]);
  if (v.scale != 0 || columnScale != 0) {
    if (noIntegerDigit) text[n++] = '0';
    text[n++] = '.';
    for (i = integerDigits; i < v.precision; ++i) text[n++] = static_cast<char>('0' + v.digits[i]);
    for (std::int32_t z = v.scale; z < columnScale; ++z) text[n++] = '0';
  } else if (noIntegerDigit) {
    text[0] = '0';
    n = 1;
  }
  return emitKeyText(hash, key, text, n, hashMode);
}

}  // namespace ORVEX
