// The run's process-wide records: the command log, the trace log and the
// exit code.
//
// commandLog receives the start timestamp, the command line, the parsed
// parameters and the statistics; the workspace appends it to its logs when
// it is saved. traceLog receives the same and, while the flag parameter
// trace is set, the step labels, trace lines and errors of the run. Both
// are created empty on first use and never cleared (taking their text out
// with str() empties them, so only the workspace's save does that). The
// exit code is 0 at start; 1 marks a failure. One thread only.
#pragma once

#include <cstdint>

#include "zqt/base/sstream.h"

zqtc_adp::stringstream& commandLog();
zqtc_adp::stringstream& traceLog();

// The process exit code: 0 (success) or 1 (failure).
extern std::uint8_t exitCode;
