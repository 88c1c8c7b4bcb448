#include "interfaces/orvex/impl/translators/datetime/date_time_translator.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <utility>

#include "interfaces/orvex/impl/datetime/calendar.h"
#include "interfaces/orvex/impl/datetime/datetime_text.h"
#include "interfaces/orvex/impl/decimal/decimal128.h"
#include "interfaces/orvex/impl/trace/code_printers.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/trace/parameter_trace.h"
#include "interfaces/orvex/impl/trace/trace_level_word.h"
#include "interfaces/orvex/impl/translators/character_host_length.h"
#include "interfaces/orvex/impl/translators/error_value_buffer.h"
#include "interfaces/orvex/impl/translators/host_data_trace.h"
#include "interfaces/orvex/impl/translators/input_table.h"
#include "interfaces/orvex/sql_type.h"
#include "zqt/base/ostream.h"

namespace ORVEX::Conversion {

namespace DT = ORVEX::DateTime;

// ---- AbstractDateTimeTranslator ----

AbstractDateTimeTranslator::AbstractDateTimeTranslator(std::uint32_t index,
                                                       const ParameterMetaData& metadata,
                                                       const TranslatorItem& item)
    : Translator(index, metadata, item), businessSuiteMode_(item.settings().businessSuiteMode) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(),
                     "AbstractDateTimeTranslator::AbstractDateTimeTranslator(ParameterMetaData)");
}

namespace {

// Which of the three message families a type code reports in.
enum class Family { Date, Time, Timestamp };

Family familyOf(std::uint8_t typeCode) noexcept {
  switch (typeCode) {
    case ORVEX_SQLTYPE_DATE:
    case ORVEX_SQLTYPE_DAYDATE:
      return Family::Date;
    case ORVEX_SQLTYPE_TIMESTAMP:
    case ORVEX_SQLTYPE_LONGDATE:
    case ORVEX_SQLTYPE_SECONDDATE:
      return Family::Timestamp;
    default:
      return Family::Time;
  }
}

}  // namespace

void AbstractDateTimeTranslator::reportIllegal(const TranslatorItem& item,
                                               const char* text) const noexcept {
  const std::int32_t index = indexArgument();
  // Error texts are traced and shown: a value of an encrypted column is
  // never quoted.
  if (isEncrypted()) text = nullptr;
  switch (familyOf(getTypeCode())) {
    case Family::Date:
      if (text == nullptr) return item.setRuntimeError(RuntimeError::ILLEGAL_DATE, index);
      return item.setRuntimeError(RuntimeError::ILLEGAL_DATE_WITH_VALUE, index, text);
    case Family::Time:
      if (text == nullptr) return item.setRuntimeError(RuntimeError::ILLEGAL_TIME, index);
      return item.setRuntimeError(RuntimeError::ILLEGAL_TIME_WITH_VALUE, index, text);
    case Family::Timestamp:
      if (text == nullptr) return item.setRuntimeError(RuntimeError::ILLEGAL_TIMESTAMP, index);
      return item.setRuntimeError(RuntimeError::ILLEGAL_TIMESTAMP_WITH_VALUE, index, text);
  }
}

void AbstractDateTimeTranslator::setIllegalValueError(const TranslatorItem& item,
                                                      const std::uint8_t* text,
                                                      std::uint64_t length) const noexcept {
  try {
    ErrorValueBuffer quoted;
    quoted.set(text, length, ORVEX_StringEncodingType::CESU8, item.allocator());
    reportIllegal(item, quoted.text());
  } catch (...) {
    reportIllegal(item, nullptr);
  }
}

void AbstractDateTimeTranslator::setIllegalValueError(const TranslatorItem& item,
                                                      const OdbcDate& v) const noexcept {
  char text[48];
  std::snprintf(text, sizeof text, "%.04d-%.02u-%.02u", int{v.year}, unsigned{v.month},
                unsigned{v.day});
  reportIllegal(item, text);
}

void AbstractDateTimeTranslator::setIllegalValueError(const TranslatorItem& item,
                                                      const OdbcTime& v) const noexcept {
  char text[48];
  std::snprintf(text, sizeof text, "%.02u:%.02u:%.02u", unsigned{v.hour}, unsigned{v.minute},
                unsigned{v.second});
  reportIllegal(item, text);
}

void AbstractDateTimeTranslator::setIllegalValueError(const TranslatorItem& item,
                                                      const OdbcTimestamp& v) const noexcept {
  char text[80];
  std::snprintf(text, sizeof text, "%.04d-%.02u-%.02u %.02u:%.02u:%.02u.%.09u", int{v.year},
                unsigned{v.month}, unsigned{v.day}, unsigned{v.hour}, unsigned{v.minute},
                unsigned{v.second}, unsigned{v.fraction});
  reportIllegal(item, text);
}

