#include "basisclient/execution/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "basisclient/testing/bounded_runs_and_crash_reports.h"
#include "basisclient/testing/trace_recording.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/zqt_errors.h"

namespace Execution {
namespace {

using Basis::testing::assertionReport;
using Basis::testing::crashStart;
using Basis::testing::literal_regex;
using Basis::testing::runBounded;
using Basis::testing::ThreadsafeDeathTest;
using Diagnose::testing::ScopedRecordingHandler;
using Diagnose::testing::ScopedTopicLevel;

constexpr const char* kSource = "basisclient/execution/impl/thread.cpp";

// A thread whose body is a function; counts its onTerminated calls.
class FunctionThread : public Thread {
 public:
  explicit FunctionThread(const char* name, std::function<bool(std::uint32_t&)> body = {})
      : Thread(name), body_(std::move(body)) {}

  std::atomic<int> terminated{0};

 protected:
  bool run(std::uint32_t& exitCode) override { return body_ ? body_(exitCode) : true; }
  void onTerminated() noexcept override { terminated.fetch_add(1); }

 private:
  std::function<bool(std::uint32_t&)> body_;
};

TEST(Thread, NamesAreKeptUpTo31Characters) {
  FunctionThread unnamed(nullptr);
  EXPECT_STREQ(unnamed.getName(), "unnamed-Thread");
  EXPECT_EQ(unnamed.getKind(), Context::kThread);
  EXPECT_EQ(&unnamed.getState(), &ContextState::Initialized);
  const std::string forty(40, 'n');
  FunctionThread longName(forty.c_str());
  EXPECT_EQ(std::string(longName.getName()), forty.substr(0, 31));
  longName.setName("renamed");
  EXPECT_STREQ(longName.getName(), "renamed");
  longName.setName(forty.c_str());
  EXPECT_EQ(std::string(longName.getName()), forty.substr(0, 31));
}

TEST(Thread, RunsAsItsOwnContextAndJoinsWithItsExitCode) {
  runBounded([] {
    const Context* current = nullptr;
    const ContextState* state = nullptr;
    std::uint32_t idInside = 0;
    FunctionThread thread("worker", [&](std::uint32_t&) {
      current = &getCurrentContext();
      state = &getCurrentContext().getState();
      idInside = getCurrentThreadId();
      return true;
    });
    ASSERT_TRUE(thread.start());
    std::uint32_t exitCode = 1234;
    ASSERT_TRUE(thread.join(exitCode));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(current, &thread);
    EXPECT_EQ(state, &ContextState::Running);
    EXPECT_EQ(idInside, thread.getThreadId());
    EXPECT_NE(idInside, getCurrentThreadId());
    EXPECT_EQ(&thread.getState(), &ContextState::Terminated);
    EXPECT_EQ(thread.terminated.load(), 1);
    // Joined already: nothing left to wait for.
    EXPECT_TRUE(thread.join(exitCode));
    EXPECT_EQ(exitCode, 0u);
  });
}

TEST(Thread, FalseFromRunKeepsTheExitCodeItLeft) {
  runBounded([] {
    FunctionThread stores("stores", [](std::uint32_t& code) {
      code = 5;
      return false;
    });
    FunctionThread leaves("leaves", [](std::uint32_t&) { return false; });
    FunctionThread stillActive("still-active", [](std::uint32_t& code) {
      code = 259;
      return false;
    });
    for (FunctionThread* t : {&stores, &leaves, &stillActive}) ASSERT_TRUE(t->start());
    std::uint32_t code = 0;
    ASSERT_TRUE(stores.join(code));
    EXPECT_EQ(code, 5u);
    ASSERT_TRUE(leaves.join(code));
    EXPECT_EQ(code, 0xFFFFFFFFu);
    // An exit code that happens to be 259 is an exit code like any other.
    ASSERT_TRUE(stillActive.join(code));
    EXPECT_EQ(code, 259u);
  });
}

TEST(Thread, StartingARunningThreadFailsWithATraceEntry) {
  const ScopedRecordingHandler recorder;
  const ScopedTopicLevel level(TRACE_BASIS, Diagnose::TraceTopic::Error);
  runBounded([&] {
    std::promise<void> proceed;
    std::shared_future<void> go = proceed.get_future().share();
    FunctionThread thread("busy", [go](std::uint32_t&) {
      go.wait();
      return true;
    });
    ASSERT_TRUE(thread.start());
    EXPECT_FALSE(thread.start());
    proceed.set_value();
    std::uint32_t code = 1;
    EXPECT_TRUE(thread.join(code));
  });
  const auto pieces = recorder->pieces();
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].text, "Thread 'busy' already running\n");
  EXPECT_EQ(pieces[0].level, 1);
  EXPECT_EQ(pieces[0].baseName, "thread.cpp");
}

