// Test support: a communication runtime whose transport objects write their
// trace into a trace file of their own, for tests that read the lines back.
//
//   TracedRuntime runtime(dir.file("t.prt"), traceLevelBits(TRACE_SHIFT_PACKET, 15));
//   ... channels and sockets made on `runtime` (destroyed before finish) ...
//   EXPECT_EQ(runtime.finish(), "...");
//
// The trace switches follow the level word while the runtime lives and are
// all off again afterwards; one runtime traces at a time in a process.
// Host names resolve as ScriptedRuntime's do.
#pragma once

#include <optional>
#include <string>

#include "interfaces/orvex/impl/trace/testing/trace_writer_fixture.h"
#include "interfaces/orvex/impl/trace/trace_build_data.h"
#include "interfaces/orvex/impl/trace/trace_switches.h"
#include "interfaces/orvex/impl/transport/communication_runtime.h"
#include "interfaces/orvex/impl/transport/testing/scripted_runtime.h"

namespace ORVEX::testing {

// The method trace with every debug line: what most transport trace tests
// read.
inline constexpr TraceLevelWord METHOD_AND_DEBUG =
    traceLevelBits(TRACE_SHIFT_METHOD, TRACE_LEVEL_INFO) |
    traceLevelBits(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG);

class TracedRuntime final : public CommunicationRuntime {
 public:
  TracedRuntime(const std::string& file, TraceLevelWord levelWord, bool singleThreaded = false)
      : file_(file), singleThreaded_(singleThreaded) {
    internal::resetTraceFileEnvironmentCheck();
    trace_.emplace();
    trace_->writer->setFileName(file.c_str());
    trace_->runtime.apply(*trace_->writer, settingsWith(levelWord));
    TraceSwitches::recompute(levelWord, false);
  }
  ~TracedRuntime() override { TraceSwitches::recompute(0, false); }
  TracedRuntime(const TracedRuntime&) = delete;
  TracedRuntime& operator=(const TracedRuntime&) = delete;

  zqtc::allocator& getAllocator() noexcept override { return zqtc::allocator::get_default(); }
  TraceRuntime* getTraceRuntime() noexcept override { return trace_ ? &trace_->runtime : nullptr; }
  ClientFactory& getFactory() noexcept override { return factory; }
  std::uint32_t getGeneration() noexcept override { return 0; }
  bool isSingleThreaded() noexcept override { return singleThreaded_; }
  const char* getVersionText() noexcept override { return traceLibraryBanner(); }

  RuntimeItem item() noexcept { return RuntimeItem{this, &zqtc::allocator::get_default()}; }

  // Ends the trace (every stream flushed, the file closed) and returns what
  // was written after the file's header and banner. Nothing made on the
  // runtime may be used afterwards.
  std::string finish() {
    TraceSwitches::recompute(0, false);
    trace_.reset();
    return bodyOf(readFile(file_));
  }

  ScriptedFactory factory;

 private:
  std::string file_;
  bool singleThreaded_;
  std::optional<TraceFixture> trace_;
};

}  // namespace ORVEX::testing
