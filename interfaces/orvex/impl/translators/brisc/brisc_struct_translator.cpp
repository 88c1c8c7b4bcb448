#include "interfaces/orvex/impl/translators/brisc/brisc_struct_translator.h"

#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/translators/input_table.h"

namespace ORVEX::Conversion {

BRISCStructTranslator::BRISCStructTranslator(std::uint32_t index, const ParameterMetaData& metadata,
                                             const TranslatorItem& item)
    : BinaryTranslator(index, metadata, item) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(),
                     "BRISCStructTranslator::BRISCStructTranslator(ParameterMetaData)");
  setInputOperations(INPUT_TABLE<BRISCStructTranslator>);
}

BRISCStructTranslator::~BRISCStructTranslator() = default;

Translator::Retcode BRISCStructTranslator::translateUCS2BEInput(ParametersPart& part,
                                                                const TranslatorItem& item,
                                                                const void* data,
                                                                const std::int64_t* indicator,
                                                                std::int64_t bufferLength, bool) {
  return translateBinaryInput(part, item, data, indicator, bufferLength);
}

Translator::Retcode BRISCStructTranslator::translateUCS2LEInput(ParametersPart& part,
                                                                const TranslatorItem& item,
                                                                const void* data,
                                                                const std::int64_t* indicator,
                                                                std::int64_t bufferLength, bool) {
  return translateBinaryInput(part, item, data, indicator, bufferLength);
}

}  // namespace ORVEX::Conversion
