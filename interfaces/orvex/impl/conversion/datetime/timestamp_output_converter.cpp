// The output converters of DATE, TIME and TIMESTAMP columns in their
// field-wise wire form (data format 3 and later send DATE and TIME as
// DAYDATE and SECONDTIME, daydate_output_converter.cpp): text in every
// width and the ODBC date, time and timestamp structures.
//
// Wire values, little-endian words:
//   DATE       4 bytes: bits 0-14 year, bit 15 set when not NULL, bits
//              16-23 month - 1, bits 24-31 day
//   TIME       4 bytes: bits 0-6 hour, bit 7 set when not NULL, bits 8-15
//              minute, bits 16-31 milliseconds of the minute
//   TIMESTAMP  a DATE word and a TIME word; NULL only when both bits are
//              clear
// The fields are delivered as they stand, not validated.
#include <cstdint>
#include <cstring>

#include "interfaces/orvex/impl/conversion/converter_rows.h"
#include "interfaces/orvex/impl/conversion/datetime/date_time_host.h"
#include "interfaces/orvex/impl/conversion/output_conversion_exception.h"

namespace ORVEX::Conversion {
namespace {

enum class FieldColumn { Date, Time, Timestamp };

std::uint32_t word(const std::uint8_t* p) noexcept {
  return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

struct FieldValue {
  bool isNull;
  DateTimeFields fields;
};

void setDateWord(DateTimeFields& f, std::uint32_t d) noexcept {
  f.year = d & 0x7FFF;
  f.month = ((d >> 16) & 0xFF) + 1;
  f.day = d >> 24;
}

void setTimeWord(DateTimeFields& f, std::uint32_t t) noexcept {
  f.hour = t & 0x7F;
  f.minute = (t >> 8) & 0xFF;
  f.second = (t >> 16) / 1000;
  f.fraction = (t >> 16) % 1000 * 1000000;
}

// A DATE or TIME column read as a TIMESTAMP whose other half is zero.
template <FieldColumn C>
FieldValue readFields(const DatabaseValue& value) noexcept {
  const std::uint32_t d = C == FieldColumn::Time ? 0 : word(value.value);
  const std::uint32_t t =
      C == FieldColumn::Date ? 0 : word(value.value + (C == FieldColumn::Timestamp ? 4 : 0));
  FieldValue v{(d & 0x8000) == 0 && (t & 0x80) == 0, {}};
  setDateWord(v.fields, d);
  setTimeWord(v.fields, t);
  return v;
}

template <FieldColumn C, std::size_t Unit, bool BigEndian>
ORVEX_Retcode fieldText(const DatabaseValue& value, HostVariable& host,
                     const ConversionOptions& options) {
  const FieldValue v = readFields<C>(value);
  if (v.isNull) {
    setIndicator(host, -1);
    if (C == FieldColumn::Date) putZeroCharacter(host, Unit);
    return ORVEX_OK;
  }
  char text[DATE_TIME_TEXT_SIZE];
  std::size_t n = 0;
  if constexpr (C == FieldColumn::Date || C == FieldColumn::Time) {
    const std::size_t compactLength = C == FieldColumn::Date ? 8 : 6;
    if (options.compactTimeFormat &&
        !holdsCharacters(host, compactLength, Unit, options.terminate)) {
      if constexpr (C == FieldColumn::Date) {
        raiseColumnError(__FILE__, __LINE__, RuntimeError::ILLEGAL_DATE, options);
      } else {
        raiseColumnError(__FILE__, __LINE__, RuntimeError::ILLEGAL_TIME, options);
      }
    }
    n = C == FieldColumn::Date ? writeDateText(text, v.fields, options.compactTimeFormat)
                          : writeTimeText(text, v.fields, options.compactTimeFormat);
  } else if (options.compactTimeFormat) {
    n = writeCompactTimestampText(text, v.fields, lengthInCharacters(host, Unit));
  } else {
    n = writeTimestampText(text, v.fields, true, options.isoTimestamp);
  }
  return deliverTextUnits<Unit, BigEndian>(text, n, host, options);
}

enum class FieldTarget { Date, Time, Timestamp };

template <FieldColumn C, FieldTarget T>
ORVEX_Retcode fieldStructure(const DatabaseValue& value, HostVariable& host,
                          const ConversionOptions& options) {
  const FieldValue v = readFields<C>(value);
  if (v.isNull) {
    setIndicator(host, -1);
    return ORVEX_OK;
  }
  if constexpr (T == FieldTarget::Date) return storeDate(v.fields, host, options);
  if constexpr (T == FieldTarget::Time) return storeTime(v.fields, host, options);
  return storeTimestamp(v.fields, host, options);
}

template <FieldColumn C>
constexpr ConverterRow fieldColumnRow() noexcept {
  const RowEntry entries[] = {
      {ORVEX_HOSTTYPE_ASCII, &fieldText<C, 1, false>},
      {ORVEX_HOSTTYPE_UTF8, &fieldText<C, 1, false>},
      {ORVEX_HOSTTYPE_CESU8, &fieldText<C, 1, false>},
      {ORVEX_HOSTTYPE_UCS2_LE, &fieldText<C, 2, false>},
      {ORVEX_HOSTTYPE_UCS2_BE, &fieldText<C, 2, true>},
      {ORVEX_HOSTTYPE_UCS4_LE, &fieldText<C, 4, false>},
      {ORVEX_HOSTTYPE_UCS4_BE, &fieldText<C, 4, true>},
      {ORVEX_HOSTTYPE_DATE, &fieldStructure<C, FieldTarget::Date>},
      {ORVEX_HOSTTYPE_TIME, &fieldStructure<C, FieldTarget::Time>},
      {ORVEX_HOSTTYPE_TIMESTAMP, &fieldStructure<C, FieldTarget::Timestamp>},
  };
  return makeRow(entries);
}

}  // namespace

const ConverterRow DATE_CONVERTERS = fieldColumnRow<FieldColumn::Date>();
const ConverterRow TIME_CONVERTERS = fieldColumnRow<FieldColumn::Time>();
const ConverterRow TIMESTAMP_CONVERTERS = fieldColumnRow<FieldColumn::Timestamp>();

}  // namespace ORVEX::Conversion