TEST(Thread, DeferredRunStartsOnlyAfterSignal) {
  runBounded([] {
    std::atomic<bool> ran{false};
    FunctionThread thread("deferred", [&](std::uint32_t&) {
      ran = true;
      return true;
    });
    ASSERT_TRUE(thread.start(Thread::kDeferred));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(ran.load());
    thread.signal();
    std::uint32_t code = 1;
    ASSERT_TRUE(thread.join(code));
    EXPECT_TRUE(ran.load());
  });
}

TEST(Thread, RestartNeedsReinit) {
  runBounded([] {
    std::atomic<int> runs{0};
    FunctionThread thread("again", [&](std::uint32_t&) {
      runs.fetch_add(1);
      return true;
    });
    std::uint32_t code = 1;
    ASSERT_TRUE(thread.start());
    ASSERT_TRUE(thread.join(code));
    thread.reinit(thread.getName(), Context::kThread);
    ASSERT_TRUE(thread.start());
    ASSERT_TRUE(thread.join(code));
    EXPECT_EQ(runs.load(), 2);
  });
}

// A detached thread that deletes itself once it has ended.
class SelfDeletingThread : public Thread {
 public:
  explicit SelfDeletingThread(std::promise<std::string>& done) : Thread("detached"), done_(done) {}

 protected:
  bool run(std::uint32_t&) override {
    name_ = getName();
    return true;
  }
  void onTerminated() noexcept override {
    std::promise<std::string>& done = done_;
    const std::string name = name_;
    delete this;
    done.set_value(name);
  }

 private:
  std::promise<std::string>& done_;
  std::string name_;
};

TEST(Thread, DetachedThreadCleansUpAfterItself) {
  runBounded([] {
    for (int i = 0; i < 20; ++i) {
      std::promise<std::string> done;
      auto* thread = new SelfDeletingThread(done);
      ASSERT_TRUE(thread->start(Thread::kDetached));
      EXPECT_EQ(done.get_future().get(), "detached");
    }
  });
}

