#include "platform/terminal_echo.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

int echo_off(terminal_echo* saved) noexcept {
  *saved = terminal_echo{};
  termios settings;
  if (tcgetattr(STDIN_FILENO, &settings) != 0) return errno == ENOTTY ? 0 : errno;
  saved->is_terminal = true;
  saved->echoed = (settings.c_lflag & ECHO) != 0;
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  return tcsetattr(STDIN_FILENO, TCSAFLUSH, &settings) == 0 ? 0 : errno;
}

int restore_echo(const terminal_echo& saved) noexcept {
  if (!saved.is_terminal || !saved.echoed) return 0;
  termios settings;
  if (tcgetattr(STDIN_FILENO, &settings) != 0) return errno;
  settings.c_lflag |= ECHO;
  return tcsetattr(STDIN_FILENO, TCSAFLUSH, &settings) == 0 ? 0 : errno;
}

}  // namespace platform
