#include "basisclient/system/system_error.h"

#include <cstdio>
#include <cstring>

#include "platform/system_error_text.h"
#include "zqt/base/exception.h"
#include "zqt/base/msgarg.h"
#include "zqt/base/ostream.h"

namespace System {

char* getSystemErrorText(std::int32_t code, char* buffer, std::size_t size) noexcept {
  if (size == 0) return buffer;
  if (code == 0) {
    std::snprintf(buffer, size, "[no error]");
  } else if (platform::system_error_text(code, buffer, size)) {
    std::size_t length = std::strlen(buffer);
    while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r' ||
                          buffer[length - 1] == '.')) {
      --length;
    }
    buffer[length] = '\0';
  } else {
    std::snprintf(buffer, size, "[unknown error code %d]", code);
  }
  buffer[size - 1] = '\0';
  return buffer;
}

std::int32_t getLastError() noexcept { return platform::last_error(); }

zqtc::ostream& operator<<(zqtc::ostream& out, SystemErrorCode code) {
  char text[256];
  return out << code.code << " (" << getSystemErrorText(code.code, text, sizeof text) << ")";
}

}  // namespace System

namespace Diagnose {

void appendSystemError(zqtc::exception& e, std::int32_t code) noexcept {
  char text[256];
  System::getSystemErrorText(code, text, sizeof text);
  e << zqtc::msgarg_uint("sysrc", static_cast<std::uint32_t>(code))
    << zqtc::msgarg_text("sysmsg", text);
}

}  // namespace Diagnose
