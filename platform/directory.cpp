#include "platform/directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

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

int find_link_below(const char* path, std::size_t base_length, std::size_t* link_length) noexcept {
  path_end end{};
  return find_link_below(path, base_length, link_length, &end);
}

int find_link_below(const char* path, std::size_t base_length, std::size_t* link_length,
                    path_end* found) noexcept {
  *link_length = 0;
  *found = path_end{false, file_kind::other};
  const std::size_t length = std::strlen(path);
  if (base_length >= length || path[base_length] != '/') return EINVAL;
  char prefix[PATH_MAX];
  if (length >= sizeof prefix) return ENAMETOOLONG;
  std::memcpy(prefix, path, length + 1);
  file_kind kind = file_kind::other;
  for (std::size_t end = base_length + 1; end <= length; ++end) {
    if (end < length && path[end] != '/') continue;
    if (path[end - 1] == '/') continue;  // an empty component
    prefix[end] = '\0';
    struct stat info;
    const int looked = lstat(prefix, &info);
    prefix[end] = path[end];
    if (looked != 0) return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
    if (S_ISLNK(info.st_mode)) {
      *link_length = end;
      return ELOOP;
    }
    kind = S_ISREG(info.st_mode)   ? file_kind::regular
           : S_ISDIR(info.st_mode) ? file_kind::directory
                                   : file_kind::other;
  }
  // A trailing '/' names a directory only (a file there is ENOTDIR).
  *found = path_end{path[length - 1] != '/' || kind == file_kind::directory, kind};
  return 0;
}

}  // namespace platform
