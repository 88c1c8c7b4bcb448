#include "interfaces/orvex/impl/trace/trace_settings_control.h"

#include <mutex>

#include "interfaces/orvex/impl/trace/trace_context.h"
#include "interfaces/orvex/impl/trace/trace_environment.h"
#include "interfaces/orvex/impl/trace/trace_settings_sources.h"
#include "interfaces/orvex/impl/trace/trace_shared_memory.h"
#include "interfaces/orvex/impl/trace/trace_writer.h"

namespace ORVEX {

namespace {

// The runtime's operation lock for a scope.
class RuntimeLock {
 public:
  explicit RuntimeLock(TraceRuntime& runtime) noexcept : runtime_(runtime) { runtime_.lock(); }
  ~RuntimeLock() { runtime_.unlock(); }
  RuntimeLock(const RuntimeLock&) = delete;
  RuntimeLock& operator=(const RuntimeLock&) = delete;

 private:
  TraceRuntime& runtime_;
};

}  // namespace

TraceSettingsControl::TraceSettingsControl(TraceRuntime& runtime, TraceWriter& writer,
                                           TraceSettingsSources& sources,
                                           TraceSharedMemory& sharedMemory) noexcept
    : runtime_(runtime), writer_(writer), sources_(sources), sharedMemory_(sharedMemory) {}

bool TraceSettingsControl::start() noexcept {
  const TraceLevelWord before = levelWord();
  bool applied = false;
  refresh(&applied);
  {
    // The name first: flags that switch the trace on open the file at
    // once, and without a name the writer would open its fallback file.
    const RuntimeLock lock(runtime_);
    pushFileName();
    if (!applied && sources_.environment().isActive()) applySourceFlags();
  }
  return levelWord() != before;
}

bool TraceSettingsControl::refresh() noexcept {
  bool applied = false;
  return refresh(&applied);
}

bool TraceSettingsControl::refresh(bool* applied) noexcept {
  *applied = false;
  if (!sharedMemory_.hasChanged()) return false;
  const std::lock_guard<TraceSharedMemory> spin(sharedMemory_);
  if (!sharedMemory_.hasChanged()) return false;

  const TraceLevelWord before = levelWord();
  // The counter before the flags: the configuration program writes a slot
  // before it changes the counter, so these flags are at least this new.
  const std::uint32_t counter = sharedMemory_.changeCounter();
  char flags[TraceSharedMemory::FLAGS_SIZE + 1];
  const bool haveSlot = sharedMemory_.getFlags(flags);
  {
    const RuntimeLock lock(runtime_);
    pushFileName();
    if (haveSlot && flags[0] != 'R') {
      applyFlags(flags);
    } else {
      applySourceFlags();
    }
  }
  sharedMemory_.acknowledge(counter);
  *applied = true;
  return levelWord() != before;
}

void TraceSettingsControl::pushFileName() noexcept {
  char name[TraceSettings::FILE_NAME_SIZE];
  if (sources_.getTraceFileName(name, sizeof name) != 0) name[0] = '\0';
  writer_.setSettingsFileName(name);
}

void TraceSettingsControl::applySourceFlags() noexcept {
  char flags[4096];
  char error[256];
  if (sources_.getTraceFlags(flags, sizeof flags, error, sizeof error) == 0) applyFlags(flags);
}

TraceFlagsOutcome TraceSettingsControl::applyFlags(const char* text) noexcept {
  const TraceFlagsOutcome outcome = applyTraceFlags(text, settings_, writer_);
  stop_.configure(settings_, outcome.stopCounterReset);
  levelWord_.store(settings_.levelWord, std::memory_order_release);
  return outcome;
}

void TraceSettingsControl::applyLevels(TraceLevelWord word, bool flush) noexcept {
  settings_.levelWord = word;
  settings_.flush = flush;
  levelWord_.store(word, std::memory_order_release);
  writer_.applySettings(settings_);
}

bool TraceSettingsControl::countTraceStopError(std::int32_t code) noexcept {
  return stop_.count(code);
}

}  // namespace ORVEX
