// ORVEX::Conversion::BinaryTranslator: the parameter translator of BINARY,
// VARBINARY, BSTRING, ST_GEOMETRY and ST_POINT. Binary host data is sent
// as it is; character host data (any of the seven encodings) must be
// hexadecimal text (hex_text.h), and the bytes it spells are sent. Every
// other host type gets the base's error 14.
//
// The field carries the translator's type code, ST_GEOMETRY and ST_POINT
// as VARBINARY. Encrypted columns: the value is checked against the
// declared length in bytes (error 73, which never quotes the value) and
// encrypted; an encrypted spatial column is refused (error 33). Every
// length is checked before a byte is written; a failed value leaves the
// row as it was.
//
// Pieces (appendBinaryInput) extend the open value of the row in place and
// leave it open; the data-at-execute caller closes it
// (Translator::finishPiecewiseValue) before the next value of the row.
#pragma once

#include "interfaces/orvex/impl/translators/cesu8_conversion.h"
#include "interfaces/orvex/impl/translators/translator.h"

namespace ORVEX::Conversion {

class BinaryTranslator : public Translator {
 public:
  BinaryTranslator(std::uint32_t index, const ParameterMetaData& metadata,
                   const TranslatorItem& item);
  ~BinaryTranslator() override;

  Retcode translateBinaryInput(ParametersPart&, const TranslatorItem&, const void* data,
                               const std::int64_t* indicator, std::int64_t bufferLength);
  Retcode appendBinaryInput(ParametersPart&, const TranslatorItem&, const void* data,
                            const std::int64_t* indicator, std::int64_t bufferLength,
                            bool terminate, std::int64_t* putDataOffset, bool longForm) override;
  using Translator::appendBinaryInput;
#include "interfaces/orvex/impl/translators/text_input_declarations.inc"

  // The type code on the wire: ST_GEOMETRY and ST_POINT as VARBINARY.
  static std::uint8_t switchSpatialType(std::uint8_t typeCode) noexcept;

 protected:
  // The hexadecimal text of a character host value into its bytes, as the
  // traced operation `traceName`: `hostType` names the source in messages.
  Retcode textInput(const char* traceName, ParametersPart& part, const TranslatorItem& item,
                    SourceEncoding source, std::int32_t hostType, const void* data,
                    const std::int64_t* indicator, std::int64_t bufferLength, bool terminate);

 private:
  // Error 33 (true) for a value of an encrypted spatial column.
  bool refusesEncryptedSpatial(const TranslatorItem& item, std::int32_t hostType) const noexcept;
  // addInputData(BINARY): the spatial-encryption refusal, error 40 for a
  // null address, then the bytes.
  Retcode addBinaryData(ParametersPart& part, const TranslatorItem& item, const std::uint8_t* data,
                        std::uint64_t length);
  // addInputData(STRING): the spatial-encryption refusal, then the bytes
  // the text spells.
  Retcode addTextData(ParametersPart& part, const TranslatorItem& item, SourceEncoding source,
                      std::int32_t hostType, const void* data, std::int64_t length);
  // The bytes of the hexadecimal text into `decoded`: error 40 for a null
  // address (also when empty), error 36 for a text that is no hexadecimal.
  Retcode convertDataToNaturalType(const TranslatorItem& item, SourceEncoding source,
                                   std::int32_t hostType, const void* data, std::int64_t length,
                                   OwnedBytes& decoded);
  Retcode appendPiece(ParametersPart& part, const TranslatorItem& item, const void* data,
                      const std::int64_t* indicator, std::int64_t bufferLength);
  // addDataToDataPart: the value as one finished field.
  Retcode addDataToDataPart(ParametersPart& part, const std::uint8_t* data, std::uint64_t length,
                            const TranslatorItem& item);
  // Runtime error 36 quoting the text from its first non-whitespace
  // character, in CESU-8.
  void setStringConversionError(const TranslatorItem& item, std::int32_t hostType,
                                SourceEncoding source, const std::uint8_t* begin,
                                const std::uint8_t* end) const noexcept;
  // The BINARY length rule: false with error 71 (or 67 past 2^31 - 1).
  bool binaryLength(const TranslatorItem& item, const std::int64_t* indicator,
                    std::int64_t bufferLength, std::uint64_t& length) const noexcept;
};

}  // namespace ORVEX::Conversion