bool AbstractDateTimeTranslator::decimalToDigits(const TranslatorItem& item, const void* data,
                                                 const std::int64_t* indicator,
                                                 std::int64_t length,
                                                 char (&digits)[14]) const noexcept {
  const std::int32_t index = indexArgument();
  if (!businessSuiteMode_) {
    setConversionNotSupportedError(item, ORVEX_HOSTTYPE_DECIMAL);
    return false;
  }
  if (indicator == nullptr) {
    item.setRuntimeError(RuntimeError::DECIMAL_NULL_INDICATOR, index);
    return false;
  }
  const auto word = static_cast<std::uint32_t>(*indicator);
  if ((word & 0xFFFF0000u) != 0x40000000u) {
    item.setRuntimeError(RuntimeError::DECIMAL_INVALID_INDICATOR, index);
    return false;
  }
  const auto precision = static_cast<std::int32_t>((word >> 8) & 0xFF);
  const auto scale = static_cast<std::int32_t>(word & 0xFF);
  const Family family = familyOf(getTypeCode());
  if (scale != 0 && precision != 15) {
    if (family == Family::Date) {
      item.setRuntimeError(RuntimeError::ILLEGAL_DATE_PRECISION_SCALE, index, precision, scale,
                           "DECIMAL");
    } else if (family == Family::Timestamp) {
      item.setRuntimeError(RuntimeError::ILLEGAL_TIMESTAMP_PRECISION_SCALE, index, precision,
                           scale, "DECIMAL");
    } else {
      item.setRuntimeError(RuntimeError::ILLEGAL_TIME_PRECISION_SCALE, index, precision, scale,
                           "DECIMAL");
    }
    return false;
  }
  const std::int64_t bytes = (precision + 2) / 2;
  if (length < bytes) {
    item.setRuntimeError(RuntimeError::DECIMAL_BUFFER_TOO_SHORT, index);
    return false;
  }
  Decimal128 value;
  if (data == nullptr ||
      !Decimal128::fromPackedDecimal(value, static_cast<const std::uint8_t*>(data),
                                     static_cast<std::size_t>(bytes), precision, scale)) {
    item.setRuntimeError(RuntimeError::INVALID_NUMBER, index, "DECIMAL", sqlTypeName());
    return false;
  }
  std::uint8_t coefficient[Decimal128::MAX_DIGITS];
  const std::size_t count = Decimal128::getDigits(value, coefficient);
  if (count != 14) {
    const auto n = static_cast<std::int32_t>(count);
    if (family == Family::Date) {
      item.setRuntimeError(RuntimeError::ILLEGAL_DATE_DECIMAL_DIGITS, index, n, "DECIMAL");
    } else if (family == Family::Timestamp) {
      item.setRuntimeError(RuntimeError::ILLEGAL_TIMESTAMP_DECIMAL_DIGITS, index, n, "DECIMAL");
    } else {
      item.setRuntimeError(RuntimeError::ILLEGAL_TIME_DECIMAL_DIGITS, index, n, "DECIMAL");
    }
    return false;
  }
  for (int i = 0; i < 14; ++i) digits[i] = static_cast<char>('0' + coefficient[i]);
  return true;
}

Translator::Retcode AbstractDateTimeTranslator::addBytesToParametersPart(
    ParametersPart& part, const TranslatorItem& item, std::int32_t hostType,
    const std::uint8_t* bytes, std::uint32_t count) {
  if (isEncrypted()) {
    // The value's bytes alone, under either kind of encryption: a NULL is
    // the type's NULL value.
    const Retcode rc = encryptAndAddData(part, item, bytes, count);
    if (rc == ORVEX_OK) part.finishField();
    return rc;
  }
  const std::int32_t added = part.addParameter(getTypeCode(), count, false);
  if (added == Communication::Protocol::PartStatus::BUFFER_FULL) return ORVEX_BUFFER_FULL;
  if (added != Communication::Protocol::PartStatus::OK) {
    item.setRuntimeError(RuntimeError::CONVERSION_FAILED, indexArgument(),
                         printHostTypeName(hostType));
    return ORVEX_NOT_OK;
  }
  std::memcpy(part.getFieldData(), bytes, count);
  part.finishField();
  return ORVEX_OK;
}

bool AbstractDateTimeTranslator::textLength(const TranslatorItem& item, std::int32_t hostType,
                                            const void* data, const std::int64_t* indicator,
                                            std::int64_t bufferLength, bool terminate,
                                            std::int64_t& length) const noexcept {
  if (data == nullptr && (indicator == nullptr || *indicator >= 0 || *indicator == NTS)) {
    length = 0;  // a value bound as empty
    return true;
  }
  return characterHostLength(*this, item, characterHostOf(hostType), data, indicator,
                             bufferLength, terminate, true, length);
}

