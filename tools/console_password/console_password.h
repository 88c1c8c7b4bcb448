// Reading a secret from the console without showing it, for the user store
// tool and the key store tool: one line from standard input, with the
// terminal's echo switched off while it is typed.
//
// Rules this unit keeps:
// * The echo is switched off only when standard input is a terminal, and is
//   switched on again on every way out of the read: its return, a failed
//   read, an exception, and the signals that end a process from the
//   keyboard (platform/terminal.h). Input typed beyond the line is
//   discarded when the echo comes back, so that nothing of a secret reaches
//   the next program that reads the terminal.
// * Input that is not a terminal (a pipe, a file) is read as it is: one
//   line, no echo to switch.
// * The whole line is kept: only its line end (LF, or CR LF) is dropped; at
//   most 1024 characters are read. A line end alone is the empty text; an
//   input that ends before anything (an empty file, Ctrl-D) is no line and
//   raises 91201 (call "read", ENODATA).
// * The prompt is written only once the echo is off, so that nothing typed
//   as soon as it shows is echoed.
#pragma once

#include <cstdint>

#include "platform/standard_handle.h"
#include "zqt/base/error_definition.h"
#include "zqt/base/string.h"

ZQTC_ERROR_DEFINITION(ERR_GETPASSWD_SYSTEM_CALL_FAILED, 91201,
                      "System call '$call$' failed, rc=$sysrc$:$sysmsg$")

// The most characters one read takes.
inline constexpr std::size_t CONSOLE_PASSWORD_MAX = 1024;

// Writes `prompt` (zero-terminated) to `promptTo`, then reads one line
// into `password` (replacing its content); on a terminal the prompt and
// the line go without echo, followed by a line feed on standard output
// (Enter was not echoed). Raises 91201 when a system call fails or the
// input ends before a character or a line end.
void readPasswordFromConsole(zqtc::string& password, const char* prompt,
                             platform::standard_handle promptTo);

// Raises 91201 with `call`, `code` (0: the calling thread's last error) and
// the system's text for it.
[[noreturn]] void raiseGetPasswordError(const char* call, std::int32_t code);
