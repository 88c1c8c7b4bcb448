// The crash of the process after an assertion failure or an error nobody
// can handle: a crash report on standard error, then the process ends.
//
// The report names the crash site and prints the exception with its causes
// (zqtc's printed form); every line is flushed at once:
//   Crash at basisclient/synchronization/impl/spin_lock.cpp:26
//   Reason:
//   exception  1: no.1000000  (basisclient/synchronization/impl/spin_lock.cpp:26)
//       Assertion failed: m_lock == 1
//   NO exception throw location recorded. Stack generation system error.
// followed by "Possible root cause: " and the printed form of every other
// exception registered on the thread (newest first), and, while an
// exception is being unwound that is not this one, by the line "Uncaught
// exception detected (possibly root cause):" and what is known of it
// (basisclient/diagnose/pending_exception.h). An exception with
// ERR_ZQT_UNHANDLED_EXC gives the line "Crash at unknown position" (and
// "Detail: " with the detail) instead of the position, reason and exception.
// On standard error (zqtc::cerr) the report is preceded by an empty line;
// reports of threads that crash at the same time do not interleave. A crash
// never returns and never throws; it ends the process with SIGABRT.
#pragma once

#include <cstdint>
#include <exception>

#include "zqt/base/iosfwd.h"

namespace zqtc {
class exception;
}

namespace Diagnose {

// Writes the crash report for `e`, raised at `file`:`line`, and ends the
// process.
[[noreturn]] void crash(const char* file, std::int32_t line, const zqtc::exception& e) noexcept;
// The same with `detail` (null: none) on the "Reason:" line, or, for an
// unknown position, on a line "Detail: ".
[[noreturn]] void crashWithDetail(const char* file, std::int32_t line, const char* detail,
                                  const zqtc::exception& e) noexcept;
// Crashes with an exception of ERR_BASE_CRASH whose message is `reason`.
[[noreturn]] void crashWithReason(const char* file, std::int32_t line, const char* reason) noexcept;
// crashWithReason with the message of an exception from outside the system.
[[noreturn]] void crashForeign(const char* file, std::int32_t line,
                               const std::exception& foreign) noexcept;

// Writes the report itself (see the top of this file) onto `out`, each line
// flushed at once. The crash routine writes it to standard error; the trace
// may write it into an entry of its own.
void writeCrashReport(zqtc::ostream& out, const char* file, std::int32_t line, const char* detail,
                      const zqtc::exception& e);

}  // namespace Diagnose
