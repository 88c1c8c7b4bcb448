// ORVEX::Conversion::GenericNumericTranslator and its six classes: the
// parameter translators of TINYINT, SMALLINT, INT, BIGINT, REAL and DOUBLE
// columns. They take a host value of any of 24 host types, check that it
// fits the column and write it as one field in the column's natural binary
// form (little-endian; REAL and DOUBLE as their IEEE bit patterns), or as
// cipher text for a column encrypted on the client. Input only: values read
// back go through the output conversion.
//
// Every host kind takes three layers, each traced under its own name: the
// input operation (the "value" or "data" line; an encrypted column's value
// shows as "*** (encrypted)"), addInputData (hands the natural value to the
// writer) and convertDataToNaturalType (the only layer that converts).
//
// Rules:
// * A refused value sets one runtime error on the item and returns
//   ORVEX_NOT_OK; nothing is added to the parameters part. A full part
//   gives ORVEX_BUFFER_FULL and is left as it was.
// * Ranges are tested on the unconverted value: integer host values are
//   widened with their own signedness (an unsigned value is never read as
//   negative); floating values into integer columns are compared exactly
//   with the column's bounds and then truncated toward zero; REAL rounds
//   to nearest, ties to even; NaN and infinities are refused by every
//   column; integer host values into REAL and DOUBLE are never refused.
// * Character host values are number texts (number_text.h), read without a
//   copy and never past their length; UCS-2 and UCS-4 texts lose their
//   trailing blanks and end at their first zero character.
// * TINYINT below data format version 7 also takes the words TRUE, FALSE
//   and UNKNOWN (NULL), in any case.
// * No state changes after construction; one statement uses a translator
//   at a time.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/decimal/decimal128.h"
#include "interfaces/orvex/impl/translators/translator.h"
#include "interfaces/orvex/sql_type.h"

namespace ORVEX::Conversion {

template <class Natural, std::uint8_t TypeCode>
class GenericNumericTranslator : public Translator {
 public:
  GenericNumericTranslator(std::uint32_t index, const ParameterMetaData& metadata,
                           const TranslatorItem& item);
  ~GenericNumericTranslator() override;

  // Under random encryption an integer value's plaintext begins with the
  // null marker 1; REAL and DOUBLE values are encrypted bare.
  static constexpr bool hasNullMarker = TypeCode <= ORVEX_SQLTYPE_BIGINT;

  Retcode translateInput(ParametersPart&, const TranslatorItem&, const OdbcNumeric& value,
                         std::int32_t scale);
  Retcode translateInput(ParametersPart&, const TranslatorItem&, const float&);
  Retcode translateInput(ParametersPart&, const TranslatorItem&, const double&);
#include "interfaces/orvex/impl/translators/integer_input_declarations.inc"
  using Translator::translateInput;
#include "interfaces/orvex/impl/translators/text_input_declarations.inc"
#include "interfaces/orvex/impl/translators/decimal_input_declarations.inc"

  // ---- The conversions, each of one road (public for their tests) ----

  // A number text of `length` bytes into the natural value; the TINYINT
  // words may set `isNull` instead. 0, or 1 with error 39, 38 or 34.
  Retcode convertStringToNaturalType(std::int32_t hostType, const std::uint8_t* text,
                                     std::uint64_t length, Natural& natural, bool& isNull,
                                     const TranslatorItem& item) const noexcept;
  // A double read from a text into the natural value (a REAL checks its
  // range): 0, or 1 with error 34.
  Retcode naturalOfDouble(std::int32_t hostType, double d, Natural& natural,
                          const TranslatorItem& item) const noexcept;
  // A Decimal128 into the natural value: 0, or 1 with error 34 (out of
  // range, the infinity marker) or 33 (the NULL marker).
  Retcode convertDecimalToNaturalType(std::int32_t hostType, const Decimal128& value,
                                      Natural& natural, const TranslatorItem& item) const noexcept;
  // The value writer: the natural value as one finished field; 0, 1 (error
  // 32 when a field is already open; the encryption's errors) or 5.
  Retcode addNaturalValue(ParametersPart& part, Natural natural, std::int32_t hostType,
                          const TranslatorItem& item);
  // The same field of a column that is not encrypted, put straight at the
  // end of the row where it fits and no field is open; else addNaturalValue.
  Retcode appendNaturalField(ParametersPart& part, Natural natural, std::int32_t hostType,
                             const TranslatorItem& item);
  // The direct writer of a present value of the integer or floating host
  // type Host (FixedValueWriters): the range test of the typed operation,
  // then the type code and the value bytes at the end of the row; a full
  // part, an open field and the method trace take the typed operation's
  // road. Public for the table of writers.
  template <class Host>
  static Retcode writeFixedValue(Translator& translator, ParametersPart& part,
                                 const TranslatorItem& item, const void* data);
  // The direct writer of ASCII values of a REAL or DOUBLE column
  // (AsciiValueWriter): a present plain number text of the length its
  // indicator gives is read and written by writePlainText, any other value
  // goes to translateBoundInput.
  static Retcode writeAsciiValue(Translator& translator, ParametersPart& part,
                                 const Parameter& binding, const TranslatorItem& item,
                                 std::int64_t row, std::int64_t rowSize);

