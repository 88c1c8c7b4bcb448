// Test helpers of the trace writer: a client runtime double that plays the
// runtime's part of the trace (settings in force, lock, thread streams,
// external writer, trace stop), a private temporary directory, file
// reading and masking for golden texts, and a fixture for tests that write
// trace files.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "basisclient/synchronization/system_mutex.h"
#include "interfaces/orvex/impl/trace/error_trace_runtime.h"
#include "interfaces/orvex/impl/trace/external_trace_writer.h"
#include "interfaces/orvex/impl/trace/trace_context.h"
#include "interfaces/orvex/impl/trace/trace_settings.h"
#include "interfaces/orvex/impl/trace/trace_stop_counter.h"
#include "interfaces/orvex/impl/trace/trace_thread_stream.h"
#include "interfaces/orvex/impl/trace/trace_writer.h"
#include "testing_support/temporary_directory.h"
#include "zqt/base/allocator.h"

namespace ORVEX::testing {

// A directory of mode 0700 of its own under the system's temporary
// directory, removed with everything in it at the end of the test; reading
// a file whole; the permission bits of a path (links not followed).
using TempDirectory = testing_support::TemporaryDirectory;
inline std::string readFile(const std::string& path) { return testing_support::readWholeFile(path); }
inline std::uint32_t fileMode(const std::string& path) { return testing_support::permissionBits(path); }

inline bool fileExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// The output of a shell command, without its last line end.
inline std::string commandOutput(const char* command) {
  std::string out;
  if (FILE* pipe = popen(command, "r")) {
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) out += chunk;
    pclose(pipe);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// `text` with the value of every line that begins with `prefix` replaced
// by `mask`.
inline std::string maskLines(std::string text, const std::string& prefix, const std::string& mask) {
  for (std::size_t at = 0; (at = text.find(prefix, at)) != std::string::npos;) {
    if (at != 0 && text[at - 1] != '\n') {
      at += prefix.size();
      continue;
    }
    const std::size_t value = at + prefix.size();
    const std::size_t end = text.find('\n', value);
    text.replace(value, (end == std::string::npos ? text.size() : end) - value, mask);
    at = value + mask.size();
  }
  return text;
}

// The header lines that vary from build to build and run to run, masked:
// the build time stamp and the executable's path.
inline std::string maskHeader(const std::string& text) {
  return maskLines(maskLines(text, "BUILD AT: ", "<time>"), "APPLICATION: ", "<exe>");
}

// True when `text` reads as "YYYY-MM-DD HH:MM:SS".
inline bool isTimeStamp(const std::string& text) {
  static const char form[] = "dddd-dd-dd dd:dd:dd";
  if (text.size() != sizeof form - 1) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (form[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != form[i]) {
      return false;
    }
  }
  return true;
}

// The header as it must read, masked, on this machine (system and machine
// from uname).
inline std::string expectedHeader() {
  return "libORVEXWYD 2.05.086.1591211272\nSYSTEM: " + commandOutput("uname -s") + " / " +
         commandOutput("uname -m") + "\nBUILD AT: <time>\nBRANCH: unknown\nAPPLICATION: <exe>\n";
}

// What follows header and banner in a trace file (the whole text when it
// has no banner).
inline std::string bodyOf(const std::string& text) {
  const std::size_t banner = text.find("\nEnabled Traces:\n");
  if (banner == std::string::npos) return text;
  return text.substr(text.find("\n---\n", banner) + 5);
}

// The runtime's part of the client trace, played by the test; error
// objects trace through it too (the trace stop counts with `stop`, off
// until a test configures it).
class TestTraceRuntime : public ErrorTraceRuntime {
 public:
  TestTraceRuntime() { streams_.emplace(zqtc::allocator::get_default()); }
  // Flushes and destroys the thread streams, as the runtime does before it
  // destroys its writer.
  void destroyStreams() { streams_.reset(); }

  zqtc::allocator& getAllocator() noexcept override { return zqtc::allocator::get_default(); }
  void lock() noexcept override { lock_.lock(); }
  void unlock() noexcept override { lock_.unlock(); }

  const TraceSettings* traceMethodEnter() noexcept override {
    if (levelWord.load() == 0) return nullptr;
    thread_local TraceSettings copy;
    copy = settings;
    return &copy;
  }
  TraceContext* getTraceWriter() noexcept override { return writer; }
  TraceLevelWord getTraceFlags() const noexcept override { return levelWord.load(); }

  bool hasExternalTraceWriter() const noexcept override { return external.isActive(); }
  void writeExternalTrace(const char* text, std::uint64_t length) noexcept override {
    external.write(text, length);
  }

  TraceThreadStreamMap* getTraceStreamMap() noexcept override {
    return withStreams && streams_ ? &*streams_ : nullptr;
  }

  bool isTracedThroughEnvironment() const noexcept override { return tracedThroughEnvironment; }

  bool countTraceStopError(std::int32_t code) noexcept override { return stop.count(code); }
  void switchTraceOff() noexcept override {}

  // Applies `s` as the runtime does: the level word, then the writer.
  void apply(TraceWriter& target, const TraceSettings& s) {
    settings = s;
    levelWord.store(s.levelWord);
    target.applySettings(s);
  }

  TraceSettings settings;
  std::atomic<TraceLevelWord> levelWord{0};
  ExternalTraceWriter external;
  TraceWriter* writer = nullptr;
  TraceStopCounter stop;
  bool tracedThroughEnvironment = false;
  bool withStreams = true;

 private:
  Synchronization::SystemMutex lock_;
  std::optional<TraceThreadStreamMap> streams_;
};

// A runtime double and its writer, torn down in the runtime's order.
struct TraceFixture {
  TraceFixture() {
    writer.emplace(runtime);
    runtime.writer = &*writer;
  }
  ~TraceFixture() {
    runtime.destroyStreams();
    writer.reset();
  }
  TraceFixture(const TraceFixture&) = delete;
  TraceFixture& operator=(const TraceFixture&) = delete;

  // The calling thread's stream (created on first use).
  zqtc::ostream& stream() { return *writer->getStream(); }
  // Writes `line` and a line end into the calling thread's stream and
  // flushes it, as trace code does.
  void line(const std::string& text) {
    zqtc::ostream& out = stream();
    out.write(text.data(), static_cast<zqtc::streamsize>(text.size()));
    out.put('\n');
    out.flush();
  }

  TestTraceRuntime runtime;
  std::optional<TraceWriter> writer;
};

// A test of the writer with a file: the check for an existing trace file
// of environment-driven tracing starts afresh, and files go into a
// temporary directory.
class TraceFileTest : public ::testing::Test {
 protected:
  void SetUp() override { internal::resetTraceFileEnvironmentCheck(); }

  // Sends `settings` as the runtime applies them, with the file `name`.
  static void start(TraceFixture& f, const std::string& name, const TraceSettings& settings) {
    f.writer->setFileName(name.c_str());
    f.runtime.apply(*f.writer, settings);
  }

  TempDirectory dir_;
};

// The SQL topic at its most detailed level: what most trace tests switch on.
inline constexpr TraceLevelWord SQL_DEBUG = traceLevelBits(TRACE_SHIFT_SQL, 15);

// Settings with the given level word (and everything else off).
inline TraceSettings settingsWith(TraceLevelWord levelWord) {
  TraceSettings s;
  s.levelWord = levelWord;
  return s;
}

}  // namespace ORVEX::testing
