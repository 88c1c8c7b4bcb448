// The terminal behind a standard handle, as far as reading a secret needs
// it: whether the handle is a terminal, and switching its echo off for one
// read and on again.
//
// While the echo is off, the signals that end a process from the keyboard
// or the session (SIGINT, SIGQUIT, SIGTERM, SIGHUP) first put the terminal
// back as it was and then end the process as they would have, so that no
// way out of the read leaves the terminal without echo. One read at a time
// per process; the functions may be called from any thread.
#pragma once

#include "platform/standard_handle.h"

namespace platform {

// True when `handle` is a terminal.
bool is_terminal(standard_handle handle) noexcept;

// Switches the echo of the terminal `handle` off, keeping line input (the
// line is delivered when Enter is pressed, and Enter itself is not
// echoed). Returns 0, ENOTTY when the handle is no terminal, EBUSY while
// the echo is already switched off here, or the system's error number;
// only on 0 must restore_echo follow.
int switch_echo_off(standard_handle handle) noexcept;

// Puts the terminal back as switch_echo_off found it, dropping input typed
// but not read yet, and removes the signal handlers it installed. Returns 0 or the system's error
// number; nothing happens (0) when the echo was not switched off here.
int restore_echo() noexcept;

}  // namespace platform
