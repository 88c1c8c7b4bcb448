// The "data" line of the character input operations of the translators,
// written into the method trace of the operation (the call category at
// level 4): "data=" and the host value in its encoding, "data=NULL" for a
// null data address, and for a column under client-side encryption always
// "data=*** (encrypted)": such a value never reaches the trace.
#pragma once

#include <cstdint>
#include <type_traits>

#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/trace/trace_level_word.h"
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

// The "value" line of a fixed-size number host value (the same category
// and level): INT1 as the character it holds, the other integers in
// decimal, FLOAT and DOUBLE as the stream writes a double; "=*** (encrypted)"
// for an encrypted column.
template <class Host>
void traceHostNumber(const MethodTraceScope& trace, bool encrypted, const Host& value) noexcept {
  zqtc::ostream* out = trace.stream(TRACE_SHIFT_METHOD, TRACE_LEVEL_INFO);
  if (out == nullptr) return;
  try {
    *out << "value=";
    if (encrypted) {
      *out << ENCRYPTED_VALUE_TEXT;
    } else if constexpr (std::is_same_v<Host, std::int8_t>) {
      *out << static_cast<char>(value);
    } else if constexpr (std::is_floating_point_v<Host>) {
      *out << static_cast<double>(value);
    } else if constexpr (std::is_signed_v<Host>) {
      *out << static_cast<long long>(value);
    } else {
      *out << static_cast<unsigned long long>(value);
    }
    *out << '\n';
    out->flush();
  } catch (...) {
    // The trace never keeps a value from being sent.
  }
}

}  // namespace ORVEX::Conversion