// ---- The family template ----

namespace {

template <class Natural>
constexpr bool IS_INTEGER = std::is_integral_v<Natural>;

// The scope names of the two kinds of class.
template <bool Integer>
struct Names;
template <>
struct Names<true> {
  static constexpr const char* ADD = "BooleanTranslator::addInputData";
  static constexpr const char* ADD_DECIMAL = "BooleanTranslator::addInputData(DECIMAL)";
  static constexpr const char* DECIMAL = "IntegerDateTimeTranslator::translateDecimalInput";
  static constexpr const char* CONVERT_INTEGER =
      "IntegerDateTimeTranslator::convertDataToNaturalType(INTEGER)";
  static constexpr const char* CONVERT_DECIMAL =
      "IntegerDateTimeTranslator::convertDataToNaturalType(DECIMAL)";
  static constexpr const char* CONVERT_ASCII =
      "IntegerDateTimeTranslator::convertDataToNaturalType(ASCII_STRING)";
  static constexpr const char* CONVERT_UNICODE =
      "IntegerDateTimeTranslator::convertDataToNaturalType(UNICODE_STRING)";
  static constexpr const char* CONVERT_DATE =
      "IntegerDateTimeTranslator::convertDataToNaturalType(ODBCDATE)";
  static constexpr const char* CONVERT_TIME =
      "IntegerDateTimeTranslator::convertDataToNaturalType(ODBCTIME)";
  static constexpr const char* CONVERT_TIMESTAMP =
      "IntegerDateTimeTranslator::convertDataToNaturalType(ODBCTIMESTAMP)";
  static constexpr const char* TEXT[7] = {
      "IntegerDateTimeTranslator::translateAsciiInput",
      "IntegerDateTimeTranslator::translateUCS2BEInput",
      "IntegerDateTimeTranslator::translateUCS2LEInput",
      "IntegerDateTimeTranslator::translateUCS4LEInput",
      "IntegerDateTimeTranslator::translateUCS4BEInput",
      "IntegerDateTimeTranslator::translateUTF8Input",
      "IntegerDateTimeTranslator::translateCESU8Input",
  };
};
template <>
struct Names<false> {
  static constexpr const char* ADD = "DateTimeTranslator::addInputData";
  static constexpr const char* ADD_DECIMAL = "DateTimeTranslator::addInputData(DECIMAL)";
  static constexpr const char* DECIMAL = "DateTimeTranslator::translateDecimalInput";
  static constexpr const char* CONVERT_DECIMAL =
      "DateTimeTranslator::convertDataToNaturalType(DECIMAL)";
  static constexpr const char* CONVERT_ASCII =
      "DateTimeTranslator::convertDataToNaturalType(ASCII_STRING)";
  static constexpr const char* CONVERT_UNICODE =
      "DateTimeTranslator::convertDataToNaturalType(UNICODE_STRING)";
  static constexpr const char* CONVERT_DATE =
      "DateTimeTranslator::convertDataToNaturalType(ODBCDATE)";
  static constexpr const char* CONVERT_TIME =
      "DateTimeTranslator::convertDataToNaturalType(ODBCTIME)";
  static constexpr const char* CONVERT_TIMESTAMP =
      "DateTimeTranslator::convertDataToNaturalType(ODBCTIMESTAMP)";
  static constexpr const char* TEXT[7] = {
      "DateTimeTranslator::translateAsciiInput", "DateTimeTranslator::translateUCS2BEInput",
      "DateTimeTranslator::translateUCS2LEInput", "DateTimeTranslator::translateUCS4LEInput",
      "DateTimeTranslator::translateUCS4BEInput", "DateTimeTranslator::translateUTF8Input",
      "DateTimeTranslator::translateCESU8Input",
  };
};

// The value line of the structure and integer inputs.
template <class Print>
void traceValue(const MethodTraceScope& trace, bool encrypted, Print&& print) noexcept {
  zqtc::ostream* out = trace.stream(TRACE_SHIFT_METHOD, TRACE_LEVEL_INFO);
  if (out == nullptr) return;
  try {
    *out << "value";
    if (encrypted) {
      *out << '=' << ENCRYPTED_VALUE_TEXT;
    } else {
      *out << '=';
      print(*out);
    }
    *out << '\n';
    out->flush();
  } catch (...) {
    // The trace never keeps a value from being sent.
  }
}

void printValue(zqtc::ostream& out, const OdbcDate& v) { printDate(out, v); }
void printValue(zqtc::ostream& out, const OdbcTime& v) { printTime(out, v); }
void printValue(zqtc::ostream& out, const OdbcTimestamp& v) { printTimestampNanos(out, v); }
template <class Host>
void printValue(zqtc::ostream& out, const Host& v) {
  if constexpr (std::is_same_v<Host, std::int8_t>) {
    out.put(static_cast<char>(v));  // the byte itself
  } else if constexpr (std::is_signed_v<Host>) {
    out << static_cast<long long>(v);
  } else {
    out << static_cast<unsigned long long>(v);
  }
}

bool isEmptyTimestamp(const OdbcTimestamp& v) noexcept {
  return v.year == 0 && v.month == 0 && v.day == 0 && v.hour == 0 && v.minute == 0 &&
         v.second == 0 && v.fraction == 0;
}

bool isEmptyDate(const OdbcDate& v) noexcept { return v.year == 0 && v.month == 0 && v.day == 0; }

OdbcTimestamp atMidnight(const OdbcDate& d) noexcept {
  return OdbcTimestamp{d.year, d.month, d.day, 0, 0, 0, 0};
}

// The day-numbered value of a valid, non-empty timestamp whose date has a
// day number.
std::int64_t dayNumbered(std::uint8_t code, const OdbcTimestamp& t) noexcept {
  if (code == ORVEX_SQLTYPE_LONGDATE) return DT::longdateValue(t);
  if (code == ORVEX_SQLTYPE_SECONDDATE) return DT::seconddateValue(t);
  return DT::daydateValue(t.year, t.month, t.day);
}

constexpr std::int32_t TEXT_HOSTS[7] = {
    ORVEX_HOSTTYPE_ASCII,   ORVEX_HOSTTYPE_UCS2_BE, ORVEX_HOSTTYPE_UCS2_LE, ORVEX_HOSTTYPE_UCS4_LE,
    ORVEX_HOSTTYPE_UCS4_BE, ORVEX_HOSTTYPE_UTF8,    ORVEX_HOSTTYPE_CESU8,
};

int textSlot(std::int32_t hostType) noexcept {
  for (int i = 0; i < 7; ++i) {
    if (TEXT_HOSTS[i] == hostType) return i;
  }
  return 0;
}

}  // namespace

