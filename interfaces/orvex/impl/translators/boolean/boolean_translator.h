// ORVEX::Conversion::BooleanTranslator: the parameter translator of
// BOOLEAN (type code 28). The field is the type code and one byte: 0 FALSE,
// 1 UNKNOWN, 2 TRUE.
//
// Host values:
//   numbers (the eight integers, FLOAT, DOUBLE)   0 (also -0.0) FALSE, any
//                                                 other value TRUE
//   decimals (DECIMAL, the packed Orbis forms, DECFLOAT, NUMERIC)  a
//                                                 magnitude of 1 or more
//                                                 TRUE, below 1 FALSE
//   text (seven encodings) and BINARY             a non-empty prefix of
//                 TRUE, FALSE or UNKNOWN in any case, "1", "0", the empty
//                 text and a text starting with a zero byte (UNKNOWN);
//                 anything else error 37 quoting the text (32 without it
//                 for an encrypted column). Blanks count;
//                 only UCS-2 and UCS-4 text loses its trailing U+0020.
// Every other host type is the base's error 14. A null data address is
// error 40; nothing is read past the length the binding gives, and packed
// or DECFLOAT data shorter than its form is refused (errors 30 and 43).
// Encrypted columns: FALSE and TRUE are encrypted, UNKNOWN is the
// encrypted NULL.
#pragma once

#include "interfaces/orvex/impl/decimal/decimal128.h"
#include "interfaces/orvex/impl/translators/translator.h"

namespace ORVEX::Conversion {

class BooleanTranslator final : public Translator {
 public:
  static constexpr std::uint8_t FALSE_VALUE = 0;
  static constexpr std::uint8_t UNKNOWN_VALUE = 1;
  static constexpr std::uint8_t TRUE_VALUE = 2;

  BooleanTranslator(std::uint32_t index, const ParameterMetaData& metadata,
                    const TranslatorItem& item);

  Retcode translateInput(ParametersPart&, const TranslatorItem&, const OdbcNumeric& value,
                         std::int32_t scale);
  Retcode translateInput(ParametersPart&, const TranslatorItem&, const float&);
  Retcode translateInput(ParametersPart&, const TranslatorItem&, const double&);
#include "interfaces/orvex/impl/translators/integer_input_declarations.inc"
  using Translator::translateInput;
  Retcode translateBinaryInput(ParametersPart&, const TranslatorItem&, const void* data,
                               const std::int64_t* indicator, std::int64_t bufferLength);
#include "interfaces/orvex/impl/translators/text_input_declarations.inc"
#include "interfaces/orvex/impl/translators/decimal_input_declarations.inc"

  // The keyword match of a text of `length` bytes: 0 with `value` set, or
  // 1 with error 37.
  Retcode convertStringToNaturalType(const std::uint8_t* text, std::uint64_t length,
                                     std::uint8_t& value, const TranslatorItem& item) const;

 private:
  template <class Number>
  Retcode numberInput(ParametersPart& part, const TranslatorItem& item, const Number& value,
                      const char* traceName, std::int32_t hostType);
  Retcode textInput(ParametersPart& part, const TranslatorItem& item, std::int32_t hostType,
                    const char* traceName, const void* data, const std::int64_t* indicator,
                    std::int64_t bufferLength, bool terminate);
  Retcode packedInput(ParametersPart& part, const TranslatorItem& item, std::int32_t hostType,
                      const char* traceName, const void* data, std::uint32_t descriptor,
                      std::int64_t byteLength);
  Retcode decFloatInput(ParametersPart& part, const TranslatorItem& item, std::int32_t hostType,
                        const char* traceName, const void* data, const std::int64_t* indicator,
                        std::int64_t byteLength);
  // The decimal rule: 0 with `value` set, or 1 with error 33 for the NULL
  // marker.
  Retcode convertDecimalToNaturalType(std::int32_t hostType, const Decimal128& decimal,
                                      std::uint8_t& value, const TranslatorItem& item) const;
  // addInputData: runs `convert` (the traced convertDataToNaturalType
  // `convertName`, filling the byte) and writes the byte.
  template <class Convert>
  Retcode addInputData(ParametersPart& part, const TranslatorItem& item, std::int32_t hostType,
                       const char* convertName, Convert&& convert);
  Retcode addDataToParametersPart(ParametersPart& part, std::uint8_t value,
                                  std::int32_t hostType, const TranslatorItem& item);
};

}  // namespace ORVEX::Conversion
