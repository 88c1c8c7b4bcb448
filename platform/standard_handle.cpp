#include "platform/standard_handle.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

std::size_t write_standard(standard_handle handle, const char* data, std::size_t size) noexcept {
  const int fd = static_cast<int>(handle);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  return done;
}

std::size_t read_standard(standard_handle handle, char* area, std::size_t size) noexcept {
  const int fd = static_cast<int>(handle);
  for (;;) {
    const ssize_t n = ::read(fd, area, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return 0;
  }
}

}  // namespace platform