// -- Conversions --

template <class Natural, std::uint8_t Code>
Translator::Retcode DateTimeFamily<Natural, Code>::convertTimestampStruct(
    const OdbcTimestamp& v, Natural& natural, const TranslatorItem& item) const {
  const OdbcTime time{v.hour, v.minute, v.second};
  const OdbcDate date{v.year, v.month, v.day};
  if constexpr (Code == ORVEX_SQLTYPE_SECONDTIME || Code == ORVEX_SQLTYPE_TIME) {
    if (!DT::isValidTime(time)) {
      setIllegalValueError(item, v);
      return ORVEX_NOT_OK;
    }
    if constexpr (Code == ORVEX_SQLTYPE_TIME) {
      natural.value = time;
    } else {
      const bool midnight = v.hour == 0 && v.minute == 0 && v.second == 0;
      natural = midnight ? 0 : DT::secondtimeValue(v.hour, v.minute, v.second);
    }
  } else if constexpr (Code == ORVEX_SQLTYPE_DAYDATE || Code == ORVEX_SQLTYPE_DATE) {
    const bool empty = isEmptyDate(date);
    if (!DT::isValidDate(date) || (!empty && !DT::dayNumberDefined(v.year, v.month, v.day) &&
                                   Code == ORVEX_SQLTYPE_DAYDATE)) {
      setIllegalValueError(item, v);
      return ORVEX_NOT_OK;
    }
    if constexpr (Code == ORVEX_SQLTYPE_DATE) {
      natural.value = date;
    } else {
      natural = empty ? 0 : DT::daydateValue(v.year, v.month, v.day);
    }
  } else {
    const bool empty = isEmptyTimestamp(v);
    const bool numbered = Code != ORVEX_SQLTYPE_TIMESTAMP;
    if (!DT::isValidTimestamp(v) ||
        (!empty && numbered && !DT::dayNumberDefined(v.year, v.month, v.day))) {
      setIllegalValueError(item, v);
      return ORVEX_NOT_OK;
    }
    if constexpr (Code == ORVEX_SQLTYPE_TIMESTAMP) {
      natural.value = v;
    } else {
      natural = empty ? 0 : dayNumbered(Code, v);
    }
  }
  return ORVEX_OK;
}

