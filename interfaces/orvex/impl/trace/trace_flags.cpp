#include "interfaces/orvex/impl/trace/trace_flags.h"

#include <atomic>
#include <cstring>
#include <string_view>

#include "interfaces/orvex/impl/trace/trace_writer.h"

namespace ORVEX {

namespace {

constexpr std::size_t kMaxFlagsLength = 4095;
constexpr std::uint64_t kMinFileSizeLimit = 8192;

std::atomic<std::int32_t> g_packetTraceLimit{-1};

// A decimal number with an optional sign at the start of `text`; the value
// wraps modulo 2^64 (callers keep the low bits they need). False, with 0,
// when no digit is there.
bool readNumber(std::string_view text, std::int64_t& value) noexcept {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::uint64_t magnitude = 0;
  const std::size_t digitsStart = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[i] - '0');
    ++i;
  }
  if (i == digitsStart) {
    value = 0;
    return false;
  }
  value = static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude);
  return true;
}

std::int32_t toInt32(std::int64_t value) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

// The level of an item's value: 15 when the value is empty, else the low 4
// bits of its number (0 without one).
std::uint32_t levelOf(std::string_view value) noexcept {
  if (value.empty()) return 15;
  std::int64_t number = 0;
  readNumber(value, number);
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(number) & 15u);
}

void setLevel(TraceSettings& settings, std::uint32_t shift, std::uint32_t level) noexcept {
  settings.levelWord = withTraceLevel(settings.levelWord, shift, level);
}

// "codes/size/max" of an "E" item.
void applyErrorItem(std::string_view value, TraceSettings& settings) noexcept {
  settings.errorMode = true;
  settings.errorCodeCount = 0;
  const std::size_t slash = value.find('/');
  std::string_view codes = value.substr(0, slash);
  while (true) {
    const std::size_t comma = codes.find(',');
    std::int64_t code = 0;
    readNumber(codes.substr(0, comma), code);
    if (toInt32(code) != 0 && settings.errorCodeCount < TraceSettings::MAX_ERROR_CODES) {
      settings.errorCodes[settings.errorCodeCount++] = toInt32(code);
    }
    if (comma == std::string_view::npos) break;
    codes.remove_prefix(comma + 1);
  }
  settings.errorBufferSize = TraceSettings::DEFAULT_ERROR_BUFFER_SIZE;
  settings.maxOccurrences = -1;
  if (slash == std::string_view::npos) return;
  std::string_view rest = value.substr(slash + 1);
  const std::size_t secondSlash = rest.find('/');
  std::int64_t size = 0;
  if (readNumber(rest.substr(0, secondSlash), size) && size >= 1) {
    settings.errorBufferSize = static_cast<std::uint64_t>(size);
  }
  if (secondSlash == std::string_view::npos) return;
  std::int64_t maximum = 0;
  if (readNumber(rest.substr(secondSlash + 1), maximum) && toInt32(maximum) >= 1) {
    settings.maxOccurrences = toInt32(maximum);
  }
}

void applyItem(char letter, std::string_view value, TraceSettings& settings,
               TraceFlagsOutcome& outcome) noexcept {
  switch (letter) {
    case 'A':
      setLevel(settings, TRACE_SHIFT_API, 15);
      break;
    case 'C':
      setLevel(settings, TRACE_SHIFT_CSE, 15);
      for (const std::uint32_t shift :
           {TRACE_SHIFT_METHOD, TRACE_SHIFT_DEBUG, TRACE_SHIFT_APPLICATION}) {
        if (traceLevelOf(settings.levelWord, shift) != 0) setLevel(settings, shift, 15);
      }
      break;
    case 'D':
      setLevel(settings, TRACE_SHIFT_DISTRIBUTION, levelOf(value));
      break;
    case 'E':
      applyErrorItem(value, settings);
      break;
    case 'F':
      settings.flush = true;
      break;
    case 'a': {
      const std::uint32_t level = levelOf(value);
      setLevel(settings, TRACE_SHIFT_SQL, level);
      setLevel(settings, TRACE_SHIFT_DISTRIBUTION, level);
      break;
    }
    case 'c':
      setLevel(settings, TRACE_SHIFT_APPLICATION, 15);
      setLevel(settings, TRACE_SHIFT_DEBUG, levelOf(value));
      break;
    case 'd':
      setLevel(settings, TRACE_SHIFT_METHOD, 15);
      setLevel(settings, TRACE_SHIFT_DEBUG, levelOf(value));
      setLevel(settings, TRACE_SHIFT_APPLICATION, 15);
      break;
    case 'e': {
      outcome.stopCounterReset = true;
      const std::size_t slash = value.find('/');
      std::int64_t code = 0;
      readNumber(value.substr(0, slash), code);
      settings.stopCode = toInt32(code);
      settings.stopOnError = settings.stopCode != 0;
      if (!settings.stopOnError) break;
      std::int64_t count = 1;
      std::int64_t given = 0;
      if (slash != std::string_view::npos && readNumber(value.substr(slash + 1), given)) {
        count = given < 0 ? 1 : given;
      }
      settings.stopCount = toInt32(count);
      break;
    }
    case 'p': {
      setLevel(settings, TRACE_SHIFT_PACKET, 15);
      std::int64_t limit = 0;
      settings.packetLimit = readNumber(value, limit) ? toInt32(limit) : -1;
      outcome.packetLimitGiven = true;
      break;
    }
    case 's': {
      std::int64_t limit = 0;
      if (!readNumber(value, limit)) break;
      outcome.fileSizeLimit = limit < static_cast<std::int64_t>(kMinFileSizeLimit)
                                  ? kMinFileSizeLimit
                                  : static_cast<std::uint64_t>(limit);
      break;
    }
    default:
      break;
  }
}

}  // namespace

TraceFlagsOutcome parseTraceFlags(const char* text, TraceSettings& settings) noexcept {
  TraceFlagsOutcome outcome;
  outcome.previousLevelWord = settings.levelWord;
  settings.levelWord = 0;
  settings.stopOnError = false;
  settings.stopCode = 0;
  settings.stopCount = 0;
  settings.flush = false;
  settings.errorMode = false;
  settings.errorCodeCount = 0;
  settings.errorBufferSize = 0;
  settings.maxOccurrences = 0;
  if (text == nullptr) return outcome;

  const std::string_view flags(text, strnlen(text, kMaxFlagsLength));
  std::size_t start = 0;
  bool quoted = false;
  for (std::size_t i = 0; i <= flags.size(); ++i) {
    if (i < flags.size()) {
      if (flags[i] == '"') quoted = !quoted;
      if (quoted || flags[i] != ':') continue;
    }
    const std::string_view item = flags.substr(start, i - start);
    if (!item.empty()) applyItem(item[0], item.substr(1), settings, outcome);
    start = i + 1;
  }
  return outcome;
}

TraceFlagsOutcome applyTraceFlags(const char* text, TraceSettings& settings,
                                  TraceWriter& writer) noexcept {
  const TraceFlagsOutcome outcome = parseTraceFlags(text, settings);
  writer.setFileSizeLimit(outcome.fileSizeLimit);
  writer.applySettings(settings);
  if (settings.levelWord == 0 && writer.isFileOpen()) writer.closeFile(false);
  if (outcome.packetLimitGiven) {
    g_packetTraceLimit.store(settings.packetLimit, std::memory_order_relaxed);
  }
  return outcome;
}

std::int32_t getProcessPacketTraceLimit() noexcept {
  return g_packetTraceLimit.load(std::memory_order_relaxed);
}

}  // namespace ORVEX
