#include "kelp/base/interruption.h"

#include <signal.h>

#include "kelp/base/utils.h"
#include "platform/stop_signals.h"
#include "platform/terminal.h"

namespace sys {

void catchStopSignals() { platform::catch_stop_signals(); }

void stopIfInterrupted() {
  const int aSignal = platform::caught_stop_signal();
  if (aSignal == 0) return;
  KELP_FAIL("!interrupted", (aSignal == SIGINT ? "Interrupted." : "Terminated."));
}

void waitForConsoleInput() {
  // A terminal delivers a line per read, and each answer takes its whole
  // line: nothing waits in the stream's buffer then. A pipe or a file may
  // hold several answers in that buffer, so its reads are not waited for.
  if (platform::is_terminal(platform::standard_handle::input))
    platform::wait_for_input(platform::standard_handle::input);
  stopIfInterrupted();
}

std::uint8_t interruptedExitCode() {
  const int aSignal = platform::caught_stop_signal();
  return aSignal == 0 ? 0 : static_cast<std::uint8_t>(128 + aSignal);
}

}  // namespace sys
