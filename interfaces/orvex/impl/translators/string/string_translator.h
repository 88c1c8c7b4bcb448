// ORVEX::Conversion::StringTranslator: the translator of character
// parameters (CHAR, VARCHAR, NCHAR, NVARCHAR, STRING, NSTRING, VARCHAR2,
// SHORTTEXT, ALPHANUM). Every character host value becomes one STRING field
// (type code 29) of CESU-8 bytes, whole or piece by piece, plain or
// encrypted; number, decimal, binary and ODBC date and time host values
// become the text of their value (BINARY bytes are the text itself).
//
// Host length: the indicator (0 or more: bytes; -3: up to the zero unit;
// other negatives: error 71), else the buffer length or with `terminate`
// up to the zero unit. With CHOPBLANKSINPUT trailing blanks are dropped
// (the UCS-2 pieces keep theirs). An empty value is sent as one blank with
// SPACEOPTION. A null data address is accepted for an empty value only
// (error 40 otherwise, and always for an encrypted column). Encrypted
// values are counted in characters against the declared length (error 73);
// plain values are not (the server checks them).
#pragma once

#include "interfaces/orvex/impl/translators/cesu8_conversion.h"
#include "interfaces/orvex/impl/translators/translator.h"

namespace ORVEX::Conversion {

class StringTranslator : public Translator {
 public:
  // The three flags are copied from the connection.
  StringTranslator(std::uint32_t index, const ParameterMetaData& metadata,
                   const TranslatorItem& item, bool chopBlanks, bool chopBlanksInput,
                   bool spaceOption);
  ~StringTranslator() override;

#include "interfaces/orvex/impl/translators/text_input_declarations.inc"
  Retcode appendAsciiInput(ParametersPart&, const TranslatorItem&, const void* data,
                           const std::int64_t* indicator, std::int64_t bufferLength, bool terminate,
                           bool strict7Bit, std::int64_t* putDataOffset, bool longForm) override;
  using Translator::appendAsciiInput;
#define ORVEX_STRING_TEXT_APPEND(name)                                                   \
  Retcode name(ParametersPart&, const TranslatorItem&, const void* data,                 \
               const std::int64_t* indicator, std::int64_t bufferLength, bool terminate, \
               std::int64_t* putDataOffset, bool longForm) override;                     \
  using Translator::name
  ORVEX_STRING_TEXT_APPEND(appendUCS2BEInput);
  ORVEX_STRING_TEXT_APPEND(appendUCS2LEInput);
  ORVEX_STRING_TEXT_APPEND(appendUTF8Input);
  ORVEX_STRING_TEXT_APPEND(appendCESU8Input);
#undef ORVEX_STRING_TEXT_APPEND
  bool getChopBlanksInput() const noexcept override { return chopBlanksInput_; }

  // Number, decimal, binary and date host values (string_number_input.cpp):
  // each becomes the 7-bit text of its value as a STRING field; FLOAT and
  // DOUBLE into a column without client-side encryption travel as their
  // REAL and DOUBLE fields for the server to convert.
  Retcode translateInput(ParametersPart&, const TranslatorItem&, const OdbcNumeric& value,
                         std::int32_t scale);
  Retcode translateInput(ParametersPart&, const TranslatorItem&, const OdbcTimestamp&);
  Retcode translateInput(ParametersPart&, const TranslatorItem&, const OdbcTime&);
  Retcode translateInput(ParametersPart&, const TranslatorItem&, const OdbcDate&);
  Retcode translateInput(ParametersPart&, const TranslatorItem&, const float&);
  Retcode translateInput(ParametersPart&, const TranslatorItem&, const double&);
#include "interfaces/orvex/impl/translators/integer_input_declarations.inc"
  using Translator::translateInput;
  Retcode translateBinaryInput(ParametersPart&, const TranslatorItem&, const void* data,
                               const std::int64_t* indicator, std::int64_t bufferLength);
#include "interfaces/orvex/impl/translators/decimal_input_declarations.inc"

  bool getChopBlanks() const noexcept { return chopBlanks_; }
  bool getSpaceOption() const noexcept { return spaceOption_; }

  // Writes a finished field of `typeCode` holding `length` bytes (plain),
  // or the encrypted value (characters counted against the declared
  // length, error 73 without the value). 5 when the part has no room; 1 with error 33 when a
  // field is open, 67 for 2^31 bytes or more.
  Retcode addDataToParametersPart(ParametersPart& part, std::uint8_t typeCode, const void* data,
                                  std::uint64_t length, const TranslatorItem& item);

