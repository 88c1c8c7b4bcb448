// ORVEX::Conversion::DecimalTranslator: the parameter translator of DECIMAL
// (type code 5). Every accepted host value ends in one field:
//
//   DECIMAL (5) + the normalized Decimal128   integers, packed decimals,
//                                             DECFLOAT, SQL_NUMERIC_STRUCT;
//                                             text, FLOAT and DOUBLE of an
//                                             encrypted column
//   STRING (29) + decimal text, "." as point  text of a plain column (the
//                                             server parses it)
//   REAL (6) / DOUBLE (7) + the host value    FLOAT / DOUBLE of a plain column
//
// The translator never rounds, rescales or range-checks a value against the
// parameter's precision and scale: the server does. The connection's
// decimal point separator is replaced by "." in the text it passes on; the
// encrypted path parses only ".". A DECFLOAT infinity or NaN is refused
// (error 12): its bits would read as the NULL marker. A failed value leaves
// the row as it was. Host types without an operation here get the base's
// error 14.
#pragma once

#include "interfaces/orvex/impl/decimal/decimal128.h"
#include "interfaces/orvex/impl/translators/translator.h"

namespace ORVEX::Conversion {

class DecimalTranslator : public Translator {
 public:
  DecimalTranslator(std::uint32_t index, const ParameterMetaData& metadata,
                    const TranslatorItem& item, char decimalSeparator);
  ~DecimalTranslator() override;

  Retcode translateInput(ParametersPart&, const TranslatorItem&, const OdbcNumeric& value,
                         std::int32_t scale);
  Retcode translateInput(ParametersPart&, const TranslatorItem&, const float&);
  Retcode translateInput(ParametersPart&, const TranslatorItem&, const double&);
#include "interfaces/orvex/impl/translators/integer_input_declarations.inc"
  using Translator::translateInput;
#include "interfaces/orvex/impl/translators/text_input_declarations.inc"
#include "interfaces/orvex/impl/translators/decimal_input_declarations.inc"

  char decimalSeparator() const noexcept { return decimalSeparator_; }

 private:
  template <class Integer>
  Retcode integerInput(const char* traceName, ParametersPart& part, const TranslatorItem& item,
                       Integer value);
  template <class Floating>
  Retcode floatingInput(const char* traceName, ParametersPart& part, const TranslatorItem& item,
                        std::int32_t hostType, Floating value);
  Retcode textInput(const char* traceName, ParametersPart& part, const TranslatorItem& item,
                    std::int32_t hostType, const void* data, const std::int64_t* indicator,
                    std::int64_t bufferLength, bool terminate);
  // The packed value of `descriptor` (0x4000PPSS): errors 40, 28, 29, 12.
  Retcode packedInput(ParametersPart& part, const TranslatorItem& item, std::int32_t hostType,
                      const void* data, std::int64_t descriptor);
  Retcode decFloatInput(const char* traceName, ParametersPart& part, const TranslatorItem& item,
                        std::int32_t hostType, const void* data, const std::int64_t* indicator,
                        std::int64_t byteLength);
  // Normalizes and writes the DECIMAL field (encrypted for an encrypted
  // column).
  Retcode addDataToParametersPart(ParametersPart& part, const TranslatorItem& item,
                                  Decimal128 value);
  // The decimal text as a STRING field, the separator replaced by ".".
  Retcode addStringDataToParametersPart(ParametersPart& part, const TranslatorItem& item,
                                        const std::uint8_t* text, std::uint64_t length);
  // The bytes as one finished field of `typeCode` (error 32 when a field
  // is open).
  Retcode addField(ParametersPart& part, const TranslatorItem& item, std::uint8_t typeCode,
                   const std::uint8_t* bytes, std::uint64_t length, std::int32_t hostType);

  // Runtime error 12 naming the host type.
  void setInvalidNumberError(const TranslatorItem& item, std::int32_t hostType) const noexcept;

  char decimalSeparator_;
};

}  // namespace ORVEX::Conversion