template <class Natural, std::uint8_t Code>
Translator::Retcode DateTimeFamily<Natural, Code>::convertDateStruct(
    const OdbcDate& v, Natural& natural, const TranslatorItem& item) const {
  if constexpr (Code == ORVEX_SQLTYPE_SECONDTIME || Code == ORVEX_SQLTYPE_TIME) {
    (void)v;
    (void)natural;
    setConversionNotSupportedError(item, ORVEX_HOSTTYPE_DATE);
    return ORVEX_NOT_OK;
  } else {
    const bool empty = isEmptyDate(v);
    const bool numbered = IS_INTEGER<Natural>;
    if (!DT::isValidDate(v) || (!empty && numbered && !DT::dayNumberDefined(v.year, v.month, v.day))) {
      setIllegalValueError(item, v);
      return ORVEX_NOT_OK;
    }
    if constexpr (Code == ORVEX_SQLTYPE_DATE) {
      natural.value = v;
    } else if constexpr (Code == ORVEX_SQLTYPE_TIMESTAMP) {
      natural.value = atMidnight(v);
    } else {
      natural = empty ? 0 : static_cast<Natural>(dayNumbered(Code, atMidnight(v)));
    }
    return ORVEX_OK;
  }
}

template <class Natural, std::uint8_t Code>
Translator::Retcode DateTimeFamily<Natural, Code>::convertTimeStruct(
    const OdbcTime& v, Natural& natural, const TranslatorItem& item) const {
  if constexpr (Code == ORVEX_SQLTYPE_SECONDTIME || Code == ORVEX_SQLTYPE_TIME) {
    if (!DT::isValidTime(v)) {
      setIllegalValueError(item, v);
      return ORVEX_NOT_OK;
    }
    if constexpr (Code == ORVEX_SQLTYPE_TIME) {
      natural.value = v;
    } else {
      natural = DT::secondtimeValue(v.hour, v.minute, v.second);
    }
    return ORVEX_OK;
  } else {
    (void)v;
    (void)natural;
    setConversionNotSupportedError(item, ORVEX_HOSTTYPE_TIME);
    return ORVEX_NOT_OK;
  }
}

template <class Natural, std::uint8_t Code>
Translator::Retcode DateTimeFamily<Natural, Code>::convertString(std::uint32_t length,
                                                                 const std::uint8_t* text,
                                                                 Natural& natural,
                                                                 const TranslatorItem& item) const {
  bool ok = false;
  bool empty = false;
  if constexpr (Code == ORVEX_SQLTYPE_SECONDTIME || Code == ORVEX_SQLTYPE_TIME) {
    OdbcTime t{};
    ok = DT::parseTimeText(text, length, t, empty);
    if constexpr (Code == ORVEX_SQLTYPE_TIME) {
      natural.value = t;
      natural.empty = empty;
    } else {
      natural = empty ? 0 : DT::secondtimeValue(t.hour, t.minute, t.second);
    }
  } else if constexpr (Code == ORVEX_SQLTYPE_DAYDATE || Code == ORVEX_SQLTYPE_DATE) {
    OdbcDate d{};
    ok = DT::parseDateText(text, length, d, empty);
    if constexpr (Code == ORVEX_SQLTYPE_DATE) {
      natural.value = d;
    } else {
      ok = ok && (empty || DT::dayNumberDefined(d.year, d.month, d.day));
      natural = ok && !empty ? DT::daydateValue(d.year, d.month, d.day) : 0;
    }
  } else {
    OdbcTimestamp t{};
    ok = DT::parseTimestampText(text, length, t, empty);
    if constexpr (Code == ORVEX_SQLTYPE_TIMESTAMP) {
      natural.value = t;
    } else {
      ok = ok && (empty || DT::dayNumberDefined(t.year, t.month, t.day));
      natural = ok && !empty ? dayNumbered(Code, t) : 0;
    }
  }
  if (!ok) {
    setIllegalValueError(item, text, length);
    return ORVEX_NOT_OK;
  }
  return ORVEX_OK;
}

template <class Natural, std::uint8_t Code>
Translator::Retcode DateTimeFamily<Natural, Code>::addDataToParametersPart(
    ParametersPart& part, const TranslatorItem& item, std::int32_t hostType,
    const Natural& natural) {
  std::uint8_t bytes[8] = {};
  std::uint32_t count = 4;
  if constexpr (IS_INTEGER<Natural>) {
    count = sizeof(Natural);
    for (std::uint32_t i = 0; i < count; ++i) {
      bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(natural) >> (8 * i));
    }
  } else {
    const auto putDate = [&bytes](const auto& v) {
      if (v.year == 0 && v.month == 0 && v.day == 0) return;
      const auto year = static_cast<std::uint16_t>(v.year);
      bytes[0] = static_cast<std::uint8_t>(year);
      bytes[1] = static_cast<std::uint8_t>((year >> 8) | 0x80);
      bytes[2] = static_cast<std::uint8_t>(v.month - 1);
      bytes[3] = static_cast<std::uint8_t>(v.day);
    };
    const auto putTime = [](std::uint8_t* at, const auto& v, std::uint32_t milliseconds) {
      at[0] = static_cast<std::uint8_t>(v.hour | 0x80);
      at[1] = static_cast<std::uint8_t>(v.minute);
      const auto ms = static_cast<std::uint16_t>(v.second * 1000u + milliseconds);
      at[2] = static_cast<std::uint8_t>(ms);
      at[3] = static_cast<std::uint8_t>(ms >> 8);
    };
    if constexpr (Code == ORVEX_SQLTYPE_DATE) {
      putDate(natural.value);
    } else if constexpr (Code == ORVEX_SQLTYPE_TIME) {
      if (!natural.empty) putTime(bytes, natural.value, 0);
    } else {
      count = 8;
      if (!isEmptyTimestamp(natural.value)) {
        putDate(natural.value);
        putTime(bytes + 4, natural.value, natural.value.fraction / 1000000);
      }
    }
  }
  return addBytesToParametersPart(part, item, hostType, bytes, count);
}