  // The direct writers of ASCII and UTF-8 host text (TextValueWriters) of
  // a column without client-side encryption and CHOPBLANKSINPUT: a short
  // 7-bit value straight into its STRING field, any other value down the
  // typed operation's road from its host length on. Public for the table
  // of writers.
  template <std::int32_t HostType>
  static Retcode writeTextValue(Translator& translator, ParametersPart& part,
                                const TranslatorItem& item, const void* data, std::int64_t length);

 private:
  Retcode asciiInput(ParametersPart& part, const TranslatorItem& item, const void* data,
                     const std::int64_t* indicator, std::int64_t bufferLength, bool terminate,
                     bool strict7Bit);
  Retcode cesu8Input(ParametersPart& part, const TranslatorItem& item, const void* data,
                     const std::int64_t* indicator, std::int64_t bufferLength, bool terminate);
  // The whole-value path of UTF-8, UCS-2 and UCS-4 sources.
  Retcode addCharacterInput(ParametersPart& part, const TranslatorItem& item, SourceEncoding source,
                            const void* data, std::int64_t length);
  // The traced operation `traceName` of a UTF-8, UCS-2 or UCS-4 value.
  Retcode wholeInput(const char* traceName, ParametersPart& part, const TranslatorItem& item,
                     SourceEncoding source, const void* data, const std::int64_t* indicator,
                     std::int64_t bufferLength, bool terminate);
  // addInputData(CESU8_STRING): the bytes as they are.
  Retcode addBytesInput(ParametersPart& part, const TranslatorItem& item, std::int32_t hostType,
                        const void* data, std::uint64_t length);
  // addInputData(STRING): UCS-2 and UCS-4 converted into CESU-8 first.
  Retcode addTextInput(ParametersPart& part, const TranslatorItem& item, std::int32_t hostType,
                       const void* data, std::uint64_t length);
  // The traced piece operation `traceName`.
  Retcode appendInput(const char* traceName, ParametersPart& part, const TranslatorItem& item,
                      std::int32_t hostType, const void* data, const std::int64_t* indicator,
                      std::int64_t bufferLength, bool terminate, bool strict7Bit,
                      const std::int64_t* putDataOffset, bool longForm);
  Retcode appendPiece(ParametersPart& part, const TranslatorItem& item, std::int32_t hostType,
                      const void* data, const std::int64_t* indicator, std::int64_t bufferLength,
                      bool terminate, bool strict7Bit, const std::int64_t* putDataOffset,
                      bool longForm);
  // The number and decimal roads (string_number_input.cpp).
  template <class Host>
  Retcode integerInput(const char* traceName, ParametersPart& part, const TranslatorItem& item,
                       const Host& value);
  template <class Host>
  Retcode floatingInput(const char* traceName, ParametersPart& part, const TranslatorItem& item,
                        const Host& value);
  Retcode addNumberText(ParametersPart& part, const TranslatorItem& item, const char* text,
                        std::size_t length);
  // `room`: the bytes bound (0 when unknown); a packed value longer than
  // them is refused unread.
  Retcode decimalInput(const char* traceName, ParametersPart& part, const TranslatorItem& item,
                       std::int32_t hostType, const void* data, std::uint32_t definition,
                       std::int64_t room = 0);
  Retcode decFloatInput(const char* traceName, ParametersPart& part, const TranslatorItem& item,
                        std::int32_t hostType, const void* data, const std::int64_t* indicator,
                        std::int64_t byteLength);
  Retcode dateTimeInput(const char* traceName, ParametersPart& part, const TranslatorItem& item,
                        const char* text, int length);
  // The untraced body of addDataToParametersPart.
  Retcode writeField(ParametersPart& part, std::uint8_t typeCode, const void* data,
                     std::uint64_t length, const TranslatorItem& item);

  bool chopBlanks_;       // CHOPBLANKS: kept, not read by the input operations
  bool chopBlanksInput_;  // CHOPBLANKSINPUT
  bool spaceOption_;      // SPACEOPTION
};

// The translator of ALPHANUM in/out parameters on data format version 4
// and above; its input is that of StringTranslator.
class AlphanumTranslator : public StringTranslator {
 public:
  using StringTranslator::StringTranslator;
  ~AlphanumTranslator() override;
};

}  // namespace ORVEX::Conversion
