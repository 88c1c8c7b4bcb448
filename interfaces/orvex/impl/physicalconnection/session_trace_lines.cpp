#include "interfaces/orvex/impl/physicalconnection/session_trace_lines.h"

#include "interfaces/orvex/impl/trace/trace_level_word.h"
#include "platform/calendar_time.h"
#include "zqt/base/ostream.h"

namespace ORVEX {

namespace {

zqtc::ostream* writerStream(TraceRuntime& runtime, std::uint32_t category) noexcept {
  TraceContext* writer = runtime.getTraceWriter();
  return writer == nullptr ? nullptr : writer->getStream(traceLevelBits(category, 15));
}

}  // namespace

zqtc::ostream* sessionTraceLine(TraceRuntime& runtime, std::uint32_t category,
                                std::uint32_t level) noexcept {
  return sessionTraceLine(runtime, runtime.getTraceFlags(), category, level);
}

zqtc::ostream* sessionTraceLine(TraceRuntime& runtime, TraceLevelWord flags, std::uint32_t category,
                                std::uint32_t level) noexcept {
  if (traceLevelOf(flags, category) < level) return nullptr;
  return writerStream(runtime, category);
}

zqtc::ostream* sessionErrorLine(TraceRuntime& runtime, std::uint32_t category) noexcept {
  if (!runtime.hasExternalTraceWriter() &&
      traceLevelOf(runtime.getTraceFlags(), category) < TRACE_LEVEL_ERROR) {
    return nullptr;
  }
  return writerStream(runtime, category);
}

void endSessionTraceLine(zqtc::ostream& out) noexcept {
  try {
    out << '\n';
    out.flush();
  } catch (...) {
  }
}

bool isAnySessionTraceActive(TraceRuntime& runtime) noexcept {
  return runtime.getTraceFlags() != 0 || runtime.hasExternalTraceWriter();
}

TraceTimeRecord localTraceTime() noexcept {
  const platform::calendar_time now = platform::local_time_now();
  return TraceTimeRecord{1,        now.year,   now.month,  now.day_of_week, now.day,
                         now.hour, now.minute, now.second, now.milliseconds};
}

}  // namespace ORVEX
