// The "data" line of the character input operations of the translators,
// written into the method trace of the operation (the call category at
// level 4): "data=" and the host value in its encoding, "data=NULL" for a
// null data address, and for a column under client-side encryption always
// "data=*** (encrypted)": such a value never reaches the trace.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/trace/method_trace.h"
#include "zqt/base/ostream.h"

namespace ORVEX::Conversion {

// What stands for a value of an encrypted column wherever the value could
// reach the trace: the "data" line, and the text of error 73 (the error
// texts are traced too).
inline constexpr const char* ENCRYPTED_VALUE_TEXT = "*** (encrypted)";

// `encoding` is an ORVEX_StringEncodingType::Encoding.
void traceHostData(const MethodTraceScope& trace, bool encrypted, std::int32_t encoding,
                   const void* data, std::int64_t bufferLength,
                   const std::int64_t* indicator) noexcept;

// The "value" line of the number input operations: "value=" and the host
// value as the trace stream writes its type (a signed char as a
// character), or "value=*** (encrypted)".
template <class T>
void traceHostValue(const MethodTraceScope& trace, bool encrypted, const T& value) noexcept {
  zqtc::ostream* out = trace.stream(TRACE_SHIFT_METHOD, TRACE_LEVEL_INFO);
  if (out == nullptr) return;
  try {
    *out << "value=";
    if (encrypted) {
      *out << ENCRYPTED_VALUE_TEXT;
    } else {
      *out << value;
    }
    *out << '\n';
    out->flush();
  } catch (...) {
    // The trace never keeps a value from being sent.
  }
}

}  // namespace ORVEX::Conversion