 private:
  // Layer 2 and 3 of the binary kinds: `Wide` is std::int64_t or
  // std::uint64_t (the integers widened), float or double.
  template <class Wide>
  Retcode addNumber(ParametersPart& part, const TranslatorItem& item, std::int32_t hostType,
                    Wide value);
  template <class Wide>
  Retcode convertNumber(std::int32_t hostType, Wide value, Natural& natural,
                        const TranslatorItem& item) const noexcept;
  // The input operation of a binary kind: its trace and value line.
  template <class Host>
  Retcode binaryInput(const char* traceName, ParametersPart& part, const TranslatorItem& item,
                      std::int32_t hostType, const Host& value);
  // A REAL or DOUBLE column's common value in one step: a plain number
  // text (NumberText::readPlainDouble) of `length` bytes written as the
  // field with the results and bytes of the character road, when the
  // column is not encrypted and the method trace is off. False, nothing
  // done, for any other value.
  bool writePlainText(ParametersPart& part, const TranslatorItem& item, const void* data,
                      std::int64_t length, Retcode& result);
  // The character road from the input operation down.
  Retcode textInput(const char* traceName, ParametersPart& part, const TranslatorItem& item,
                    std::int32_t hostType, const void* data, const std::int64_t* indicator,
                    std::int64_t bufferLength, bool terminate);
  Retcode addTextData(ParametersPart& part, const TranslatorItem& item, std::int32_t hostType,
                      const void* data, std::int64_t length);
  // The writer of the character road: a TINYINT word UNKNOWN writes NULL.
  Retcode addDataToParametersPart(ParametersPart& part, Natural natural, bool isNull,
                                  std::int32_t hostType, const TranslatorItem& item);
  // The DECIMAL road, also of the packed kinds (`definition` the DECIMAL
  // length word 0x4000PPSS; `room` the bytes bound, 0 when unknown).
  Retcode addDecimalData(ParametersPart& part, const TranslatorItem& item, std::int32_t hostType,
                         const void* data, std::uint32_t definition, std::int64_t room = 0);
  Retcode packedInput(const char* traceName, ParametersPart& part, const TranslatorItem& item,
                      std::int32_t hostType, const void* data, std::uint32_t definition);
  Retcode decFloatInput(const char* traceName, ParametersPart& part, const TranslatorItem& item,
                        std::int32_t hostType, const void* data, const std::int64_t* indicator,
                        std::int64_t byteLength);
  // Writes and closes the TINYINT NULL field (129), or an encrypted NULL.
  Retcode addNullValue(ParametersPart& part, std::int32_t hostType, const TranslatorItem& item);
};

extern template class GenericNumericTranslator<std::uint8_t, ORVEX_SQLTYPE_TINYINT>;
extern template class GenericNumericTranslator<std::int16_t, ORVEX_SQLTYPE_SMALLINT>;
extern template class GenericNumericTranslator<std::int32_t, ORVEX_SQLTYPE_INT>;
extern template class GenericNumericTranslator<std::int64_t, ORVEX_SQLTYPE_BIGINT>;
extern template class GenericNumericTranslator<float, ORVEX_SQLTYPE_REAL>;
extern template class GenericNumericTranslator<double, ORVEX_SQLTYPE_DOUBLE>;

#define ORVEX_NUMERIC_TRANSLATOR(Class, Natural, Code)                                         \
  class Class final : public GenericNumericTranslator<Natural, Code> {                         \
   public:                                                                                     \
    Class(std::uint32_t index, const ParameterMetaData& metadata, const TranslatorItem& item); \
    ~Class() override;                                                                         \
  }
ORVEX_NUMERIC_TRANSLATOR(TinyIntTranslator, std::uint8_t, ORVEX_SQLTYPE_TINYINT);
ORVEX_NUMERIC_TRANSLATOR(SmallIntTranslator, std::int16_t, ORVEX_SQLTYPE_SMALLINT);
ORVEX_NUMERIC_TRANSLATOR(IntTranslator, std::int32_t, ORVEX_SQLTYPE_INT);
ORVEX_NUMERIC_TRANSLATOR(BigIntTranslator, std::int64_t, ORVEX_SQLTYPE_BIGINT);
ORVEX_NUMERIC_TRANSLATOR(RealTranslator, float, ORVEX_SQLTYPE_REAL);
ORVEX_NUMERIC_TRANSLATOR(DoubleTranslator, double, ORVEX_SQLTYPE_DOUBLE);
#undef ORVEX_NUMERIC_TRANSLATOR

}  // namespace ORVEX::Conversion
