// The parameter translators of the date and time types: DateTranslator
// (DATE, 14), TimeTranslator (TIME, 15), TimestampTranslator (TIMESTAMP,
// 16), LongdateTranslator (61), SeconddateTranslator (62),
// DaydateTranslator (63) and SecondtimeTranslator (64).
//
// Accepted host values: the ODBC date, time and timestamp structures (a
// day has no time of day and a time no date: those pairs give error 14),
// date and time text in the seven host encodings (datetime/datetime_text.h;
// trailing U+0020 units dropped, UCS-2 and UCS-4 read through CESU-8), a
// 14-digit DECIMAL YYYYMMDDHHMMSS in the business-suite SQL mode (not for
// DAYDATE and SECONDTIME), and for the four day-numbered types the eight
// integer host types, taken as the wire value itself (range-checked to its
// width: error 10, ORVEX_OVERFLOW). Every other host type is the base's
// error 14.
//
// Values are checked before anything is written (datetime/calendar.h): an
// illegal value is error 16 (DATE, DAYDATE), 20 (TIME, SECONDTIME) or 24
// (the timestamps) quoting the value, never another date; the dates
// 1582-10-05 to 1582-10-14, which have no day number, are illegal for the
// day-numbered types. The errors of an encrypted column never quote its
// value (15, 19, 23 and 9 instead). The empty value (blank text, all-zero structures and
// digits) is 0 for the day-numbered types and all-zero bytes otherwise.
//
// Wire fields, little-endian, the type code then the value (no length):
//   DAYDATE, SECONDTIME       4 bytes, the value
//   LONGDATE, SECONDDATE      8 bytes, the value
//   DATE     year | 0x8000 (16 bits), month - 1, day
//   TIME     hour | 0x80, minute, second * 1000 (16 bits)
//   TIMESTAMP  the DATE bytes, then the TIME bytes with the milliseconds
//              of the fraction added
// An encrypted column gets the value bytes (without type code) through the
// column cipher. A value that fails leaves the row as it was; a part
// without room gives ORVEX_BUFFER_FULL.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/translators/translator.h"
#include "interfaces/orvex/sql_type.h"

namespace ORVEX::Conversion {

// What all seven share: the business-suite mode of the connection (the only
// mode that takes DECIMAL values) and the reports and steps below.
class AbstractDateTimeTranslator : public Translator {
 public:
  AbstractDateTimeTranslator(std::uint32_t index, const ParameterMetaData& metadata,
                             const TranslatorItem& item);

  bool businessSuiteMode() const noexcept { return businessSuiteMode_; }

 protected:
  // The 14 ASCII digits YYYYMMDDHHMMSS of a DECIMAL host value into
  // `digits`; false with the error recorded (14 outside the business-suite
  // mode, 27, 28, the precision and scale error, 30, 12, the digit count
  // error), the messages chosen by the type code.
  bool decimalToDigits(const TranslatorItem& item, const void* data,
                       const std::int64_t* indicator, std::int64_t length,
                       char (&digits)[14]) const noexcept;
  // Error `withText` quoting `length` bytes of `text`; `withoutText` when
  // the quote cannot be allocated.
  void setIllegalValueError(const TranslatorItem& item, const std::uint8_t* text,
                            std::uint64_t length) const noexcept;
  // The same quoting a structure as "%.04d-%.02d-%.02d", "%.02d:%.02d:%.02d"
  // or the timestamp with its nine fraction digits.
  void setIllegalValueError(const TranslatorItem& item, const OdbcDate& value) const noexcept;
  void setIllegalValueError(const TranslatorItem& item, const OdbcTime& value) const noexcept;
  void setIllegalValueError(const TranslatorItem& item,
                            const OdbcTimestamp& value) const noexcept;
  // Writes [type code][bytes] as one field, or the bytes through the column
  // cipher: 0, 1 (error 32 naming `hostType` when a field is open), 5.
  Retcode addBytesToParametersPart(ParametersPart& part, const TranslatorItem& item,
                                   std::int32_t hostType, const std::uint8_t* bytes,
                                   std::uint32_t count);
  // The effective length of a text host value (error 71 for a bad
  // indicator; a null data address is the empty text); trailing U+0020
  // units dropped.
  bool textLength(const TranslatorItem& item, std::int32_t hostType, const void* data,
                  const std::int64_t* indicator, std::int64_t bufferLength, bool terminate,
                  std::int64_t& length) const noexcept;

