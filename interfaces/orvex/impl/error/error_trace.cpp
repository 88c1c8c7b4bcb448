// Traced runtime errors, caught exceptions and the trace of an error object.
#include <cstdarg>

#include "interfaces/orvex/impl/error/connection_item.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/error/error_internal.h"
#include "interfaces/orvex/impl/error_codes/last_error_record.h"
#include "interfaces/orvex/impl/trace/error_trace_runtime.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/trace/trace_level_word.h"
#include "interfaces/orvex/impl/trace/trace_switches.h"
#include "zqt/base/exception.h"
#include "zqt/base/ostream.h"

namespace ORVEX {

ErrorTraceRuntime* Error::runtimeOf(const ConnectionItem& item) noexcept {
  return item.getErrorTraceRuntime();
}

void Error::setRuntimeErrorValues(ErrorTraceRuntime* runtime, std::int32_t index, ...) noexcept {
  ORVEX_METHOD_TRACE(trace, runtime, "Error::setRuntimeError");
  if (zqtc::ostream* out = trace.stream(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG)) {
    try {
      *out << "error"
           << "=" << index << '\n';
      out->flush();
    } catch (...) {
      // The trace never keeps an error from being recorded.
    }
  }
  va_list args;
  va_start(args, index);
  addRuntimeErrorV(index, args);
  va_end(args);
  traceErrorAndEvaluateTraceStopping(runtime);
}

void Error::setFromException(const ConnectionItem& item, const zqtc::exception& e,
                             ExceptionRuntimeErrorIndex index) noexcept {
  if (snapshot().lost()) {
    addMemoryAllocationFailed(1);
    return;
  }
  const char* file = "unknown";
  std::int32_t line = 0;
  std::int32_t code = 0;
  const char* messageTemplate = "unknown";
  const zqtc::exception::entry_iterator first = e.begin();
  if (first != e.end()) {
    if (first->file_name() != nullptr) file = first->file_name();
    line = first->line();
    code = first->code();
    messageTemplate = first->message_template();
  }
  char text[RuntimeErrorFormat::MESSAGE_BUFFER_SIZE];
  const std::size_t length =
      RuntimeErrorFormat::formatMessage(text, index.value(), file, line, code, messageTemplate);
  const RuntimeErrorRow& row = findRuntimeError(index.value());
  addEntry(row.sqlCode, ERROR_LEVEL_CONNECTION_RELEASING, 1, row.sqlState, text, length);
  traceErrorAndEvaluateTraceStopping(runtimeOf(item));
}

void Error::writeEntry(zqtc::ostream& out, const Reading& entry) {
  const std::int32_t level = entry.level();
  out << (level == ERROR_LEVEL_CONNECTION_RELEASING ? "SQL ERROR (CONNECTION RELEASING)  :"
          : level == ERROR_LEVEL_WARNING            ? "SQL WARNING  :"
                                                    : "SQL ERROR  :")
      << '\n';
  out << "  SQLCODE  : " << entry.code() << '\n';
  if (*entry.sqlState() != 0) out << "  SQLSTATE : " << entry.sqlState() << '\n';
  out << "  MESSAGE  : ";
  out.write(entry.text(), static_cast<zqtc::streamsize>(entry.textLength()));
  out << '\n';
}

void Error::traceError(zqtc::ostream& out, std::uint64_t index) const noexcept {
  const Snapshot view = snapshot();
  try {
    writeEntry(out, Reading::at(view, index));
    out.flush();
  } catch (...) {
    // A failing trace stream loses the trace, nothing else.
  }
}

void Error::traceErrors(zqtc::ostream& out) const noexcept {
  const Snapshot view = snapshot();
  try {
    for (std::uint64_t i = 0; i < view.count; ++i) writeEntry(out, Reading::at(view, i));
    out.flush();
  } catch (...) {
    // A failing trace stream loses the trace, nothing else.
  }
}

void Error::traceErrorAndEvaluateTraceStopping(ErrorTraceRuntime* runtime) noexcept {
  ORVEX_METHOD_TRACE(trace, runtime, "Error::traceErrorAndEvaluateTraceStopping");
  zqtc::ostream* out = nullptr;
  if (runtime != nullptr && TraceSwitches::isOn(TraceSwitches::SQL_2)) {
    if (TraceContext* writer = runtime->getTraceWriter()) {
      out = writer->getStream(traceLevelBits(TRACE_SHIFT_SQL, TRACE_LEVEL_DEBUG));
    }
  } else {
    out = trace.stream(TRACE_SHIFT_DEBUG, TRACE_LEVEL_ERROR);
  }
  if (out != nullptr) traceErrors(*out);
  const std::int32_t code = snapshot().lastCode();
  if (runtime != nullptr && code != 0 && runtime->countTraceStopError(code)) {
    runtime->switchTraceOff();
  }
  setLastError(code);
}

}  // namespace ORVEX
