// Test helpers of the trace writer: a client runtime double that plays the
// runtime's part of the trace (settings in force, lock, thread streams,
// external writer, the settings' file name), a private temporary
// directory, and file reading and masking for golden texts.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <string>

#include "basisclient/synchronization/system_mutex.h"
#include "interfaces/orvex/impl/trace/error_trace_runtime.h"
#include "interfaces/orvex/impl/trace/external_trace_writer.h"
#include "interfaces/orvex/impl/trace/trace_context.h"
#include "interfaces/orvex/impl/trace/trace_settings.h"
#include "interfaces/orvex/impl/trace/trace_settings_sources.h"
#include "interfaces/orvex/impl/trace/trace_thread_stream.h"
#include "interfaces/orvex/impl/trace/trace_writer.h"
#include "platform/testing/temporary_directory.h"
#include "zqt/base/allocator.h"

namespace ORVEX::testing {

// A private temporary directory (platform/testing/temporary_directory.h).
using platform::testing::TempDirectory;

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline bool fileExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

inline std::uint32_t fileMode(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return 0;
  return static_cast<std::uint32_t>(info.st_mode & 07777);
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
// objects trace through it too (no trace stop).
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

  std::int32_t getTraceFileName(char* buffer, std::size_t size) noexcept override {
    fileNameReads.fetch_add(1);
    if (probeWriterMutex && writer != nullptr) {
      // Another thread must get through the writer's mutex now: the caller
      // may not hold it while it waits for the runtime's lock.
      auto probe = std::async(std::launch::async, [this] { writer->getFileSize(); });
      if (probe.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        writerMutexHeld.store(true);
      }
    }
    lock();
    std::int32_t rc = 0;
    if (sources != nullptr) {
      rc = sources->getTraceFileName(buffer, size);
    } else if (settingsFileName.size() < size) {
      std::snprintf(buffer, size, "%s", settingsFileName.c_str());
    } else {
      buffer[0] = '\0';
      rc = 1;
    }
    unlock();
    return rc;
  }
  bool isTracedThroughEnvironment() const noexcept override { return tracedThroughEnvironment; }

  bool countTraceStopError(std::int32_t) noexcept override { return false; }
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
  TraceSettingsSources* sources = nullptr;
  std::string settingsFileName;  // when no sources are set
  bool tracedThroughEnvironment = false;
  bool withStreams = true;
  bool probeWriterMutex = false;
  std::atomic<int> fileNameReads{0};
  std::atomic<bool> writerMutexHeld{false};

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

// Settings with the given level word (and everything else off).
inline TraceSettings settingsWith(TraceLevelWord levelWord) {
  TraceSettings s;
  s.levelWord = levelWord;
  return s;
}

}  // namespace ORVEX::testing
