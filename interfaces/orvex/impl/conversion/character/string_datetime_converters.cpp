// Character values into the ODBC DATE, TIME and TIMESTAMP structures.
//
// The text loses its leading and trailing blanks (more than 63 characters
// are the target's "Illegal" error) and is read as sscanf would read
// "%4hd-%2hd-%2hd", "%2hd:%2hd:%2hd" or "%4hd-%2hd-%2hd %2hd:%2hd:%2hd"
// (what follows the last field is ignored; a TIMESTAMP's text is first cut
// at its first "." and the part behind it is the fraction).
#include <cstdint>
#include <cstring>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/conversion/character/character_value.h"
#include "interfaces/orvex/impl/conversion/character/string_converters.h"
#include "interfaces/orvex/impl/conversion/character/text_number_parsers.h"
#include "interfaces/orvex/impl/conversion/host_delivery.h"
#include "interfaces/orvex/impl/conversion/output_conversion_exception.h"
#include "interfaces/orvex/impl/datetime/timestamp_literal.h"

namespace ORVEX::Conversion::StringConverters {
namespace {

constexpr std::size_t DATE_FIELD = 64;

// The trimmed text in `field`; false for NULL (indicator -1). A text too
// long raises `illegal`.
bool dateText(const DatabaseValue& value, HostVariable& host, const ConversionOptions& options,
              CheckedRuntimeErrorIndex<std::int32_t> illegal, char (&field)[DATE_FIELD]) {
  AlphanumField unused;
  const CharacterText text = readCharacterText(value, host, options, false, unused);
  if (text.done) return false;
  std::size_t length = 0;
  if (!TextNumbers::trimInto(text.data, text.length, field, sizeof field, length)) {
    raiseColumnError(__FILE__, __LINE__, illegal, options);
  }
  return true;
}

bool validDate(std::int16_t year, std::int16_t month, std::int16_t day) noexcept {
  if (month < 0 || day < 0) return false;
  const OdbcTimestamp t{
      year, static_cast<std::uint16_t>(month), static_cast<std::uint16_t>(day), 0, 0, 0, 0};
  return DateTimeLiteral::isValid(t);
}

// The nanoseconds of a fraction text: a signed 32-bit number that uses the
// whole text, 0-999999999, scaled by ten for each character fewer than
// nine; false otherwise, also for more than nine characters.
bool fraction(const char* text, std::uint32_t& nanoseconds) noexcept {
  const std::size_t length = std::strlen(text);
  std::int32_t v = 0;
  const char* end = text;
  if (TextNumbers::parseInt32(text, v, end) != TextNumbers::Parsed::Number || *end != 0) {
    return false;
  }
  if (v < 0 || v > 999999999 || length > 9) return false;
  auto n = static_cast<std::uint32_t>(v);
  for (std::size_t i = length; i < 9; ++i) n *= 10;
  nanoseconds = n;
  return true;
}

}  // namespace

ORVEX_Retcode toDate(const DatabaseValue& value, HostVariable& host,
                     const ConversionOptions& options) {
  char text[DATE_FIELD];
  if (!dateText(value, host, options, RuntimeError::ILLEGAL_DATE, text)) return ORVEX_OK;
  std::int16_t f[3] = {};
  if (TextNumbers::scanShorts(text, "%4hd-%2hd-%2hd", f, 3) < 3 || !validDate(f[0], f[1], f[2])) {
    raiseColumnError(__FILE__, __LINE__, RuntimeError::ILLEGAL_DATE, options);
  }
  const OdbcDate date{f[0], static_cast<std::uint16_t>(f[1]), static_cast<std::uint16_t>(f[2])};
  return storeFixed(&date, sizeof date, host, options);
}

ORVEX_Retcode toTime(const DatabaseValue& value, HostVariable& host,
                     const ConversionOptions& options) {
  char text[DATE_FIELD];
  if (!dateText(value, host, options, RuntimeError::ILLEGAL_TIME, text)) return ORVEX_OK;
  std::int16_t f[3] = {};
  const int n = TextNumbers::scanShorts(text, "%2hd:%2hd:%2hd", f, 3);
  const OdbcTime time{static_cast<std::uint16_t>(f[0]), static_cast<std::uint16_t>(f[1]),
                      static_cast<std::uint16_t>(f[2])};
  if (n < 3 || f[0] < 0 || f[1] < 0 || f[2] < 0 || !TimeLiteral::isValid(time)) {
    raiseColumnError(__FILE__, __LINE__, RuntimeError::ILLEGAL_TIME, options);
  }
  return storeFixed(&time, sizeof time, host, options);
}

ORVEX_Retcode toTimestamp(const DatabaseValue& value, HostVariable& host,
                          const ConversionOptions& options) {
  char text[DATE_FIELD];
  if (!dateText(value, host, options, RuntimeError::ILLEGAL_TIMESTAMP, text)) return ORVEX_OK;
  std::uint32_t nanoseconds = 0;
  if (char* point = std::strchr(text, '.')) {
    *point = 0;
    if (!fraction(point + 1, nanoseconds))
      raiseColumnError(__FILE__, __LINE__, RuntimeError::ILLEGAL_TIMESTAMP, options);
  }
  std::int16_t f[6] = {};
  if (TextNumbers::scanShorts(text, "%4hd-%2hd-%2hd %2hd:%2hd:%2hd", f, 6) < 6) {
    raiseColumnError(__FILE__, __LINE__, RuntimeError::ILLEGAL_TIMESTAMP, options);
  }
  for (int i = 1; i < 6; ++i) {
    if (f[i] < 0) raiseColumnError(__FILE__, __LINE__, RuntimeError::ILLEGAL_TIMESTAMP, options);
  }
  const OdbcTimestamp t{f[0],
                        static_cast<std::uint16_t>(f[1]),
                        static_cast<std::uint16_t>(f[2]),
                        static_cast<std::uint16_t>(f[3]),
                        static_cast<std::uint16_t>(f[4]),
                        static_cast<std::uint16_t>(f[5]),
                        nanoseconds};
  if (!DateTimeLiteral::isValid(t))
    raiseColumnError(__FILE__, __LINE__, RuntimeError::ILLEGAL_TIMESTAMP, options);
  return storeFixed(&t, sizeof t, host, options);
}

}  // namespace ORVEX::Conversion::StringConverters
