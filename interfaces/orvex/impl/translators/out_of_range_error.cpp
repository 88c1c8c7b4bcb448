#include "interfaces/orvex/impl/translators/out_of_range_error.h"

#include "interfaces/orvex/impl/trace/code_printers.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "zqt/base/sstream.h"

namespace ORVEX::Conversion {

void setOutOfRangeError(const Translator& translator, const TranslatorItem& item,
                        std::int32_t hostType, double value) noexcept {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "Translator::setOutOfRangeError");
  try {
    zqtc::ostringstream text(item.allocator());
    text << "provided number of out range '" << value << "'";
    const zqtc::string reason = text.str();
    item.setRuntimeError<std::int32_t, const char*, const char*, const char*>(
        RuntimeError::CONVERSION_FROM_TYPE_FAILED_WITH_REASON, translator.indexArgument(),
        printHostTypeName(hostType), translator.sqlTypeName(), reason.c_str());
  } catch (...) {
    item.error().addMemoryAllocationFailed(1);
  }
}

}  // namespace ORVEX::Conversion