std::string systemThreadName(std::uint32_t tid) {
  std::ifstream comm("/proc/self/task/" + std::to_string(tid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

TEST(Thread, TheSystemShowsTheFirst15CharactersOfTheName) {
  runBounded([] {
    std::string seen;
    FunctionThread thread("WebSocketReceiveThread", [&](std::uint32_t&) {
      seen = systemThreadName(getCurrentThreadId());
      return true;
    });
    ASSERT_TRUE(thread.start());
    std::uint32_t code = 1;
    ASSERT_TRUE(thread.join(code));
    EXPECT_EQ(seen, "WebSocketReceiv");
    EXPECT_STREQ(thread.getName(), "WebSocketReceiveThread");
  });
}

// Threads started and joined by many threads at once each run exactly once.
TEST(Thread, ManyThreadsStartAndJoinConcurrently) {
  runBounded([] {
    std::atomic<int> runs{0};
    std::vector<std::thread> starters;
    for (int s = 0; s < 8; ++s) {
      starters.emplace_back([&] {
        for (int i = 0; i < 25; ++i) {
          FunctionThread thread("short", [&](std::uint32_t& code) {
            runs.fetch_add(1);
            code = 3;
            return false;
          });
          std::uint32_t code = 0;
          EXPECT_TRUE(thread.start());
          EXPECT_TRUE(thread.join(code));
          EXPECT_EQ(code, 3u);
        }
      });
    }
    for (std::thread& t : starters) t.join();
    EXPECT_EQ(runs.load(), 200);
  });
}

using ThreadDeathTest = ThreadsafeDeathTest;

TEST_F(ThreadDeathTest, JoiningADetachedThreadCrashes) {
  EXPECT_DEATH(
      {
        std::promise<void> proceed;
        std::shared_future<void> go = proceed.get_future().share();
        FunctionThread thread("detached", [go](std::uint32_t&) {
          go.wait();
          return true;
        });
        thread.start(Thread::kDetached);
        std::uint32_t code = 0;
        thread.join(code);
      },
      assertionReport(kSource, "[0-9]+", 2040002,
                      literal_regex("Thread join error: thread is detached; m_detached == 0")));
}

TEST_F(ThreadDeathTest, JoiningFromTheThreadItselfCrashes) {
  EXPECT_DEATH(
      {
        FunctionThread* self = nullptr;
        FunctionThread thread("self-join", [&](std::uint32_t&) {
          std::uint32_t code = 0;
          return self->join(code);
        });
        self = &thread;
        thread.start();
        std::this_thread::sleep_for(std::chrono::seconds(30));
      },
      assertionReport(
          kSource, "[0-9]+", 2040002,
          literal_regex(
              "Thread join error: possible deadlock; getCurrentThreadID() != m_threadID")));
}

TEST_F(ThreadDeathTest, DestroyingAThreadThatWasNeverJoinedCrashes) {
  EXPECT_DEATH(
      {
        FunctionThread thread("forgotten");
        thread.start();
        // Until its body is over (the destructor is the misuse under test,
        // not a race with the thread's last calls on the object).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (&thread.getState() != &ContextState::Terminated &&
               std::chrono::steady_clock::now() < deadline) {
          std::this_thread::yield();
        }
      },
      assertionReport(kSource, "[0-9]+", 1000000,
                      // The single dollar sign ends the template text.
                      literal_regex("Thread handle is not null ; $condition$=m_thrHnd == 0; "
                                    "$hnd$=") +
                          "0x[0-9a-f]{16}"));
}

TEST_F(ThreadDeathTest, StartingAJoinedThreadWithoutReinitCrashes) {
  EXPECT_DEATH(
      {
        FunctionThread thread("once");
        std::uint32_t code = 0;
        thread.start();
        thread.join(code);
        thread.start();
      },
      assertionReport(
          kSource, "[0-9]+", 1000000,
          literal_regex("Context state should be initialized or terminated but is "
                        "Terminated.; $condition$=state == ContextState::Initialized")));
}

// What leaves run ends the process with a crash report.
TEST_F(ThreadDeathTest, ExceptionsLeavingRunCrash) {
  const auto crashOf = [](std::function<bool(std::uint32_t&)> body) {
    FunctionThread thread("thrower", std::move(body));
    thread.start();
    std::uint32_t code = 0;
    thread.join(code);
  };
  EXPECT_DEATH(crashOf([](std::uint32_t&) -> bool { throw std::runtime_error("boom"); }),
               "^" + crashStart(kSource, "[0-9]+") +
                   Basis::testing::printedException(2100002, kSource, "[0-9]+", "boom") + "$");
  EXPECT_DEATH(
      crashOf([](std::uint32_t&) -> bool { throw 42; }),
      Basis::testing::printedException(2100002, kSource, "[0-9]+", "Unhandled unknown exception") +
          "$");
  EXPECT_DEATH(crashOf([](std::uint32_t&) -> bool {
                 zqtc::raise_exception(zqtc::exception("src/body.cpp", 9, zqtc::ERR_ZQT_LOGIC()));
               }),
               "^" + crashStart(kSource, "[0-9]+") + literal_regex("exception  1: no.") + "[0-9]+" +
                   literal_regex("  (src/body.cpp:9)"));
  EXPECT_DEATH(crashOf([](std::uint32_t&) -> bool { zqtc::throw_bad_alloc("src/body.cpp", 10); }),
               "^" + crashStart(kSource, "[0-9]+", "Unhandled bad_alloc"));
}

}  // namespace
}  // namespace Execution