// -- Inputs --

template <class Natural, std::uint8_t Code>
template <class Structure>
Translator::Retcode DateTimeFamily<Natural, Code>::structureInput(ParametersPart& part,
                                                                  const TranslatorItem& item,
                                                                  const Structure& value,
                                                                  const char* traceName,
                                                                  std::int32_t hostType) {
  using N = Names<IS_INTEGER<Natural>>;
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), traceName);
  traceValue(trace, isEncrypted(), [&value](zqtc::ostream& out) { printValue(out, value); });
  const Structure copy = value;
  Retcode rc;
  {
    ORVEX_METHOD_TRACE(add, item.traceRuntime(), N::ADD);
    Natural natural{};
    {
      const char* name = std::is_same_v<Structure, OdbcDate>   ? N::CONVERT_DATE
                         : std::is_same_v<Structure, OdbcTime> ? N::CONVERT_TIME
                                                               : N::CONVERT_TIMESTAMP;
      ORVEX_METHOD_TRACE(convert, item.traceRuntime(), name);
      if constexpr (std::is_same_v<Structure, OdbcDate>) {
        rc = convert.returns(convertDateStruct(copy, natural, item));
      } else if constexpr (std::is_same_v<Structure, OdbcTime>) {
        rc = convert.returns(convertTimeStruct(copy, natural, item));
      } else {
        rc = convert.returns(convertTimestampStruct(copy, natural, item));
      }
    }
    if (rc == ORVEX_OK) rc = addDataToParametersPart(part, item, hostType, natural);
    add.returns(rc);
  }
  return trace.returns(rc);
}

template <class Natural, std::uint8_t Code>
Translator::Retcode DateTimeFamily<Natural, Code>::translateInput(ParametersPart& part,
                                                                  const TranslatorItem& item,
                                                                  const OdbcTimestamp& value) {
  return structureInput(part, item, value,
                        "IntegerDateTimeTransaltor::translateInput(const SQL_TIMESTAMP_STRUCT&)",
                        ORVEX_HOSTTYPE_TIMESTAMP);
}

template <class Natural, std::uint8_t Code>
Translator::Retcode DateTimeFamily<Natural, Code>::translateInput(ParametersPart& part,
                                                                  const TranslatorItem& item,
                                                                  const OdbcTime& value) {
  return structureInput(part, item, value,
                        "IntegerDateTimeTransaltor::translateInput(const SQL_TIME_STRUCT&)",
                        ORVEX_HOSTTYPE_TIME);
}

template <class Natural, std::uint8_t Code>
Translator::Retcode DateTimeFamily<Natural, Code>::translateInput(ParametersPart& part,
                                                                  const TranslatorItem& item,
                                                                  const OdbcDate& value) {
  return structureInput(part, item, value,
                        "IntegerDateTimeTransaltor::translateInput(const SQL_DATE_STRUCT&)",
                        ORVEX_HOSTTYPE_DATE);
}

template <class Natural, std::uint8_t Code>
template <class Host>
Translator::Retcode DateTimeFamily<Natural, Code>::integerInput(ParametersPart& part,
                                                                const TranslatorItem& item,
                                                                const Host& value,
                                                                const char* traceName,
                                                                std::int32_t hostType) {
  if constexpr (!IS_INTEGER<Natural>) {
    (void)traceName;
    (void)part;
    (void)value;
    setConversionNotSupportedError(item, hostType);  // error 14
    return ORVEX_NOT_OK;
  } else {
    ORVEX_METHOD_TRACE(trace, item.traceRuntime(), traceName);
    traceValue(trace, isEncrypted(), [&value](zqtc::ostream& out) { printValue(out, value); });
    if (!std::in_range<Natural>(value)) {
      if (isEncrypted()) {
        item.setRuntimeError(RuntimeError::NUMERIC_OVERFLOW, indexArgument(),
                             printHostTypeName(hostType), sqlTypeName());
        return trace.returns(ORVEX_OVERFLOW);
      }
      char text[24];
      const auto end = std::to_chars(text, text + sizeof text - 1, value).ptr;
      *end = 0;
      item.setRuntimeError(RuntimeError::NUMERIC_OVERFLOW_WITH_VALUE, indexArgument(),
                           printHostTypeName(hostType), sqlTypeName(),
                           static_cast<const char*>(text));
      return trace.returns(ORVEX_OVERFLOW);
    }
    ORVEX_METHOD_TRACE(add, item.traceRuntime(), Names<true>::ADD);
    Natural natural = 0;
    {
      ORVEX_METHOD_TRACE(convert, item.traceRuntime(), Names<true>::CONVERT_INTEGER);
      natural = static_cast<Natural>(value);
      convert.returns(ORVEX_OK);
    }
    const Retcode rc = add.returns(addDataToParametersPart(part, item, hostType, natural));
    return trace.returns(rc);
  }
}

