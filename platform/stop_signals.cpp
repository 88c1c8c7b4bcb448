#include "platform/stop_signals.h"

#include <poll.h>
#include <signal.h>

#include <atomic>
#include <cerrno>

namespace platform {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM};

// Written by the handler alone, once: the first signal stays. The handler
// may run on any thread of the process while another one reads the flag,
// which a volatile sig_atomic_t does not allow (it orders a handler only
// with the thread it interrupted); a lock-free atomic may be used by a
// handler and by every thread.
std::atomic<int> g_caught{0};
static_assert(std::atomic<int>::is_always_lock_free);

void recordStopSignal(int signal) {
  int none = 0;
  g_caught.compare_exchange_strong(none, signal);
}

sigset_t stopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kStopSignals) sigaddset(&set, signal);
  return set;
}

}  // namespace

int catch_stop_signals() noexcept {
  struct sigaction recording {};
  recording.sa_handler = &recordStopSignal;
  sigemptyset(&recording.sa_mask);
  // Interrupted system calls resume: the program answers at its own
  // points, and a wait that must end on a signal says so (wait_for_input).
  recording.sa_flags = SA_RESTART;
  for (const int signal : kStopSignals) {
    if (sigaction(signal, &recording, nullptr) != 0) return errno;
  }
  return 0;
}

int caught_stop_signal() noexcept { return g_caught.load(); }

int wait_for_input(standard_handle handle) noexcept {
  // The stop signals are blocked from the look at the flag until ppoll
  // unblocks them atomically, so none slips in between and is missed.
  const sigset_t blocked = stopSignalSet();
  sigset_t previous;
  if (pthread_sigmask(SIG_BLOCK, &blocked, &previous) != 0) return caught_stop_signal();
  pollfd watched{static_cast<int>(handle), POLLIN, 0};
  int result = 0;
  for (;;) {
    if (const int caught = g_caught.load(); caught != 0) {
      result = caught;
      break;
    }
    // A signal delivered to another thread of the process interrupts
    // nothing here: the flag is looked at again after each short wait.
    const timespec aWhile{0, 100 * 1000 * 1000};
    const int ready = ppoll(&watched, 1, &aWhile, &previous);
    if (ready > 0 || (ready < 0 && errno != EINTR)) break;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return result;
}

}  // namespace platform
