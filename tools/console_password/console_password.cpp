#include "tools/console_password/console_password.h"

#include <cerrno>
#include <cstring>

#include "basisclient/system/system_error.h"
#include "crypto/shared/common/wipe_memory.h"
#include "platform/file.h"
#include "platform/standard_handle.h"
#include "platform/terminal.h"
#include "zqt/base/exception.h"
#include "zqt/base/msgarg.h"

namespace {

// Switches the echo back on however the scope ends.
class EchoOff {
 public:
  EchoOff() {
    if (const int rc = platform::switch_echo_off(platform::standard_handle::input); rc != 0) {
      raiseGetPasswordError("tcsetattr", rc);
    }
  }
  ~EchoOff() { platform::restore_echo(); }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;
};

// Reads up to the line end or CONSOLE_PASSWORD_MAX characters into `line`;
// returns the count kept (the line end is not kept). `*nothing` tells
// whether the input ended before a character or a line end came.
std::size_t readLine(char* line, bool* nothing) {
  std::size_t count = 0;
  bool lineEnd = false;
  while (count < CONSOLE_PASSWORD_MAX) {
    char c = 0;
    std::size_t got = 0;
    if (const int rc = platform::read_some(0, &c, 1, &got); rc != 0)
      raiseGetPasswordError("read", rc);
    if (got == 0) break;
    if (c == '\n') {
      lineEnd = true;
      break;
    }
    line[count++] = c;
  }
  *nothing = count == 0 && !lineEnd;
  if (lineEnd && count > 0 && line[count - 1] == '\r') --count;
  return count;
}

}  // namespace

void raiseGetPasswordError(const char* call, std::int32_t code) {
  zqtc::exception e(__FILE__, __LINE__, ERR_GETPASSWD_SYSTEM_CALL_FAILED());
  e << zqtc::msgarg_text("call", call);
  Diagnose::appendSystemError(e, code != 0 ? code : System::getLastError());
  zqtc::raise_exception(e);
}

void readPasswordFromConsole(zqtc::string& password, const char* prompt,
                             platform::standard_handle promptTo) {
  char line[CONSOLE_PASSWORD_MAX];
  std::size_t count = 0;
  bool nothing = false;
  if (platform::is_terminal(platform::standard_handle::input)) {
    {
      const EchoOff echoOff;
      platform::write_standard(promptTo, prompt, std::strlen(prompt));
      count = readLine(line, &nothing);
    }
    platform::write_standard(platform::standard_handle::output, "\n", 1);
  } else {
    platform::write_standard(promptTo, prompt, std::strlen(prompt));
    count = readLine(line, &nothing);
  }
  // An input that is empty (or ended at once) holds no password, not an
  // empty one.
  if (nothing) raiseGetPasswordError("read", ENODATA);
  password.assign(line, count);
  Crypto::wipeMemory(line, sizeof line);
}
