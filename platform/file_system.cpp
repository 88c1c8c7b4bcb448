#include "platform/file_system.h"

#include <sys/stat.h>

#include <cerrno>

namespace platform {

bool file_exists(const char* path) noexcept {
  struct stat info;
  return stat(path, &info) == 0 && !S_ISDIR(info.st_mode);
}

int set_permission_bits(const char* path, std::uint32_t mode) noexcept {
  if (chmod(path, static_cast<mode_t>(mode & 0777u)) != 0) return errno;
  return 0;
}

}  // namespace platform