 private:
  // The illegal-value errors of the type, quoting `text`.
  void reportIllegal(const TranslatorItem& item, const char* text) const noexcept;

  bool businessSuiteMode_;
};

// The three steps of every host value (the input operation, addInputData
// and convertDataToNaturalType, each a traced scope) over the natural value
// `Natural` of type code `Code`: an integer for the day-numbered types, an
// ODBC structure with an empty flag for DATE, TIME and TIMESTAMP.
template <class Natural, std::uint8_t Code>
class DateTimeFamily : public AbstractDateTimeTranslator {
 public:
  using AbstractDateTimeTranslator::AbstractDateTimeTranslator;

  Retcode translateInput(ParametersPart&, const TranslatorItem&, const OdbcTimestamp&);
  Retcode translateInput(ParametersPart&, const TranslatorItem&, const OdbcTime&);
  Retcode translateInput(ParametersPart&, const TranslatorItem&, const OdbcDate&);
#include "interfaces/orvex/impl/translators/integer_input_declarations.inc"
  using Translator::translateInput;
#include "interfaces/orvex/impl/translators/text_input_declarations.inc"
  Retcode translateDecimalInput(ParametersPart&, const TranslatorItem&, const void* data,
                                const std::int64_t* indicator, std::int64_t byteLength);

 protected:
  // The conversions into the natural value: 0, or 1 with the error set.
  Retcode convertTimestampStruct(const OdbcTimestamp& value, Natural& natural,
                                 const TranslatorItem& item) const;
  Retcode convertDateStruct(const OdbcDate& value, Natural& natural,
                            const TranslatorItem& item) const;
  Retcode convertTimeStruct(const OdbcTime& value, Natural& natural,
                            const TranslatorItem& item) const;
  Retcode convertString(std::uint32_t length, const std::uint8_t* text, Natural& natural,
                        const TranslatorItem& item) const;
  // The natural value's field.
  Retcode addDataToParametersPart(ParametersPart& part, const TranslatorItem& item,
                                  std::int32_t hostType, const Natural& natural);

 private:
  template <class Host>
  Retcode integerInput(ParametersPart& part, const TranslatorItem& item, const Host& value,
                       const char* traceName, std::int32_t hostType);
  template <class Structure>
  Retcode structureInput(ParametersPart& part, const TranslatorItem& item,
                         const Structure& value, const char* traceName, std::int32_t hostType);
  Retcode textInput(ParametersPart& part, const TranslatorItem& item, std::int32_t hostType,
                    const char* traceName, const void* data, const std::int64_t* indicator,
                    std::int64_t bufferLength, bool terminate);
};

// The natural values of DATE, TIME and TIMESTAMP: the structure, and for
// TIME the empty flag (the others recognise their all-zero fields).
template <class Structure>
struct StructureValue {
  Structure value{};
  bool empty = false;
};

#define ORVEX_DATE_TIME_LEAF(Class, Natural, Code)                                          \
  class Class final : public DateTimeFamily<Natural, Code> {                                \
   public:                                                                                  \
    Class(std::uint32_t index, const ParameterMetaData& metadata, const TranslatorItem& item); \
  }
ORVEX_DATE_TIME_LEAF(SecondtimeTranslator, std::int32_t, ORVEX_SQLTYPE_SECONDTIME);
ORVEX_DATE_TIME_LEAF(DaydateTranslator, std::int32_t, ORVEX_SQLTYPE_DAYDATE);
ORVEX_DATE_TIME_LEAF(LongdateTranslator, std::int64_t, ORVEX_SQLTYPE_LONGDATE);
ORVEX_DATE_TIME_LEAF(SeconddateTranslator, std::int64_t, ORVEX_SQLTYPE_SECONDDATE);
ORVEX_DATE_TIME_LEAF(TimeTranslator, StructureValue<OdbcTime>, ORVEX_SQLTYPE_TIME);
ORVEX_DATE_TIME_LEAF(DateTranslator, StructureValue<OdbcDate>, ORVEX_SQLTYPE_DATE);
ORVEX_DATE_TIME_LEAF(TimestampTranslator, StructureValue<OdbcTimestamp>, ORVEX_SQLTYPE_TIMESTAMP);
#undef ORVEX_DATE_TIME_LEAF

}  // namespace ORVEX::Conversion
