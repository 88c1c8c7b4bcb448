// The crash of the process after an assertion failure or an error nobody
// can handle: a crash report on standard error, then the process ends.
//
// The report names the crash site and prints the exception with its causes:
//   Crash at basisclient/synchronization/impl/spin_lock.cpp:31
//   Reason:
//   exception  1: no.1000000  (basisclient/synchronization/impl/spin_lock.cpp:31)
//       Assertion failed: m_lock == 1
//   NO exception throw location recorded. Stack generation system error.
// followed by a "Possible root cause: " line and printed form for every
// other exception registered on the thread (newest first), and by the
// exception being unwound when that is another one. An exception with
// ERR_ZQT_UNHANDLED_EXC is reported as "Crash at unknown position" instead.
// On standard error the report is preceded by an empty line; reports of
// threads that crash at the same time do not interleave. The crash never
// returns and never throws; it ends the process with SIGABRT.
#pragma once

#include <cstdint>
#include <exception>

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

}  // namespace Diagnose
