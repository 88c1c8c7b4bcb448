#include "interfaces/orvex/impl/translators/host_data_trace.h"

#include "interfaces/orvex/impl/trace/text_printers.h"
#include "interfaces/orvex/impl/trace/trace_level_word.h"
#include "zqt/base/ostream.h"

namespace ORVEX::Conversion {

void traceHostData(const MethodTraceScope& trace, bool encrypted, std::int32_t encoding,
                   const void* data, std::int64_t bufferLength,
                   const std::int64_t* indicator) noexcept {
  zqtc::ostream* out = trace.stream(TRACE_SHIFT_METHOD, TRACE_LEVEL_INFO);
  if (out == nullptr) return;
  try {
    *out << "data";
    if (encrypted) {
      *out << '=' << ENCRYPTED_VALUE_TEXT;
    } else if (data == nullptr) {
      *out << "=NULL";
    } else {
      *out << '=';
      printHostValue(*out, HostValueView{encoding, data, bufferLength, indicator});
    }
    *out << '\n';
    out->flush();
  } catch (...) {
    // The trace never keeps a value from being sent.
  }
}

}  // namespace ORVEX::Conversion
