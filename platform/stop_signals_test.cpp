#include "platform/stop_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <thread>

namespace platform {
namespace {

// Whether the thread THREAD of this process sleeps in the kernel, as it does
// inside a wait (the state after the command name in its stat line).
bool sleepsInTheKernel(pid_t thread) {
  std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto name_end = line.rfind(')');
  return name_end != std::string::npos && name_end + 2 < line.size() && line[name_end + 2] == 'S';
}

// Until THREAD sleeps in the kernel, within ten seconds; the signal the
// caller sends next then meets the wait itself (were the bound to run out,
// the signal still ends the wait: it is caught before the wait looks).
void untilItSleeps(pid_t thread) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!sleepsInTheKernel(thread) && std::chrono::steady_clock::now() < end) std::this_thread::yield();
}

// Each case runs in a child of its own (the caught signal is the
// process's, once): the child's exit code reports what it saw.

TEST(StopSignals, TheFirstSignalIsRecordedAndTheProcessLivesOn) {
  EXPECT_EXIT(
      {
        if (catch_stop_signals() != 0) _exit(1);
        if (caught_stop_signal() != 0) _exit(2);
        raise(SIGTERM);
        raise(SIGINT);
        _exit(caught_stop_signal() == SIGTERM ? 0 : 3);
      },
      testing::ExitedWithCode(0), "");
}

TEST(StopSignals, AWaitForInputEndsOnASignalOrOnInput) {
  EXPECT_EXIT(
      {
        int fds[2];
        if (pipe(fds) != 0 || dup2(fds[0], 0) < 0) _exit(1);
        if (catch_stop_signals() != 0) _exit(2);
        // Input ready: no wait.
        if (write(fds[1], "y\n", 2) != 2 || wait_for_input(standard_handle::input) != 0) _exit(3);
        char buffer[2];
        if (read(0, buffer, 2) != 2) _exit(4);
        // No input: a signal sent while the wait blocks ends it.
        const pid_t waiter = static_cast<pid_t>(syscall(SYS_gettid));
        std::thread sender([waiter] {
          untilItSleeps(waiter);
          kill(getpid(), SIGINT);
        });
        const int caught = wait_for_input(standard_handle::input);
        sender.join();
        if (caught != SIGINT) _exit(5);
        // Once caught, a later wait returns at once.
        _exit(wait_for_input(standard_handle::input) == SIGINT ? 0 : 6);
      },
      testing::ExitedWithCode(0), "");
}

// The signal taken by another thread than the waiting one (raised on that
// thread for itself): its handler runs there while the wait looks at the
// flag, and the wait still ends on it.
TEST(StopSignals, AWaitEndsOnASignalAnotherThreadTook) {
  EXPECT_EXIT(
      {
        int fds[2];
        if (pipe(fds) != 0 || dup2(fds[0], 0) < 0) _exit(1);
        if (catch_stop_signals() != 0) _exit(2);
        const pid_t waiter = static_cast<pid_t>(syscall(SYS_gettid));
        std::thread taker([waiter] {
          untilItSleeps(waiter);
          raise(SIGTERM);
        });
        const int caught = wait_for_input(standard_handle::input);
        taker.join();
        _exit(caught == SIGTERM ? 0 : 3);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace platform
