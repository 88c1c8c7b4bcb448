#include "platform/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/private_file.h"

namespace platform {

namespace {

// Closes `fd`, keeping the first error seen.
int close_keeping(int fd, int error) noexcept {
  if (close(fd) != 0 && error == 0) return errno;
  return error;
}

}  // namespace

int write_whole_file(const char* path, const char* data, std::size_t size, bool append,
                     bool* opened) noexcept {
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  const int fd = open(path, flags, 0666);
  *opened = fd >= 0;
  if (fd < 0) return errno;
  return close_keeping(fd, write_fully(fd, data, size));
}

int create_new_private_file(const char* path) noexcept {
  int fd = -1;
  if (const int rc = create_private_file(path, &fd); rc != 0) return rc;
  return close_keeping(fd, 0);
}

int delete_file(const char* path) noexcept { return unlink(path) == 0 ? 0 : errno; }

bool directory_exists(const char* path) noexcept {
  struct stat info;
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

int create_directory(const char* path) noexcept { return mkdir(path, 0777) == 0 ? 0 : errno; }

int ensure_private_directory(const char* path, bool* created) noexcept {
  *created = false;
  if (mkdir(path, 0700) == 0) {
    *created = true;
    return 0;
  }
  if (errno != EEXIST) return errno;
  struct stat info;
  if (lstat(path, &info) != 0) return errno;
  if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid() || (info.st_mode & 077) != 0) {
    return not_private_directory;
  }
  return 0;
}

std::uint32_t effective_user_id() noexcept { return static_cast<std::uint32_t>(geteuid()); }

}  // namespace platform
