#include "platform/file_reading.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "platform/system_calls.h"

namespace platform {

namespace {

file_kind kind_of(mode_t mode) noexcept {
  if (S_ISREG(mode)) return file_kind::regular;
  if (S_ISDIR(mode)) return file_kind::directory;
  if (S_ISLNK(mode)) return file_kind::symbolic_link;
  return file_kind::other;
}

void fill_status(const struct stat& info, file_status* status) noexcept {
  status->kind = kind_of(info.st_mode);
  status->size = static_cast<std::uint64_t>(info.st_size);
  status->modified_seconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
  status->modified_nanoseconds = static_cast<std::uint32_t>(info.st_mtim.tv_nsec);
}

}  // namespace

int read_file_status(const char* path, bool follow_links, file_status* status) noexcept {
  struct stat info;
  if ((follow_links ? stat(path, &info) : lstat(path, &info)) != 0) return errno;
  fill_status(info, status);
  return 0;
}

int read_file_status_at(const file_descriptor& directory, const char* name, bool follow_links,
                        file_status* status) noexcept {
  struct stat info;
  if (fstatat(directory.get(), name, &info, follow_links ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
    return errno;
  }
  fill_status(info, status);
  return 0;
}

namespace {

int open_directory_for_lookup(const char* path, int flags, file_descriptor* directory) noexcept {
  file_descriptor opened(system_calls().open(path, O_PATH | O_DIRECTORY | O_CLOEXEC | flags, 0));
  if (!opened.is_open()) return errno;
  *directory = std::move(opened);
  return 0;
}

}  // namespace

int open_directory_for_lookup(const char* path, file_descriptor* directory) noexcept {
  return open_directory_for_lookup(path, 0, directory);
}

int open_directory_for_lookup_here(const char* path, file_descriptor* directory) noexcept {
  return open_directory_for_lookup(path, O_NOFOLLOW, directory);
}

namespace {

int open_for_reading(const char* path, int open_flags, file_descriptor* file,
                     std::uint64_t* size) noexcept {
  // Opened without blocking, so that a FIFO at the path does not hold the
  // open until a writer comes; it is refused below.
  file_descriptor opened(
      system_calls().open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | open_flags, 0));
  if (!opened.is_open()) return errno;
  struct stat info;
  if (fstat(opened.get(), &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  if (!S_ISREG(info.st_mode)) return EINVAL;
  if (const int flags = fcntl(opened.get(), F_GETFL); flags >= 0) {
    fcntl(opened.get(), F_SETFL, flags & ~O_NONBLOCK);
  }
  *size = static_cast<std::uint64_t>(info.st_size);
  *file = std::move(opened);
  return 0;
}

}  // namespace

int open_file_for_reading(const char* path, file_descriptor* file, std::uint64_t* size) noexcept {
  return open_for_reading(path, 0, file, size);
}

int open_file_for_reading_here(const char* path, file_descriptor* file,
                               std::uint64_t* size) noexcept {
  return open_for_reading(path, O_NOFOLLOW, file, size);
}

}  // namespace platform
