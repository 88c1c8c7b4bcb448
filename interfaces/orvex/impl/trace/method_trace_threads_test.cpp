// Many threads tracing at once through the client trace writer: every
// line reaches the trace file whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/trace/testing/method_trace_doubles.h"
#include "interfaces/orvex/impl/trace/testing/trace_writer_fixture.h"
#include "interfaces/orvex/impl/trace/trace_thread_stream.h"
#include "interfaces/orvex/impl/trace/trace_writer.h"
#include "testing_support/temporary_directory.h"
#include "zqt/base/ostream.h"

namespace ORVEX {
namespace {

using testing::FakeTraceRuntime;
using testing::readFile;

constexpr TraceLevelWord THREADS_METHOD_4 = traceLevelBits(TRACE_SHIFT_METHOD, 4);
constexpr TraceLevelWord THREADS_DEBUG_15 = traceLevelBits(TRACE_SHIFT_DEBUG, 15);

class WriterRuntime : public FakeTraceRuntime {
 public:
  WriterRuntime() : map_(getAllocator()), writer_(*this) {
    setWriter(&writer_);
    setStreamMap(&map_);
  }
  TraceWriter& writer() { return writer_; }

 private:
  TraceThreadStreamMap map_;
  TraceWriter writer_;
};

void runConcurrently(WriterRuntime& runtime, int threads, int calls) {
  std::mutex mutex;
  std::condition_variable finished;
  int done = 0;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      const std::string name = "Worker" + std::to_string(t) + "::call";
      const std::string detail = std::string(150, static_cast<char>('a' + t));
      for (int i = 0; i < calls; ++i) {
        ORVEX_METHOD_TRACE(trace, &runtime, name.c_str());
        if (zqtc::ostream* out = trace.stream(TRACE_SHIFT_DEBUG, 15)) {
          *out << "detail=" << detail.c_str() << '\n';
          out->flush();
        }
        if (i % 2 == 0) trace.returns(ORVEX_OK);
      }
      std::lock_guard<std::mutex> guard(mutex);
      ++done;
      finished.notify_one();
    });
  }
  std::unique_lock<std::mutex> lock(mutex);
  if (!finished.wait_for(lock, std::chrono::seconds(60), [&] { return done == threads; })) {
    ADD_FAILURE() << "the tracing threads did not finish within 60 seconds";
    std::_Exit(1);  // the threads still use the runtime: leaving would crash
  }
  lock.unlock();
  for (std::thread& worker : workers) worker.join();
}

TEST(MethodTraceThreads, WholeLinesFromManyThreads) {
  const testing_support::TemporaryDirectory directory("method_trace");
  const std::string path = directory.file("trace.prt");
  constexpr int THREADS = 8;
  constexpr int CALLS = 300;
  for (const bool flush : {true, false}) {
    {
      WriterRuntime runtime;
      TraceSettings settings;
      settings.levelWord = THREADS_METHOD_4 | THREADS_DEBUG_15;
      settings.flush = flush;
      runtime.setLevelWord(settings.levelWord);
      runtime.writer().setFileName(path.c_str());
      runtime.writer().applySettings(settings);
      runConcurrently(runtime, THREADS, CALLS);
      runtime.writer().flushTrace();
      runtime.writer().closeFile(false);
    }
    const std::string text = readFile(path);
    std::map<std::string, int> counts;
    std::istringstream lines(text);
    std::string line;
    int rules = 0;  // the settings banner begins and ends with "---"
    while (std::getline(lines, line)) {
      if (line == "---") ++rules;
      if (rules < 2 || line.empty() || line == "---" || line.rfind("--- THREAD ", 0) == 0) {
        continue;
      }
      ++counts[line];
    }
    EXPECT_EQ(rules, 2);
    std::map<std::string, int> expected;
    for (int t = 0; t < THREADS; ++t) {
      expected[">Worker" + std::to_string(t) + "::call"] = CALLS;
      expected["detail=" + std::string(150, static_cast<char>('a' + t))] = CALLS;
    }
    expected["<=ORVEX_OK"] = THREADS * CALLS / 2;
    expected["<"] = THREADS * CALLS / 2;
    EXPECT_EQ(counts, expected) << (flush ? "flush mode" : "buffered");
    unlink((path + ".archive").c_str());
    unlink(path.c_str());
  }
}

}  // namespace
}  // namespace ORVEX
