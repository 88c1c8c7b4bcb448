// Opening, detail streams, return values and closing of the method trace.
#include "interfaces/orvex/impl/trace/method_trace.h"

#include <cstring>

#include "interfaces/orvex/impl/trace/code_printers.h"
#include "zqt/base/ostream.h"

namespace ORVEX {
namespace {

// The stream of `writer` for `category`.
zqtc::ostream* categoryStream(TraceContext& writer, std::uint32_t category) noexcept {
  return writer.getStream(traceLevelBits(category, 15));
}

// Writes `text` and a line end and flushes; swallows what a stream with an
// exception mask raises.
void writeLine(zqtc::ostream& out, const char* prefix, const char* text) noexcept {
  try {
    out << prefix;
    if (text != nullptr) out << text;
    out << '\n';
    out.flush();
  } catch (...) {
  }
}

}  // namespace

zqtc::ostream* MethodTrace::getStream(const MethodTrace* record, std::uint32_t category,
                                      std::uint32_t level) noexcept {
  if (record == nullptr || record->runtime == nullptr) return nullptr;
  if (traceLevelOf(record->runtime->getTraceFlags(), category) < level) return nullptr;
  TraceContext* writer =
      record->writer != nullptr ? record->writer : record->runtime->getTraceWriter();
  return writer == nullptr ? nullptr : categoryStream(*writer, category);
}

void MethodTrace::leave(MethodTrace* record) noexcept {
  if (record != nullptr) traceMethodExit(*record);
}

void traceMethodEnter(TraceRuntime* runtime, MethodTrace& record, const char* name,
                      std::uint32_t category) noexcept {
  if (runtime == nullptr) return;
  const TraceSettings* owner = runtime->traceMethodEnter();
  if (owner == nullptr) return;
  record.owner = owner;
  record.runtime = runtime;
  record.writer = runtime->getTraceWriter();
  if (record.writer == nullptr) return;
  if (zqtc::ostream* out = categoryStream(*record.writer, category)) writeLine(*out, ">", name);
}

void traceMethodExit(MethodTrace& record) noexcept {
  if (record.owner == nullptr || record.writer == nullptr || record.returnTraced != 0) return;
  if (!TraceSwitches::isOn(TraceSwitches::APPLICATION_4) &&
      !TraceSwitches::isOn(TraceSwitches::METHOD_4)) {
    return;
  }
  if (zqtc::ostream* out = categoryStream(*record.writer, TRACE_SHIFT_METHOD)) {
    writeLine(*out, "<", nullptr);
  }
}

namespace internal {

zqtc::ostream* beginReturnLine(MethodTrace* record, std::uint32_t category) noexcept {
  if (record == nullptr || record->owner == nullptr) return nullptr;
  record->returnTraced = 1;
  if (!TraceSwitches::isOn(TraceSwitches::METHOD_4)) return nullptr;
  zqtc::ostream* out = MethodTrace::getStream(record, category, TRACE_LEVEL_INFO);
  if (out == nullptr) return nullptr;
  try {
    *out << "<=";
  } catch (...) {
  }
  return out;
}

void endTraceLine(zqtc::ostream& out) noexcept { writeLine(out, "", nullptr); }

zqtc::ostream* beginArgumentLine(MethodTrace* record, const char* name) noexcept {
  zqtc::ostream* out = MethodTrace::getStream(record, TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG);
  if (out == nullptr) return nullptr;
  try {
    *out << name << '=';
  } catch (...) {
  }
  return out;
}

namespace {

template <class T>
void writeArgumentLine(MethodTrace* record, const char* name, const T& value) noexcept {
  if (zqtc::ostream* out = beginArgumentLine(record, name)) {
    try {
      *out << value;
    } catch (...) {
    }
    endTraceLine(*out);
  }
}

}  // namespace

void traceArgument(MethodTrace* record, const char* name, std::int32_t value) noexcept {
  writeArgumentLine(record, name, value);
}
void traceArgument(MethodTrace* record, const char* name, std::uint32_t value) noexcept {
  writeArgumentLine(record, name, value);
}
void traceArgument(MethodTrace* record, const char* name, std::int64_t value) noexcept {
  writeArgumentLine(record, name, value);
}
void traceArgument(MethodTrace* record, const char* name, std::uint64_t value) noexcept {
  writeArgumentLine(record, name, value);
}
void traceArgument(MethodTrace* record, const char* name, bool value) noexcept {
  writeArgumentLine(record, name, value ? 1 : 0);
}
void traceArgument(MethodTrace* record, const char* name, const void* value) noexcept {
  writeArgumentLine(record, name, value);
}
void traceArgument(MethodTrace* record, const char* name, const char* value) noexcept {
  writeArgumentLine(record, name, value != nullptr ? value : "");
}
void traceDetailLine(MethodTrace* record, const char* text) noexcept {
  zqtc::ostream* out = MethodTrace::getStream(record, TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG);
  if (out != nullptr) writeLine(*out, "", text);
}

}  // namespace internal

void printTraceValue(zqtc::ostream& out, ORVEX_Retcode value) { out << value; }
void printTraceValue(zqtc::ostream& out, std::int32_t value) { out << value; }
void printTraceValue(zqtc::ostream& out, std::uint32_t value) { out << value; }
void printTraceValue(zqtc::ostream& out, std::int64_t value) { out << value; }
void printTraceValue(zqtc::ostream& out, bool value) { out << (value ? "true" : "false"); }
void printTraceValue(zqtc::ostream& out, const void* value) { out << value; }

MethodTrace* MethodTraceScope::open(MethodTrace& record, std::uint32_t category,
                                    TraceRuntime* runtime, const char* name) noexcept {
  std::memset(&record, 0, sizeof record);
  traceMethodEnter(runtime, record, name, category);
  return &record;
}

}  // namespace ORVEX
