#include "interfaces/orvex/impl/statement_interface/metadata_trace.h"

#include "interfaces/orvex/impl/interface/implementation_objects.h"
#include "interfaces/orvex/impl/interface/live_handles.h"
#include "interfaces/orvex/impl/text/encoded_string.h"
#include "interfaces/orvex/impl/trace/error_trace_runtime.h"
#include "zqt/base/exception.h"
#include "zqt/base/ostream.h"

namespace ORVEX {

namespace {

// Writes one argument line through `write` (given the stream) when the
// arguments are traced; a line that cannot be written is lost.
template <class Write>
void argumentLine(MethodTraceScope& trace, Write write) noexcept {
  zqtc::ostream* out = trace.stream(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG);
  if (out == nullptr) return;
  try {
    write(*out);
    *out << '\n';
    out->flush();
  } catch (const zqtc::exception&) {
    // The line is lost; the getter goes on.
  }
}

}  // namespace

TraceRuntime* metadataTraceRuntime(const void* handle, Connection* const* connection) noexcept {
  if (!isLiveHandle(handle) || *connection == nullptr) return nullptr;
  return (*connection)->getErrorTraceRuntime();
}

void traceIndexArgument(MethodTraceScope& trace, const char* name, int index) noexcept {
  if (trace.record() == nullptr) return;
  argumentLine(trace, [&](zqtc::ostream& out) { out << name << '=' << index; });
}

void traceNameArguments(MethodTraceScope& trace, const char* name, int index, std::int32_t encoding,
                        std::int64_t bufferSize, const std::int64_t* bufferLength) noexcept {
  if (trace.record() == nullptr) return;
  traceIndexArgument(trace, name, index);
  argumentLine(trace, [&](zqtc::ostream& out) {
    out << "encoding=";
    printEncodingName(out, encoding);
  });
  argumentLine(trace, [&](zqtc::ostream& out) { out << "bufferSize=" << bufferSize; });
  argumentLine(trace, [&](zqtc::ostream& out) {
    out << "bufferLength=" << static_cast<const void*>(bufferLength);
  });
}

}  // namespace ORVEX
