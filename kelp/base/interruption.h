// How a run of kelp answers a stop signal (SIGINT from Ctrl-C, SIGTERM;
// platform/stop_signals.h): the signal is only recorded, and the run stops
// at its next point of answer with the failure "Interrupted." or
// "Terminated.", so that the program entry closes the workspace (the lock
// released, the status of the files written so far saved, a workspace this
// run created removed) and leaves with 128 + the signal number.
//
// Points of answer: between the files a command writes or sends, and the
// console prompts (the password, the yes/no questions), which wait for
// input through waitForConsoleInput so that Ctrl-C ends the wait. One
// thread only.
#pragma once

#include <cstdint>

namespace sys {

// Records the stop signals from now on (once, at the start of the program).
void catchStopSignals();
// Fails with "Interrupted." (SIGINT) or "Terminated." (SIGTERM) when a stop
// signal was caught; else nothing happens.
void stopIfInterrupted();
// Returns when standard input, a terminal, has an answer to read (or has
// ended); fails as stopIfInterrupted when a stop signal comes first. Input
// that is no terminal is not waited for.
void waitForConsoleInput();
// 128 + the stop signal caught, or 0 when none was.
std::uint8_t interruptedExitCode();

}  // namespace sys
