// The output converters of DAYDATE, SECONDTIME, LONGDATE and SECONDDATE
// columns (and of DATE and TIME columns of data format 3 and later, which
// arrive as DAYDATE and SECONDTIME): text in every width, the ODBC date,
// time and timestamp structures, and the integers.
//
// Wire values: 4 bytes (DAYDATE, SECONDTIME) or 8 (LONGDATE, SECONDDATE),
// little-endian, counted as calendar.h says; each type has a NULL marker,
// and 0 is the empty value, which EMPTYTIMESTAMPISNULL reads as NULL and
// which otherwise gives fixed values (below). Values outside the calendar
// are not refused: they give whatever fields the counting gives.
#include <cstdint>
#include <cstring>

#include "interfaces/orvex/impl/conversion/converter_rows.h"
#include "interfaces/orvex/impl/conversion/datetime/date_time_host.h"
#include "interfaces/orvex/impl/conversion/output_conversion_exception.h"
#include "interfaces/orvex/impl/datetime/calendar.h"
#include "interfaces/orvex/impl/trace/host_type_size.h"

namespace ORVEX::Conversion {
namespace {

using DateTime::dateOfDayIndex;

enum class Source { Daydate, Secondtime, Longdate, Seconddate };

template <Source S>
struct Traits;
template <>
struct Traits<Source::Daydate> {
  using Wire = std::int32_t;
  static constexpr Wire NULL_VALUE = DateTime::DAYDATE_NULL;
  // The empty value's date and time, whatever the target.
  static constexpr DateTimeFields EMPTY{1, 12, 30, 19, 0, 0, 0};
};
template <>
struct Traits<Source::Secondtime> {
  using Wire = std::int32_t;
  static constexpr Wire NULL_VALUE = DateTime::SECONDTIME_NULL;
  static constexpr DateTimeFields EMPTY{1, 12, 31, 18, 59, 59, 0};
};
template <>
struct Traits<Source::Longdate> {
  using Wire = std::int64_t;
  static constexpr Wire NULL_VALUE = DateTime::LONGDATE_NULL;
  static constexpr DateTimeFields EMPTY{1, 12, 31, 18, 59, 59, 999999900};
};
template <>
struct Traits<Source::Seconddate> {
  using Wire = std::int64_t;
  static constexpr Wire NULL_VALUE = DateTime::SECONDDATE_NULL;
  static constexpr DateTimeFields EMPTY{1, 12, 31, 18, 59, 59, 0};
};

template <Source S>
typename Traits<S>::Wire readWire(const DatabaseValue& value) noexcept {
  typename Traits<S>::Wire v;
  std::memcpy(&v, value.value, sizeof v);  // the wire and the host are little-endian
  return v;
}

// v - 1 without overflow for the smallest wire value.
std::int64_t lessOne(std::int64_t v) noexcept {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(v) - 1);
}

void setDate(DateTimeFields& f, std::int64_t dayIndex) noexcept {
  const DateTime::CalendarDate c = dateOfDayIndex(dayIndex);
  f.year = c.year;
  f.month = c.month;
  f.day = c.day;
}

void setClock(DateTimeFields& f, std::int64_t seconds) noexcept {
  const std::int64_t hour = seconds / 3600;
  f.hour = static_cast<std::uint32_t>(hour);
  f.minute = static_cast<std::uint32_t>(seconds / 60 - 60 * hour);
  f.second = static_cast<std::uint32_t>(seconds % 60);
}

// The fields of a value that is neither NULL nor empty.
template <Source S>
DateTimeFields fieldsOf(typename Traits<S>::Wire v) noexcept {
  DateTimeFields f;
  const std::int64_t n = lessOne(v);
  if constexpr (S == Source::Daydate) {
    setDate(f, n);
  } else if constexpr (S == Source::Secondtime) {
    setClock(f, n);
  } else if constexpr (S == Source::Seconddate) {
    setDate(f, n / 86400);
    setClock(f, n % 86400);
  } else {
    setDate(f, n / DateTime::TICKS_PER_DAY);
    const std::int64_t t = n % DateTime::TICKS_PER_DAY;
    const std::int64_t hour = t / 36000000000;
    const std::int64_t minute = (t - 36000000000 * hour) / 600000000;
    const std::int64_t second = (t - 36000000000 * hour - 600000000 * minute) / 10000000;
    f.hour = static_cast<std::uint32_t>(hour);
    f.minute = static_cast<std::uint32_t>(minute);
    f.second = static_cast<std::uint32_t>(second);
    f.fraction = static_cast<std::uint32_t>(t % 10000000 * 100);
  }
  return f;
}

enum class Kind { Null, Empty, Value };

template <Source S>
Kind kindOf(typename Traits<S>::Wire v, const ConversionOptions& options) noexcept {
  if (v == Traits<S>::NULL_VALUE) return Kind::Null;
  if (v == 0) return options.emptyDateIsNull ? Kind::Null : Kind::Empty;
  return Kind::Value;
}

// ---- Text ----

template <Source S, std::size_t Unit, bool BigEndian>
ORVEX_Retcode toText(const DatabaseValue& value, HostVariable& host,
                     const ConversionOptions& options) {
  const auto v = readWire<S>(value);
  const Kind kind = kindOf<S>(v, options);
  if (kind != Kind::Value) {
    setIndicator(host, kind == Kind::Null ? -1 : 0);
    // NULL of the 64-bit types leaves the buffer alone.
    const bool wide = S == Source::Longdate || S == Source::Seconddate;
    if (kind == Kind::Empty || !wide) putZeroCharacter(host, Unit);
    return ORVEX_OK;
  }
  const DateTimeFields f = fieldsOf<S>(v);
  char text[DATE_TIME_TEXT_SIZE];
  std::size_t n = 0;
  if constexpr (S == Source::Daydate || S == Source::Secondtime) {
    const std::size_t compactLength = S == Source::Daydate ? 8 : 6;
    if (options.compactTimeFormat &&
        !holdsCharacters(host, compactLength, Unit, options.terminate)) {
      raiseHostTooShort(host, (compactLength + (options.terminate ? 1 : 0)) * Unit, options);
    }
    n = S == Source::Daydate ? writeDateText(text, f, options.compactTimeFormat)
                             : writeTimeText(text, f, options.compactTimeFormat);
  } else if (options.compactTimeFormat) {
    n = writeCompactTimestampText(text, f, lengthInCharacters(host, Unit));
  } else {
    n = writeTimestampText(text, f, S == Source::Longdate, options.isoTimestamp);
  }
  return deliverTextUnits<Unit, BigEndian>(text, n, host, options);
}

// ---- Structures ----

enum class Target { Date, Time, Timestamp };

template <Source S, Target T>
ORVEX_Retcode toStructure(const DatabaseValue& value, HostVariable& host,
                          const ConversionOptions& options) {
  const auto v = readWire<S>(value);
  const Kind kind = kindOf<S>(v, options);
  if (kind == Kind::Null) {
    setIndicator(host, -1);
    return ORVEX_OK;
  }
  DateTimeFields f = Traits<S>::EMPTY;
  if (kind == Kind::Value) {
    // A day has no time of day, a time no date.
    if ((S == Source::Daydate && T == Target::Time) ||
        (S == Source::Secondtime && T == Target::Date)) {
      raiseInvalidHostType(__FILE__, __LINE__, options);
    }
    f = fieldsOf<S>(v);
    if constexpr (S == Source::Secondtime) {
      f.year = 0;
      f.month = 0;
      f.day = 0;
    }
  }
  if constexpr (T == Target::Date) return storeDate(f, host, options);
  if constexpr (T == Target::Time) return storeTime(f, host, options);
  return storeTimestamp(f, host, options);
}

// ---- Integers ----

// The wire value itself, as an INT (32-bit types) or BIGINT value through
// that column's converter of the host type.
template <Source S, std::int32_t Host>
ORVEX_Retcode toInteger(const DatabaseValue& value, HostVariable& host,
                        const ConversionOptions& options) {
  const auto v = readWire<S>(value);
  const Kind kind = kindOf<S>(v, options);
  if (kind == Kind::Null) {
    setIndicator(host, -1);
    return ORVEX_OK;
  }
  if (kind == Kind::Empty) {
    const auto width = static_cast<std::size_t>(fixedHostTypeSize(Host));
    requireHostSize(host, width, options);
    std::memset(host.data, 0, width);
    setIndicator(host, 0);
    return ORVEX_OK;
  }
  std::uint8_t wire[1 + sizeof v];
  wire[0] = 1;
  std::memcpy(wire + 1, &v, sizeof v);
  DatabaseValue integer;
  integer.value = wire;
  const ConverterRow& row = sizeof v == 4 ? INT_CONVERTERS : BIGINT_CONVERTERS;
  return row[Host](integer, host, options);
}

template <Source S>
constexpr ConverterRow dayDateRow() noexcept {
  const RowEntry entries[] = {
      {ORVEX_HOSTTYPE_ASCII, &toText<S, 1, false>},
      {ORVEX_HOSTTYPE_UTF8, &toText<S, 1, false>},
      {ORVEX_HOSTTYPE_CESU8, &toText<S, 1, false>},
      {ORVEX_HOSTTYPE_ASCII_7BIT, &toText<S, 1, false>},
      {ORVEX_HOSTTYPE_UCS2_LE, &toText<S, 2, false>},
      {ORVEX_HOSTTYPE_UCS2_BE, &toText<S, 2, true>},
      {ORVEX_HOSTTYPE_UCS4_LE, &toText<S, 4, false>},
      {ORVEX_HOSTTYPE_UCS4_BE, &toText<S, 4, true>},
      {ORVEX_HOSTTYPE_DATE, &toStructure<S, Target::Date>},
      {ORVEX_HOSTTYPE_TIME, &toStructure<S, Target::Time>},
      {ORVEX_HOSTTYPE_TIMESTAMP, &toStructure<S, Target::Timestamp>},
      {ORVEX_HOSTTYPE_UINT1, &toInteger<S, ORVEX_HOSTTYPE_UINT1>},
      {ORVEX_HOSTTYPE_INT1, &toInteger<S, ORVEX_HOSTTYPE_INT1>},
      {ORVEX_HOSTTYPE_UINT2, &toInteger<S, ORVEX_HOSTTYPE_UINT2>},
      {ORVEX_HOSTTYPE_INT2, &toInteger<S, ORVEX_HOSTTYPE_INT2>},
      {ORVEX_HOSTTYPE_UINT4, &toInteger<S, ORVEX_HOSTTYPE_UINT4>},
      {ORVEX_HOSTTYPE_INT4, &toInteger<S, ORVEX_HOSTTYPE_INT4>},
      {ORVEX_HOSTTYPE_UINT8, &toInteger<S, ORVEX_HOSTTYPE_UINT8>},
      {ORVEX_HOSTTYPE_INT8, &toInteger<S, ORVEX_HOSTTYPE_INT8>},
  };
  return makeRow(entries);
}

}  // namespace

const ConverterRow DAYDATE_CONVERTERS = dayDateRow<Source::Daydate>();
const ConverterRow SECONDTIME_CONVERTERS = dayDateRow<Source::Secondtime>();
const ConverterRow LONGDATE_CONVERTERS = dayDateRow<Source::Longdate>();
const ConverterRow SECONDDATE_CONVERTERS = dayDateRow<Source::Seconddate>();

}  // namespace ORVEX::Conversion
