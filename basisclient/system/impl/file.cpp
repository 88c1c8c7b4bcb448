#include "basisclient/system/file.h"

#include <cerrno>

#include "platform/file.h"

namespace System {

bool fileExists(const char* path) noexcept { return platform::file_exists(path); }

std::int32_t setFilePermissions(const char* path, std::uint32_t mode) noexcept {
  const int rc = platform::set_permission_bits(path, mode);
  // A file that is not there has no rights to protect.
  return rc == ENOENT ? 0 : rc;
}

}  // namespace System
