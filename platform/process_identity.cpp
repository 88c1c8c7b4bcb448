#include "platform/process_identity.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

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

std::size_t user_name(char* buffer, std::size_t size) noexcept {
  if (size > 0) buffer[0] = '\0';
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::size_t scratchSize = hint > 0 ? static_cast<std::size_t>(hint) : 16384;
  for (int attempt = 0; attempt < 4; ++attempt, scratchSize *= 4) {
    std::vector<char> scratch;
    try {
      scratch.resize(scratchSize);
    } catch (...) {
      return 0;
    }
    passwd entry{};
    passwd* found = nullptr;
    const int rc = getpwuid_r(geteuid(), &entry, scratch.data(), scratch.size(), &found);
    if (rc == ERANGE) continue;
    if (rc != 0 || found == nullptr || found->pw_name == nullptr) return 0;
    const std::size_t needed = std::strlen(found->pw_name) + 1;
    if (needed <= size) std::memcpy(buffer, found->pw_name, needed);
    return needed;
  }
  return 0;
}

std::size_t host_name(char* buffer, std::size_t size) noexcept {
  if (size == 0) return 0;
  buffer[0] = '\0';
  // gethostname may leave a name cut to the buffer without a NUL.
  if (gethostname(buffer, size) != 0 || std::memchr(buffer, '\0', size) == nullptr) {
    buffer[0] = '\0';
    return 0;
  }
  return std::strlen(buffer);
}

}  // namespace platform
