#include "platform/debugger.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace platform {

bool debugger_attached() noexcept {
  const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[4096];
  std::size_t used = 0;
  while (used < sizeof text - 1) {
    const ssize_t n = read(fd, text + used, sizeof text - 1 - used);
    if (n <= 0) break;
    used += static_cast<std::size_t>(n);
  }
  close(fd);
  text[used] = '\0';
  const char* field = std::strstr(text, "\nTracerPid:");
  if (field == nullptr) return false;
  field += std::strlen("\nTracerPid:");
  while (*field == ' ' || *field == '\t') ++field;
  return *field >= '1' && *field <= '9';
}

}  // namespace platform
