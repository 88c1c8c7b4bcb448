// Test helpers of the basis services: bounded runs for concurrency tests,
// the expected start of a crash report for death tests, and a scoped
// environment variable.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing_support/scoped_environment.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace Basis::testing {

using zqtc::testing::literal_regex;

// Runs `body` on a thread of its own. When it has not finished after
// `limit`, the process ends with a message, so that a deadlock or a lost
// wake-up fails the test run instead of hanging it.
inline void runBounded(const std::function<void()>& body,
                       std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  std::thread runner([&] {
    body();
    done.set_value();
  });
  if (finished.wait_for(limit) != std::future_status::ready) {
    std::fprintf(stderr, "%s: did not finish within %lld ms (deadlock or lost wake-up)\n",
                 ::testing::UnitTest::GetInstance()->current_test_info()->name(),
                 static_cast<long long>(limit.count()));
    std::abort();
  }
  runner.join();
}

// Runs `threads` threads of `rounds` rounds each, bounded as runBounded.
// A round calls enter(thread, round), notes whether another thread is
// inside at the same time, counts, and calls leave(thread, round). Expects
// that no two threads were ever inside together and no count was lost.
template <class Enter, class Leave>
void expectMutualExclusion(int threads, int rounds, Enter enter, Leave leave) {
  std::atomic<int> inside{0};
  std::atomic<bool> together{false};
  long counter = 0;
  runBounded([&] {
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) {
      running.emplace_back([&, t] {
        for (int i = 0; i < rounds; ++i) {
          enter(t, i);
          if (inside.fetch_add(1) != 0) together = true;
          ++counter;
          inside.fetch_sub(1);
          leave(t, i);
        }
      });
    }
    for (std::thread& t : running) t.join();
  });
  EXPECT_FALSE(together.load());
  EXPECT_EQ(counter, long{threads} * rounds);
}

// The regular expression of the first lines of a crash report on standard
// error: an empty line, "Crash at " file ":" line, "Reason:" (with the
// detail when given). `line` is a regular expression ("[0-9]+" for any).
inline std::string crashStart(const std::string& file, const std::string& line,
                              const char* detail = nullptr) {
  std::string reason = "Reason:";
  if (detail != nullptr) reason += std::string(" ") + detail;
  return "\n" + literal_regex("Crash at " + file + ":") + line + "\n" + literal_regex(reason) +
         "\n";
}

// The same for a crash raised in this test file at a known line.
inline std::string crashStart(const std::string& file, int line, const char* detail = nullptr) {
  return crashStart(file, std::to_string(line), detail);
}

// The regular expression of the printed form of an exception with one
// record and no captured addresses: its header line with code, file and
// `line` (a regular expression), the message (`message`, a regular
// expression; literal_regex for plain text) and the throw-location line.
inline std::string printedException(std::int32_t code, const std::string& file,
                                    const std::string& line, const std::string& message) {
  return literal_regex("exception  1: no." + std::to_string(code) + "  (" + file + ":") + line +
         literal_regex(")\n    ") + message + "\n" +
         literal_regex("NO exception throw location recorded. Stack generation system error.") +
         "\n";
}

// The whole crash report of an assertion raised at `file`:`line` with
// `code` and `message` (both regular expressions as above), and nothing
// else on standard error.
inline std::string assertionReport(const std::string& file, const std::string& line,
                                   std::int32_t code, const std::string& message) {
  return "^" + crashStart(file, line) + printedException(code, file, line, message) + "$";
}

// Hooks that keep the list of exceptions in flight on the calling thread
// (the default hooks keep none), installed for the lifetime of the object.
class InFlightHooks : public zqtc_extern::ZqtCrashHandlers {
 public:
  InFlightHooks() : previous_(zqtc_extern::replace_hooks({.unhandled = this})) {}
  ~InFlightHooks() override { zqtc_extern::replace_hooks(previous_); }
  InFlightHooks(const InFlightHooks&) = delete;
  InFlightHooks& operator=(const InFlightHooks&) = delete;

  void set_in_flight(const zqtc::exception* e) override { head_ = e; }
  void clear_in_flight(const zqtc::exception*) override { head_ = nullptr; }
  const zqtc::exception* in_flight() override { return head_; }

 private:
  static inline thread_local const zqtc::exception* head_ = nullptr;
  zqtc_extern::hook_set previous_;
};

using testing_support::ScopedEnvironment;

}  // namespace Basis::testing

namespace Basis::testing {

// Death tests of suites that start threads run in a re-executed child.
class ThreadsafeDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

}  // namespace Basis::testing
