// The signals with which a user or the system asks a running program to
// stop (SIGINT from Ctrl-C, SIGTERM from kill), turned into a request that
// the program's own loop answers: the handler only records the signal, so
// that the program can finish the file it is writing, release its locks,
// put the terminal back and leave with 128 + the signal number.
//
// catch_stop_signals installs the handlers once for the process; the
// questions may be asked from any thread. A blocking read of a prompt waits
// through wait_for_input, which returns when a stop signal arrives, since
// the reads themselves are resumed after a signal.
//
// Rests on sigaction, and ppoll with the stop signals blocked around the
// check.
#pragma once

#include "platform/standard_handle.h"

namespace platform {

// Installs the recording handlers for SIGINT and SIGTERM. Returns 0 or the
// system's error number.
int catch_stop_signals() noexcept;

// The first stop signal caught since catch_stop_signals, or 0.
int caught_stop_signal() noexcept;

// Waits until `handle` has input to read (or is at its end or failed) and
// returns 0, or returns the stop signal caught before or while waiting (at
// most a tenth of a second later when another thread took the signal).
int wait_for_input(standard_handle handle) noexcept;

}  // namespace platform
