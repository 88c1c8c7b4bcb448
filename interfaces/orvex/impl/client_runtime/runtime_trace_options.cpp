// The application's trace options of the client runtime: the keys of a
// property map turned into the settings in force, and the settings in force
// written back as such keys.
#include "basisclient/text.h"
#include "interfaces/orvex/impl/client_runtime/client_runtime.h"
#include "interfaces/orvex/impl/properties/connect_properties.h"

namespace ORVEX {

namespace {

// A key counts as on when its value is "1", or "yes" or "true" in any case.
bool traceOptionOn(const ConnectProperties& options, const char* key) {
  const char* value = options.getProperty(key, nullptr);
  if (value == nullptr) return false;
  return std::char_traits<char>::compare(value, "1", 2) == 0 ||
         Basis::strcasecmp(value, "yes") == 0 || Basis::strcasecmp(value, "true") == 0;
}

struct TraceOptionKey {
  const char* key;
  std::uint32_t shift;
  std::uint32_t level;
  std::uint32_t shift2;  // a second category the key sets, or the same one
  std::uint32_t level2;
};

// What each key sets when it is on.
constexpr TraceOptionKey kTraceOptionKeys[] = {
    {"DEBUG", TRACE_SHIFT_DEBUG, 15, TRACE_SHIFT_METHOD, 15},
    {"LONG", TRACE_SHIFT_DEBUG, 15, TRACE_SHIFT_METHOD, 15},
    {"CSE", TRACE_SHIFT_CSE, 15, TRACE_SHIFT_CSE, 15},
    {"SQL", TRACE_SHIFT_SQL, 15, TRACE_SHIFT_DISTRIBUTION, 4},
    {"APPLICATION", TRACE_SHIFT_APPLICATION, 15, TRACE_SHIFT_APPLICATION, 15},
    {"API", TRACE_SHIFT_API, 15, TRACE_SHIFT_API, 15},
    {"PACKET", TRACE_SHIFT_PACKET, 15, TRACE_SHIFT_PACKET, 15},
    {"DISTRIBUTION", TRACE_SHIFT_DISTRIBUTION, 4, TRACE_SHIFT_DISTRIBUTION, 4},
};

}  // namespace

void ClientRuntime::setTraceOptions(const ConnectProperties& options) noexcept {
  const std::lock_guard<Synchronization::SystemMutex> guard(traceMutex_);
  try {
    writer_.flushTrace();
    writer_.reset();
    TraceLevelWord word = 0;
    for (const TraceOptionKey& k : kTraceOptionKeys) {
      if (!traceOptionOn(options, k.key)) continue;
      word |= traceLevelBits(k.shift, k.level) | traceLevelBits(k.shift2, k.level2);
    }
    const char* name = options.getProperty("FILENAME", nullptr);
    writer_.setFileName(name != nullptr && name[0] != '\0' ? name : nullptr);
    control_.applyLevels(word, traceOptionOn(options, "FLUSH"));
  } catch (const zqtc::exception& e) {
    // The map could not be read (memory): the settings stay as they were.
    e.caught();
  }
  recomputeSwitches();
  debugTopics_.follow();
}

void ClientRuntime::getTraceOptions(ConnectProperties& options) const {
  const TraceLevelWord word = control_.levelWord();
  const auto flag = [word](std::uint32_t shift) {
    return traceLevelOf(word, shift) != 0 ? "1" : "0";
  };
  options.setProperty("DEBUG", flag(TRACE_SHIFT_DEBUG));
  options.setProperty("PACKET", flag(TRACE_SHIFT_PACKET));
  options.setProperty("SQL", flag(TRACE_SHIFT_SQL));
  options.setProperty("APPLICATION", flag(TRACE_SHIFT_APPLICATION));
  options.setProperty("API", flag(TRACE_SHIFT_API));
  options.setProperty("DISTRIBUTION", flag(TRACE_SHIFT_DISTRIBUTION));
  const zqtc::string name = writer_.getFileName();
  if (!name.empty()) options.setProperty("FILENAME", name.c_str());
  options.setProperty("CSE", flag(TRACE_SHIFT_CSE));
  options.setProperty("FLUSH", writer_.isFlushMode() ? "1" : "0");
}

}  // namespace ORVEX
