// The parameter translators of FIXED8 (81), FIXED12 (82) and FIXED16 (76):
// FixedTypeTranslator<Natural, Code> and its classes Fixed8Translator,
// Fixed12Translator and Fixed16Translator.
//
// The natural value is the parameter's number times 10^scale (the scale
// from the metadata, 32767 read as 0) as a two's-complement integer of 64,
// 96 or 128 bits. Every host value is converted in the Fixed16 form and
// range-checked for the class at the end:
//   integers      scaled exactly; beyond the range runtime error 9
//   FLOAT, DOUBLE through their decimal128, rounded half away from zero at
//                 the scale; NaN, infinity, more than 38 digits error 34,
//                 beyond the range error 9
//   packed, DECFLOAT, NUMERIC   surplus fraction digits cut; errors 27, 28,
//                 29, 40, 43 for bad descriptions, 12 for bad digits, 9 for
//                 overflow
//   text          scanned in place in any of the seven encodings, "." or the
//                 connection's decimal point separator, an exponent; the
//                 fraction cut; error 13 (invalid) or 10 (overflow, result
//                 ORVEX_OVERFLOW) quoting the text
// The precision is checked only for an encrypted column (error 73, which
// never quotes the value). Field: the type code and the 8, 12 or 16 value
// bytes, little-endian; under encryption the value bytes (random
// encryption: behind a byte 1) are encrypted. A failed value leaves the row
// as it was; host types without an operation here get the base's error 14.
#pragma once

#include "interfaces/orvex/impl/decimal/fixed16.h"
#include "interfaces/orvex/impl/translators/translator.h"
#include "interfaces/orvex/sql_type.h"

namespace ORVEX::Conversion {

template <class Natural, std::uint8_t Code>
class FixedTypeTranslator : public Translator {
 public:
  FixedTypeTranslator(std::uint32_t index, const ParameterMetaData& metadata,
                      const TranslatorItem& item, char decimalSeparator);
  ~FixedTypeTranslator() override;

  Retcode translateInput(ParametersPart&, const TranslatorItem&, const OdbcNumeric& value,
                         std::int32_t scale);
  Retcode translateInput(ParametersPart&, const TranslatorItem&, const float&);
  Retcode translateInput(ParametersPart&, const TranslatorItem&, const double&);
#include "interfaces/orvex/impl/translators/integer_input_declarations.inc"
  using Translator::translateInput;
#include "interfaces/orvex/impl/translators/text_input_declarations.inc"
#include "interfaces/orvex/impl/translators/decimal_input_declarations.inc"

  // The scale the conversions use: 32767 read as 0.
  std::int32_t fixedScale() const noexcept { return getScale() == 32767 ? 0 : getScale(); }

 private:
  // Writes the natural value (the class's range already checked); runtime
  // error 32 naming `hostType` when a field is open.
  Retcode addDataToParametersPart(ParametersPart& part, std::int32_t hostType,
                                  const Fixed16& value, const TranslatorItem& item);
  // Runtime error 9 for result 3, else 12.
  void reportConversionError(int result, std::int32_t hostType, const TranslatorItem& item) const;
  // Result 3 when the value does not fit the class.
  static int checkRange(const Fixed16& value) noexcept;
  // The class range check and the write, after a conversion result `r`.
  Retcode finish(ParametersPart& part, const TranslatorItem& item, std::int32_t hostType, int r,
                 const Fixed16& value);
  template <class Integer>
  Retcode integerInput(const char* traceName, ParametersPart& part, const TranslatorItem& item,
                       std::int32_t hostType, Integer value);
  template <class Floating>
  Retcode floatingInput(const char* traceName, ParametersPart& part, const TranslatorItem& item,
                        std::int32_t hostType, Floating value);
  Retcode packedInput(ParametersPart& part, const TranslatorItem& item, std::int32_t hostType,
                      const void* data, std::int64_t descriptor);
  Retcode decFloatInput(const char* traceName, ParametersPart& part, const TranslatorItem& item,
                        std::int32_t hostType, const void* data, const std::int64_t* indicator,
                        std::int64_t byteLength);
  Retcode textInput(const char* traceName, ParametersPart& part, const TranslatorItem& item,
                    std::int32_t hostType, const void* data, const std::int64_t* indicator,
                    std::int64_t bufferLength, bool terminate);
  // Runtime error 10 (result 3) or 13 quoting the scanned text in CESU-8;
  // 9 or 12 without the text when memory runs out.
  void reportStringConversionError(int result, std::int32_t hostType, const void* data,
                                   std::uint64_t length, const TranslatorItem& item) const;

  char decimalSeparator_;
};

using Fixed8Translator = FixedTypeTranslator<Fixed8, ORVEX_SQLTYPE_FIXED8>;
using Fixed12Translator = FixedTypeTranslator<Fixed12, ORVEX_SQLTYPE_FIXED12>;
using Fixed16Translator = FixedTypeTranslator<Fixed16, ORVEX_SQLTYPE_FIXED16>;

extern template class FixedTypeTranslator<Fixed8, ORVEX_SQLTYPE_FIXED8>;
extern template class FixedTypeTranslator<Fixed12, ORVEX_SQLTYPE_FIXED12>;
extern template class FixedTypeTranslator<Fixed16, ORVEX_SQLTYPE_FIXED16>;

}  // namespace ORVEX::Conversion
