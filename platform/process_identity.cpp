#include "platform/process_identity.h"

#include <unistd.h>

namespace platform {

std::uint32_t current_process_id() noexcept { return static_cast<std::uint32_t>(getpid()); }

std::uint32_t effective_user_id() noexcept { return static_cast<std::uint32_t>(geteuid()); }

std::size_t executable_path(char* buffer, std::size_t size) noexcept {
  if (size == 0) return 0;
  buffer[0] = '\0';
  // readlink does not terminate and silently cuts a long target: a result
  // that fills the whole buffer may have been cut and counts as too long.
  const ssize_t n = readlink("/proc/self/exe", buffer, size);
  if (n <= 0 || static_cast<std::size_t>(n) >= size) {
    buffer[0] = '\0';
    return 0;
  }
  buffer[n] = '\0';
  return static_cast<std::size_t>(n);
}

}  // namespace platform
