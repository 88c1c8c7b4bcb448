// Operating-system error codes as text, in messages and in exceptions.
//
// A code is the system's error number (errno). Its text is the system's own
// message, in the process's language, without trailing line ends and full
// stops; 0 reads "[no error]" and a code the system has no message for
// "[unknown error code <code>]". All functions may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zqt/base/iosfwd.h"

namespace zqtc {
class exception;
}

namespace System {

// Writes the text of `code` into `buffer` of `size` bytes, cut to size - 1
// bytes; the last byte of the buffer is always NUL. Returns `buffer`.
// Nothing is written for a size of 0.
char* getSystemErrorText(std::int32_t code, char* buffer, std::size_t size) noexcept;

// The code the last failing system call on this thread left.
std::int32_t getLastError() noexcept;

// A system code to write on a stream: `out << SystemErrorCode{code}` writes
// the code, a blank, "(", its text and ")".
struct SystemErrorCode {
  std::int32_t code;
};
zqtc::ostream& operator<<(zqtc::ostream& out, SystemErrorCode code);

}  // namespace System

namespace Diagnose {

// Adds the parameters "sysrc" (`code` as an unsigned number) and "sysmsg"
// (its text, at most 255 bytes) to `e`.
void appendSystemError(zqtc::exception& e, std::int32_t code) noexcept;

}  // namespace Diagnose
