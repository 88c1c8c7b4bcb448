#include "interfaces/orvex/impl/trace/trace_topic_bridge.h"

#include <cstdio>
#include <cstring>

#include "basisclient/diagnose/trace_stream.h"
#include "basisclient/diagnose/trace_topic.h"
#include "basisclient/system/local_time.h"
#include "interfaces/orvex/impl/trace/trace_context.h"
#include "interfaces/orvex/impl/trace/trace_switches.h"
#include "zqt/base/ostream.h"

namespace ORVEX {
namespace {

// The level letters of the basis trace, by level from -3.
constexpr char kLetters[] = {'.', 'n', '?', 'f', 'e', 'w', 'i', 'a', 'd', 'A', 'D'};

char letterOf(std::int32_t level) noexcept {
  return level >= -3 && level <= 7 ? kLetters[level + 3] : '?';
}

// The civil date of `days` since 1970-01-01 (proleptic Gregorian).
void civilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) noexcept {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
  day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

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
  const std::int64_t local =
      static_cast<std::int64_t>(timeMicros) + System::cachedLocalTimeOffsetMicros();
  const std::int64_t micros = ((local % 1000000) + 1000000) % 1000000;
  const std::int64_t seconds = (local - micros) / 1000000;
  const std::int64_t secondOfDay = ((seconds % 86400) + 86400) % 86400;
  const std::int64_t days = (seconds - secondOfDay) / 86400;
  std::int64_t year = 0;
  unsigned month = 0;
  unsigned day = 0;
  civilFromDays(days, year, month, day);
  // Composed in room for any year, then cut to the prefix (29 characters
  // for the years 0 to 9999).
  char text[96] = {};
  std::snprintf(
      text, sizeof text, " %04lld-%02u-%02u %02lld:%02lld:%02lld.%06lld %c",
      static_cast<long long>(year), month, day, static_cast<long long>(secondOfDay / 3600),
      static_cast<long long>(secondOfDay / 60 % 60), static_cast<long long>(secondOfDay % 60),
      static_cast<long long>(micros), letterOf(level));
  std::memcpy(prefix, text, PREFIX_SIZE - 1);
  prefix[PREFIX_SIZE - 1] = '\0';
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
