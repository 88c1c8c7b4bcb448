#include "platform/debugger.h"

#include <fcntl.h>

#include <cstring>

#include "platform/file.h"
#include "platform/system_calls.h"

namespace platform {

bool debugger_attached() noexcept {
  const file_descriptor status(system_calls().open("/proc/self/status", O_RDONLY | O_CLOEXEC, 0));
  if (!status.is_open()) return false;
  char text[4096];
  std::size_t used = 0;
  while (used < sizeof text - 1) {
    std::size_t got = 0;
    if (read_some(status.get(), text + used, sizeof text - 1 - used, &got) != 0 || got == 0) break;
    used += got;
  }
  text[used] = '\0';
  const char* field = std::strstr(text, "\nTracerPid:");
  if (field == nullptr) return false;
  field += std::strlen("\nTracerPid:");
  while (*field == ' ' || *field == '\t') ++field;
  return *field >= '1' && *field <= '9';
}

}  // namespace platform
