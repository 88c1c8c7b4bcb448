// ORVEX::ExternalTraceCallback: the application's trace callback, handed to
// ORVEX_Environment::setTracewriter. While it is installed it takes the
// client trace in place of the trace file.
//
// When the environment variable WYDSQL_EXTERNALWRITER_OFF is set (any
// value), a callback is called once with the 28-byte text "::EXTERNAL TRACE
// IS DISABLED" as it is installed and then forgotten. The callback may be
// called from any thread and must be safe for concurrent calls.
#pragma once

#include <cstdint>

namespace ORVEX {

// A text and its length in bytes (not NUL-terminated).
using ExternalTraceCallback = void (*)(const char* text, std::uint64_t length);

}  // namespace ORVEX
