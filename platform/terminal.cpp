#include "platform/terminal.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace platform {

namespace {

constexpr int kRestoringSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr int kSignalCount = sizeof kRestoringSignals / sizeof kRestoringSignals[0];

// The state of the one read with the echo off. The signal handler reads it,
// so it is written completely before the handlers go in.
struct EchoOff {
  int descriptor = -1;
  termios saved{};
  struct sigaction previous[kSignalCount] {};
};
EchoOff g_echoOff;
std::atomic<bool> g_echoIsOff{false};

// Async-signal-safe: puts the terminal back, then lets the signal do what
// it would have done without the handler.
void restoreAndResend(int signal) {
  if (g_echoIsOff.load(std::memory_order_acquire)) {
    tcsetattr(g_echoOff.descriptor, TCSANOW, &g_echoOff.saved);
  }
  for (int i = 0; i < kSignalCount; ++i) {
    if (kRestoringSignals[i] == signal) sigaction(signal, &g_echoOff.previous[i], nullptr);
  }
  raise(signal);
}

}  // namespace

bool is_terminal(standard_handle handle) noexcept { return isatty(static_cast<int>(handle)) == 1; }

int switch_echo_off(standard_handle handle) noexcept {
  if (g_echoIsOff.load(std::memory_order_acquire)) return EBUSY;
  const int descriptor = static_cast<int>(handle);
  termios mode;
  if (tcgetattr(descriptor, &mode) != 0) return errno;
  g_echoOff.descriptor = descriptor;
  g_echoOff.saved = mode;
  struct sigaction restoring {};
  restoring.sa_handler = &restoreAndResend;
  sigemptyset(&restoring.sa_mask);
  for (int i = 0; i < kSignalCount; ++i) {
    sigaction(kRestoringSignals[i], &restoring, &g_echoOff.previous[i]);
  }
  g_echoIsOff.store(true, std::memory_order_release);
  mode.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHOE | ECHOK | ECHONL));
  mode.c_lflag |= ICANON;
  if (tcsetattr(descriptor, TCSAFLUSH, &mode) != 0) {
    const int error = errno;
    restore_echo();
    return error;
  }
  return 0;
}

int restore_echo() noexcept {
  if (!g_echoIsOff.load(std::memory_order_acquire)) return 0;
  int rc = 0;
  // TCSAFLUSH: what was typed beyond the line is dropped with the echo
  // coming back.
  while (tcsetattr(g_echoOff.descriptor, TCSAFLUSH, &g_echoOff.saved) != 0) {
    if (errno != EINTR) {
      rc = errno;
      break;
    }
  }
  g_echoIsOff.store(false, std::memory_order_release);
  for (int i = 0; i < kSignalCount; ++i) {
    sigaction(kRestoringSignals[i], &g_echoOff.previous[i], nullptr);
  }
  return rc;
}

}  // namespace platform