#define ORVEX_DATE_TIME_INTEGER_INPUT(Type, name, host)                                         \
  template <class Natural, std::uint8_t Code>                                                   \
  Translator::Retcode DateTimeFamily<Natural, Code>::translateInput(                            \
      ParametersPart& part, const TranslatorItem& item, const Type& value) {                    \
    return integerInput(part, item, value, "IntegerDateTimeTranslator::translateInput(" name ")", \
                        host);                                                                  \
  }
ORVEX_DATE_TIME_INTEGER_INPUT(std::uint64_t, "const uint64_t&", ORVEX_HOSTTYPE_UINT8)
ORVEX_DATE_TIME_INTEGER_INPUT(std::uint32_t, "const unsigned int&", ORVEX_HOSTTYPE_UINT4)
ORVEX_DATE_TIME_INTEGER_INPUT(std::uint16_t, "const unsigned short&", ORVEX_HOSTTYPE_UINT2)
ORVEX_DATE_TIME_INTEGER_INPUT(std::uint8_t, "const unsigned char&", ORVEX_HOSTTYPE_UINT1)
ORVEX_DATE_TIME_INTEGER_INPUT(std::int64_t, "const int64_t&", ORVEX_HOSTTYPE_INT8)
ORVEX_DATE_TIME_INTEGER_INPUT(std::int32_t, "const int&", ORVEX_HOSTTYPE_INT4)
ORVEX_DATE_TIME_INTEGER_INPUT(std::int16_t, "const short&", ORVEX_HOSTTYPE_INT2)
ORVEX_DATE_TIME_INTEGER_INPUT(std::int8_t, "const signed char&", ORVEX_HOSTTYPE_INT1)
#undef ORVEX_DATE_TIME_INTEGER_INPUT

template <class Natural, std::uint8_t Code>
Translator::Retcode DateTimeFamily<Natural, Code>::textInput(
    ParametersPart& part, const TranslatorItem& item, std::int32_t hostType,
    const char* traceName, const void* data, const std::int64_t* indicator,
    std::int64_t bufferLength, bool terminate) {
  using N = Names<IS_INTEGER<Natural>>;
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), traceName);
  traceHostData(trace, isEncrypted(), characterHostEncoding(hostType), data, bufferLength,
                indicator);
  std::int64_t length = 0;
  if (!textLength(item, hostType, data, indicator, bufferLength, terminate, length)) {
    return trace.returns(ORVEX_NOT_OK);
  }
  ORVEX_METHOD_TRACE(add, item.traceRuntime(), N::ADD);
  Natural natural{};
  Retcode rc;
  {
    const bool wide = characterHostOf(hostType).unitSize != 1;
    ORVEX_METHOD_TRACE(convert, item.traceRuntime(),
                       wide ? N::CONVERT_UNICODE : N::CONVERT_ASCII);
    OwnedBytes text;
    if (length == 0) {
      rc = convertString(0, nullptr, natural, item);
    } else if (!wide) {
      rc = convertString(static_cast<std::uint32_t>(length), static_cast<const std::uint8_t*>(data),
                         natural, item);
    } else if (!createEncodedStringFromInput(item, hostType, data,
                                             static_cast<std::uint64_t>(length), text)) {
      rc = ORVEX_NOT_OK;
    } else {
      rc = convertString(static_cast<std::uint32_t>(text.length()), text.data(), natural, item);
    }
    convert.returns(rc);
  }
  if (rc == ORVEX_OK) rc = addDataToParametersPart(part, item, hostType, natural);
  add.returns(rc);
  return trace.returns(rc);
}

template <class Natural, std::uint8_t Code>
Translator::Retcode DateTimeFamily<Natural, Code>::translateAsciiInput(
    ParametersPart& part, const TranslatorItem& item, const void* data,
    const std::int64_t* indicator, std::int64_t bufferLength, bool terminate, bool) {
  return textInput(part, item, ORVEX_HOSTTYPE_ASCII, Names<IS_INTEGER<Natural>>::TEXT[0], data,
                   indicator, bufferLength, terminate);
}

