#include "interfaces/orvex/impl/trace/trace_topic_bridge.h"

#include <cstdio>

#include "basisclient/diagnose/trace_stream.h"
#include "basisclient/diagnose/trace_topic.h"
#include "basisclient/system/local_time.h"
#include "interfaces/orvex/impl/trace/trace_context.h"
#include "interfaces/orvex/impl/trace/trace_switches.h"
#include "zqt/base/ostream.h"
#include "zqt/base/time_date.h"

namespace ORVEX {
namespace {

// The level letters of the basis trace, by level from -3.
constexpr char kLetters[] = {'.', 'n', '?', 'f', 'e', 'w', 'i', 'a', 'd', 'A', 'D'};

char letterOf(std::int32_t level) noexcept {
  return level >= -3 && level <= 7 ? kLetters[level + 3] : '?';
}

// The last day number the template library's date conversion takes
// (10000-01-01); later days are its date error.
constexpr std::int64_t LAST_CONVERTED_DAY = 2932897;
constexpr std::int64_t MICROS_PER_DAY = 86400000000;

}  // namespace

TraceOrvexWrapper::TraceOrvexWrapper(TraceContext* writer) : writer_(writer) {
  // The local time offset is computed once for the process.
  if (System::cachedLocalTimeOffsetMicros() == 0) System::refreshLocalTimeOffset();
  zqtc::allocator& a = zqtc::allocator::get_default();
  Diagnose::TraceOutputHandlerRef previous =
      Diagnose::setTraceOutputHandler(Diagnose::TraceOutputHandlerRef::adopt(
          zqtc::new_object<TraceOutputHandlerOrvex>(a, a, *this)));
  previous.reset();
}

TraceOrvexWrapper::~TraceOrvexWrapper() { Diagnose::takeTraceOutputHandler().reset(); }

void TraceOrvexWrapper::formatPrefix(std::uint64_t timeMicros, std::int32_t level,
                                     char (&prefix)[PREFIX_SIZE]) noexcept {
  // The local day and the microsecond within it, by arithmetic that cannot
  // overflow for any time and offset.
  const std::int64_t offset = System::cachedLocalTimeOffsetMicros();
  std::int64_t days =
      static_cast<std::int64_t>(timeMicros / MICROS_PER_DAY) + offset / MICROS_PER_DAY;
  std::int64_t ofDay =
      static_cast<std::int64_t>(timeMicros % MICROS_PER_DAY) + offset % MICROS_PER_DAY;
  if (ofDay < 0) {
    ofDay += MICROS_PER_DAY;
    --days;
  } else if (ofDay >= MICROS_PER_DAY) {
    ofDay -= MICROS_PER_DAY;
    ++days;
  }
  const std::int64_t micros = ofDay % 1000000;
  const std::int64_t secondOfDay = ofDay / 1000000;
  char date[24] = "\?\?\?\?-\?\?-\?\?";
  // A day the date conversion refuses (a clock past the year 10000 or
  // before 1970) keeps its time of day but shows no date: the trace never
  // reports a failure to the code that writes an entry.
  if (days >= 0 && days <= LAST_CONVERTED_DAY) {
    std::uint16_t year = 0;
    std::uint16_t month = 0;
    std::uint16_t day = 0;
    zqtc::time_date::to_ymd(static_cast<std::uint32_t>(days), year, month, day);
    std::snprintf(date, sizeof date, "%04u-%02u-%02u", unsigned{year}, unsigned{month},
                  unsigned{day});
  }
  // 29 characters, 30 for the year 10000: always within the prefix.
  const int n = std::snprintf(
      prefix, PREFIX_SIZE, " %s %02lld:%02lld:%02lld.%06lld %c", date,
      static_cast<long long>(secondOfDay / 3600), static_cast<long long>(secondOfDay / 60 % 60),
      static_cast<long long>(secondOfDay % 60), static_cast<long long>(micros), letterOf(level));
  if (n < 0) prefix[0] = '\0';
}

void TraceOrvexWrapper::writeLine(zqtc::ostream& out, const char* prefix, const char* component,
                                  const char* file, std::int32_t line, const char* text) {
  out << prefix << " [" << component << "|" << file << ":" << line << "] " << text;
}

void TraceOrvexWrapper::write(bool first, std::uint64_t timeMicros, std::int32_t level,
                              const char* component, const char* file, std::int32_t line,
                              const char* text) noexcept {
  if (writer_ == nullptr || !TraceSwitches::isOn(TraceSwitches::DEBUG_15)) return;
  zqtc::ostream* out = writer_->getStream(traceLevelBits(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG));
  if (out == nullptr) return;
  try {
    if (!first) {
      *out << text;
      return;
    }
    char prefix[PREFIX_SIZE];
    formatPrefix(timeMicros, level, prefix);
    writeLine(*out, prefix, component != nullptr ? component : "", file != nullptr ? file : "",
              line, text);
  } catch (...) {
    // A trace line that cannot be written is dropped.
  }
}

bool TraceOutputHandlerOrvex::write(Diagnose::TraceStream& stream, std::int32_t level,
                                    const char* text) {
  wrapper_.write(stream.getPiecesWritten() == 0, stream.getTimeStamp(), level,
                 stream.getTopic().getName(), stream.getBaseName(), stream.getLine(), text);
  return true;
}

}  // namespace ORVEX
