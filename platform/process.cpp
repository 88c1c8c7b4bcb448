#include "platform/process.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

void abort_process() noexcept { std::abort(); }

void write_stderr(const char* text, std::size_t size) noexcept {
  while (size > 0) {
    const ssize_t n = ::write(2, text, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace platform
