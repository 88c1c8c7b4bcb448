// The "data" line of the character input operations of the translators,
// written into the method trace of the operation (the call category at
// level 4): "data=" and the host value in its encoding, "data=NULL" for a
// null data address, and for a column under client-side encryption always
// "data=*** (encrypted)": such a value never reaches the trace.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/trace/method_trace.h"

namespace ORVEX::Conversion {

// What stands for a value of an encrypted column wherever the value could
// reach the trace: the "data" line, and the text of error 73 (the error
// texts are traced too).
inline constexpr const char* ENCRYPTED_VALUE_TEXT = "*** (encrypted)";

// `encoding` is an ORVEX_StringEncodingType::Encoding.
void traceHostData(const MethodTraceScope& trace, bool encrypted, std::int32_t encoding,
                   const void* data, std::int64_t bufferLength,
                   const std::int64_t* indicator) noexcept;

}  // namespace ORVEX::Conversion
