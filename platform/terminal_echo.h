// Turning off the echo of typed characters on standard input, for a
// password that must not show on the screen.
//
// Only a terminal has an echo: when standard input is a file or a pipe
// both functions do nothing and succeed. May be called from any thread, but
// the echo is one setting of the terminal, shared by the whole process.
//
// Rests on tcgetattr and tcsetattr.
#pragma once

namespace platform {

// The terminal setting that echo_off replaced, for restore_echo.
struct terminal_echo {
  bool is_terminal = false;
  bool echoed = false;
};

// Turns the echo of standard input off; `*saved` receives what to restore.
int echo_off(terminal_echo* saved) noexcept;

// Puts back the echo that echo_off found.
int restore_echo(const terminal_echo& saved) noexcept;

}  // namespace platform
