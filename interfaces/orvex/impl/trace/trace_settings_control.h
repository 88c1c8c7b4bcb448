// TraceSettingsControl: the client runtime's trace settings in force and
// their application from the sources outside the application: this
// process's slot of the trace shared memory, else the environment, else the
// secure store (trace_settings_sources.h).
//
// The sources are re-read when the shared memory's change counter differs
// from the one this process acknowledged last. Because no program on this
// platform changes that counter, start() also applies the environment's
// settings once when the process is traced through the environment and the
// shared memory brought nothing: otherwise WYD_ORVEX_TRACEFILE and
// WYD_ORVEX_TRACEOPTS would never switch the trace on.
//
// Locks: refresh and start take the shared memory's spin lock, then the
// runtime's operation lock (TraceRuntime::lock), under which they call the
// writer; so they must not be called with the runtime's lock held. applyFlags expects the caller to
// serialise changes (the runtime's trace mutex or operation lock). The level word may be read and
// countTraceStopError called from any thread at any time.
#pragma once

#include <atomic>
#include <cstdint>

#include "interfaces/orvex/impl/trace/trace_flags.h"
#include "interfaces/orvex/impl/trace/trace_settings.h"
#include "interfaces/orvex/impl/trace/trace_stop_counter.h"

namespace ORVEX {

class TraceRuntime;
class TraceSettingsSources;
class TraceSharedMemory;
class TraceWriter;

class TraceSettingsControl {
 public:
  // All four outlive the control. The settings start all off.
  TraceSettingsControl(TraceRuntime& runtime, TraceWriter& writer, TraceSettingsSources& sources,
                       TraceSharedMemory& sharedMemory) noexcept;
  TraceSettingsControl(const TraceSettingsControl&) = delete;
  TraceSettingsControl& operator=(const TraceSettingsControl&) = delete;

  // At runtime start, with the shared memory attached or not (attach
  // failures are the caller's to ignore): refresh(); then the settings'
  // file name is given to the writer (TraceWriter::setSettingsFileName),
  // and, when refresh applied nothing and the process is traced through
  // the environment, the environment's flags are applied once: the trace
  // they switch on opens the named file, never the writer's fallback. True
  // when the level word changed.
  bool start() noexcept;

  // When the shared memory's change counter moved: the settings' file name
  // is given to the writer, where one that differs from the name it holds
  // replaces it and the configured name (TraceWriter::
  // setSettingsFileName); then the flags of this process's slot are applied, or,
  // without a slot or with one whose text begins with "R", the flags of the
  // environment or the store (nothing when those cannot be read); the
  // change is acknowledged. True when the level word changed.
  bool refresh() noexcept;

  // Applies a TraceFlags text (null: everything off) to the settings and
  // the writer (applyTraceFlags of trace_flags.h); an "e" item starts the
  // trace-stop count again.
  TraceFlagsOutcome applyFlags(const char* text) noexcept;

  // The application's choice (the runtime's setTraceOptions): the level
  // word and the flush flag replace those in force, the rest of the
  // settings stays; the record goes to the writer.
  void applyLevels(TraceLevelWord word, bool flush) noexcept;

  // Counts a traced error of `code` towards stop on error
  // (TraceStopCounter::count): true once the stop code has been traced the
  // configured number of times (the runtime then switches the trace off
  // with applyFlags(nullptr)). Any thread, without a lock: it sees the stop
  // code and count of one applyFlags whole.
  bool countTraceStopError(std::int32_t code) noexcept;

  // The settings in force; changed only by the operations above.
  const TraceSettings& settings() const noexcept { return settings_; }
  // The level word in force, readable without a lock.
  TraceLevelWord levelWord() const noexcept { return levelWord_.load(std::memory_order_acquire); }

 private:
  // refresh; `*applied` tells whether the sources were read.
  bool refresh(bool* applied) noexcept;
  // Under the runtime's lock: the file name the settings give, to the
  // writer (the one way a settings' name reaches it).
  void pushFileName() noexcept;
  // Under the runtime's lock: the flags of the environment or the store.
  void applySourceFlags() noexcept;

  TraceRuntime& runtime_;
  TraceWriter& writer_;
  TraceSettingsSources& sources_;
  TraceSharedMemory& sharedMemory_;
  TraceSettings settings_;
  std::atomic<TraceLevelWord> levelWord_{0};
  TraceStopCounter stop_;  // stop on error as applyFlags last set it
};

}  // namespace ORVEX
