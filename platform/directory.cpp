#include "platform/directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file.h"
#include "platform/system_calls.h"

namespace platform {

bool directory_exists(const char* path) noexcept {
  struct stat info;
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

int create_directory(const char* path) noexcept { return mkdir(path, 0777) == 0 ? 0 : errno; }

int remove_directory(const char* path) noexcept { return rmdir(path) == 0 ? 0 : errno; }

int current_directory(char* buffer, std::size_t size) noexcept {
  if (getcwd(buffer, size) != nullptr) return 0;
  const int error = errno;
  if (size > 0) buffer[0] = '\0';
  return error;
}

int ensure_private_directory(const char* path, bool* created) noexcept {
  *created = false;
  if (mkdir(path, 0700) == 0) {
    *created = true;
    // The umask may have taken the owner's bits: they are set on the
    // directory itself, opened without following a link.
    const file_descriptor directory(
        system_calls().open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0));
    if (!directory.is_open()) return errno;
    return fchmod(directory.get(), 0700) == 0 ? 0 : errno;
  }
  if (errno != EEXIST) return errno;
  struct stat info;
  if (lstat(path, &info) != 0) return errno;
  if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid() || (info.st_mode & 077) != 0) {
    return not_private_directory;
  }
  return 0;
}

}  // namespace platform