#define ORVEX_DATE_TIME_TEXT_INPUT(name, host)                                                 \
  template <class Natural, std::uint8_t Code>                                                  \
  Translator::Retcode DateTimeFamily<Natural, Code>::name(                                     \
      ParametersPart& part, const TranslatorItem& item, const void* data,                      \
      const std::int64_t* indicator, std::int64_t bufferLength, bool terminate) {              \
    return textInput(part, item, host, Names<IS_INTEGER<Natural>>::TEXT[textSlot(host)], data, \
                     indicator, bufferLength, terminate);                                      \
  }
ORVEX_DATE_TIME_TEXT_INPUT(translateUCS2BEInput, ORVEX_HOSTTYPE_UCS2_BE)
ORVEX_DATE_TIME_TEXT_INPUT(translateUCS2LEInput, ORVEX_HOSTTYPE_UCS2_LE)
ORVEX_DATE_TIME_TEXT_INPUT(translateUCS4LEInput, ORVEX_HOSTTYPE_UCS4_LE)
ORVEX_DATE_TIME_TEXT_INPUT(translateUCS4BEInput, ORVEX_HOSTTYPE_UCS4_BE)
ORVEX_DATE_TIME_TEXT_INPUT(translateUTF8Input, ORVEX_HOSTTYPE_UTF8)
ORVEX_DATE_TIME_TEXT_INPUT(translateCESU8Input, ORVEX_HOSTTYPE_CESU8)
#undef ORVEX_DATE_TIME_TEXT_INPUT

template <class Natural, std::uint8_t Code>
Translator::Retcode DateTimeFamily<Natural, Code>::translateDecimalInput(
    ParametersPart& part, const TranslatorItem& item, const void* data,
    const std::int64_t* indicator, std::int64_t byteLength) {
  using N = Names<IS_INTEGER<Natural>>;
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), N::DECIMAL);
  ORVEX_METHOD_TRACE(add, item.traceRuntime(), N::ADD_DECIMAL);
  Natural natural{};
  Retcode rc;
  {
    ORVEX_METHOD_TRACE(convert, item.traceRuntime(), N::CONVERT_DECIMAL);
    char digits[14];
    if (Code == ORVEX_SQLTYPE_SECONDTIME || Code == ORVEX_SQLTYPE_DAYDATE) {
      setConversionNotSupportedError(item, ORVEX_HOSTTYPE_DECIMAL);
      rc = ORVEX_NOT_OK;
    } else if (!decimalToDigits(item, data, indicator, byteLength, digits)) {
      rc = ORVEX_NOT_OK;
    } else {
      rc = convertString(14, reinterpret_cast<const std::uint8_t*>(digits), natural, item);
    }
    convert.returns(rc);
  }
  if (rc == ORVEX_OK) rc = addDataToParametersPart(part, item, ORVEX_HOSTTYPE_DECIMAL, natural);
  add.returns(rc);
  return trace.returns(rc);
}

// ---- The seven classes ----

#define ORVEX_DATE_TIME_LEAF(Class, Natural, Code)                                   \
  template class DateTimeFamily<Natural, Code>;                                      \
  Class::Class(std::uint32_t index, const ParameterMetaData& metadata,               \
               const TranslatorItem& item)                                           \
      : DateTimeFamily<Natural, Code>(index, metadata, item) {                       \
    ORVEX_METHOD_TRACE(trace, item.traceRuntime(), #Class "::" #Class "(ParameterMetaData)"); \
    this->setInputOperations(INPUT_TABLE<DateTimeFamily<Natural, Code>>);           \
  }
ORVEX_DATE_TIME_LEAF(SecondtimeTranslator, std::int32_t, ORVEX_SQLTYPE_SECONDTIME)
ORVEX_DATE_TIME_LEAF(DaydateTranslator, std::int32_t, ORVEX_SQLTYPE_DAYDATE)
ORVEX_DATE_TIME_LEAF(LongdateTranslator, std::int64_t, ORVEX_SQLTYPE_LONGDATE)
ORVEX_DATE_TIME_LEAF(SeconddateTranslator, std::int64_t, ORVEX_SQLTYPE_SECONDDATE)
ORVEX_DATE_TIME_LEAF(TimeTranslator, StructureValue<OdbcTime>, ORVEX_SQLTYPE_TIME)
ORVEX_DATE_TIME_LEAF(DateTranslator, StructureValue<OdbcDate>, ORVEX_SQLTYPE_DATE)
ORVEX_DATE_TIME_LEAF(TimestampTranslator, StructureValue<OdbcTimestamp>, ORVEX_SQLTYPE_TIMESTAMP)
#undef ORVEX_DATE_TIME_LEAF

}  // namespace ORVEX::Conversion
