#include "platform/system_error_text.h"

#include <cerrno>
#include <cstring>

namespace platform {

bool system_error_text(int code, char* buffer, std::size_t size) noexcept {
  // strerrordesc_np knows exactly the numbers the C library has a message
  // for; strerror_r then gives that message in the process's language.
  if (strerrordesc_np(code) == nullptr) return false;
  if (size == 0) return true;
  char local[256];
  const char* text = strerror_r(code, local, sizeof local);
  const std::size_t length = strnlen(text, size - 1);
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  return true;
}

int last_error() noexcept { return errno; }

}  // namespace platform
