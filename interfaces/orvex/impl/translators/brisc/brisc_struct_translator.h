// ORVEX::Conversion::BRISCStructTranslator: the translator of BRISCSTRUCT
// parameters. A binary translator whose UCS-2 inputs (either byte order)
// are raw bytes under the BINARY length rule (indicator or buffer length;
// no terminator, no blank removal, no byte swapping, messages naming
// BINARY); every other input is the binary translator's: binary data as it
// is, the other character encodings as hexadecimal text.
#pragma once

#include "interfaces/orvex/impl/translators/binary/binary_translator.h"

namespace ORVEX::Conversion {

class BRISCStructTranslator : public BinaryTranslator {
 public:
  BRISCStructTranslator(std::uint32_t index, const ParameterMetaData& metadata,
                        const TranslatorItem& item);
  ~BRISCStructTranslator() override;

  Retcode translateUCS2BEInput(ParametersPart& part, const TranslatorItem& item, const void* data,
                               const std::int64_t* indicator, std::int64_t bufferLength,
                               bool terminate);
  Retcode translateUCS2LEInput(ParametersPart& part, const TranslatorItem& item, const void* data,
                               const std::int64_t* indicator, std::int64_t bufferLength,
                               bool terminate);
};

}  // namespace ORVEX::Conversion
