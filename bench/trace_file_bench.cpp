// The client trace switched on, writing to a trace file, beside baselines
// in the same run.
//
// A traced call (a sum of 16 numbers) with the method trace on: its enter
// line, one detail line and its return line (">Bench::sum", "sum=...",
// "<=...", about 30 bytes) go through the thread's trace stream into the
// trace writer and a file of its own, in the writer's two modes:
// buffered (blocks of 4096 bytes) and flush (every line written at once).
// Baselines: the same three lines formatted with snprintf and written
// through a stdio FILE (buffered), and with one write(2) per line (what
// flush mode costs at the least). Files are kept below 64 MiB: the writer
// by its size limit, the baselines by starting over.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "basisclient/synchronization/system_mutex.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/trace/trace_flags.h"
#include "interfaces/orvex/impl/trace/trace_switches.h"
#include "interfaces/orvex/impl/trace/trace_thread_stream.h"
#include "interfaces/orvex/impl/trace/trace_writer.h"
#include "zqt/base/allocator.h"
#include "zqt/base/ostream.h"

namespace {

constexpr std::uint64_t kFileLimit = 64ull << 20;

// A private directory for the run's files, removed afterwards.
class BenchDirectory {
 public:
  BenchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "trace-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~BenchDirectory() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  std::string file(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The client runtime's trace part: the settings in force, a lock, the
// thread streams and the writer on them.
class FileRuntime : public ORVEX::TraceRuntime {
 public:
  FileRuntime(const std::string& file, const char* flags)
      : writer_(*this), streams_(zqtc::allocator::get_malloc_allocator()) {
    writer_.setFileName(file.c_str());
    ORVEX::applyTraceFlags(flags, settings_, writer_);
    writer_.setFileSizeLimit(kFileLimit);
    ORVEX::TraceSwitches::recompute(settings_.levelWord, false);
  }
  ~FileRuntime() override {
    ORVEX::TraceSwitches::recompute(0, false);
    writer_.flushTrace();
  }

  zqtc::allocator& getAllocator() noexcept override {
    return zqtc::allocator::get_malloc_allocator();
  }
  void lock() noexcept override { lock_.lock(); }
  void unlock() noexcept override { lock_.unlock(); }
  const ORVEX::TraceSettings* traceMethodEnter() noexcept override {
    if (settings_.levelWord == 0) return nullptr;
    thread_local ORVEX::TraceSettings copy;
    copy = settings_;
    return &copy;
  }
  ORVEX::TraceContext* getTraceWriter() noexcept override { return &writer_; }
  ORVEX::TraceLevelWord getTraceFlags() const noexcept override { return settings_.levelWord; }
  bool hasExternalTraceWriter() const noexcept override { return false; }
  void writeExternalTrace(const char*, std::uint64_t) noexcept override {}
  ORVEX::TraceThreadStreamMap* getTraceStreamMap() noexcept override { return &streams_; }
  bool isTracedThroughEnvironment() const noexcept override { return false; }

 private:
  Synchronization::SystemMutex lock_;
  ORVEX::TraceSettings settings_;
  ORVEX::TraceWriter writer_;
  ORVEX::TraceThreadStreamMap streams_;  // destroyed first: its streams flush into the writer
};

struct SummedNumbers {
  std::int32_t values[16];
};

SummedNumbers summedNumbers() {
  SummedNumbers n{};
  for (std::int32_t i = 0; i < 16; ++i) n.values[i] = i * 3 + 1;
  return n;
}

[[gnu::noinline]] std::int32_t sumTracedToFile(ORVEX::TraceRuntime* runtime,
                                               const SummedNumbers& n) {
  ORVEX_METHOD_TRACE(trace, runtime, "Bench::sum");
  std::int32_t sum = 0;
  for (const std::int32_t v : n.values) sum += v;
  if (zqtc::ostream* out = trace.stream(ORVEX::TRACE_SHIFT_DEBUG, 15)) {
    *out << "sum=" << sum << '\n';
    out->flush();
  }
  return trace.returns(sum);
}

// The method trace on (method calls and DEBUG at 15), buffered or flushed.
void tracedToFile(benchmark::State& state, const char* flags) {
  BenchDirectory dir;
  const std::string file = dir.file("trace.prt");
  std::uint64_t calls = 0;
  {
    FileRuntime runtime(file, flags);
    const SummedNumbers n = summedNumbers();
    for (auto _ : state) {
      ORVEX::TraceRuntime* r = &runtime;
      benchmark::DoNotOptimize(r);
      benchmark::DoNotOptimize(sumTracedToFile(r, n));
      ++calls;
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(calls));
}

void TraceFile_sum_traced_buffered(benchmark::State& state) { tracedToFile(state, "d"); }
void TraceFile_sum_traced_flush(benchmark::State& state) { tracedToFile(state, "d:F"); }

// The same lines, formatted and written without the trace.
std::size_t formatLines(char* buffer, std::size_t size, std::int32_t sum) {
  const int length = std::snprintf(buffer, size, ">Bench::sum\nsum=%d\n<=%d\n", sum, sum);
  return length < 0 ? 0 : static_cast<std::size_t>(length);
}

[[gnu::noinline]] std::int32_t sumUntraced(const SummedNumbers& n) {
  std::int32_t sum = 0;
  for (const std::int32_t v : n.values) sum += v;
  return sum;
}

// Runs the untraced call and hands its three lines to `write` (lines,
// length), then `restart` once 64 MiB are written.
template <class Write, class Restart>
void untracedToFile(benchmark::State& state, Write write, Restart restart) {
  const SummedNumbers n = summedNumbers();
  std::uint64_t written = 0;
  for (auto _ : state) {
    char lines[64];
    const std::size_t length = formatLines(lines, sizeof lines, sumUntraced(n));
    write(lines, length);
    written += length;
    if (written > kFileLimit) {
      restart();
      written = 0;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void TraceFile_sum_stdio_baseline(benchmark::State& state) {
  BenchDirectory dir;
  FILE* out = std::fopen(dir.file("stdio.txt").c_str(), "wb");
  if (out == nullptr) {
    state.SkipWithError("cannot create the file");
    return;
  }
  untracedToFile(
      state, [out](const char* lines, std::size_t length) { std::fwrite(lines, 1, length, out); },
      [out] { std::rewind(out); });
  std::fclose(out);
}

void TraceFile_sum_write_per_line_baseline(benchmark::State& state) {
  BenchDirectory dir;
  const int fd = open(dir.file("write.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) {
    state.SkipWithError("cannot create the file");
    return;
  }
  untracedToFile(
      state,
      [fd](const char* lines, std::size_t length) {
        // Three lines, three writes, as flush mode writes them.
        const char* line = lines;
        while (line < lines + length) {
          const char* end =
              static_cast<const char*>(std::memchr(line, '\n', lines + length - line));
          const std::size_t part = static_cast<std::size_t>(end - line) + 1;
          benchmark::DoNotOptimize(::write(fd, line, part));
          line += part;
        }
      },
      [fd] { lseek(fd, 0, SEEK_SET); });
  close(fd);
}

BENCHMARK(TraceFile_sum_stdio_baseline);
BENCHMARK(TraceFile_sum_traced_buffered);
BENCHMARK(TraceFile_sum_write_per_line_baseline);
BENCHMARK(TraceFile_sum_traced_flush);

}  // namespace
