#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <limits>
#include <utility>

#include "platform/file_opening.h"
#include "platform/system_calls.h"

namespace platform {

// ---- file_descriptor ----

file_descriptor& file_descriptor::operator=(file_descriptor&& other) noexcept {
  if (this != &other) {
    close();
    descriptor_ = other.release();
  }
  return *this;
}

int file_descriptor::release() noexcept {
  const int descriptor = descriptor_;
  descriptor_ = -1;
  return descriptor;
}

int file_descriptor::close() noexcept {
  if (descriptor_ < 0) return 0;
  // Linux frees the descriptor even when close reports an error: it is
  // never closed twice.
  const int rc = system_calls().close(release());
  return rc == 0 ? 0 : errno;
}

// ---- Reading and writing ----

int write_fully(int descriptor, const void* data, std::size_t size, std::size_t* written) noexcept {
  const auto* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  int error = 0;
  while (done < size) {
    const ssize_t n = system_calls().write(descriptor, bytes + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (n == 0) {
      error = EIO;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (written != nullptr) *written = done;
  return error;
}

int read_some(int descriptor, void* area, std::size_t size, std::size_t* got) noexcept {
  *got = 0;
  for (;;) {
    const ssize_t n = system_calls().read(descriptor, area, size);
    if (n >= 0) {
      *got = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

int resize_file(const file_descriptor& file, std::uint64_t size) noexcept {
  if (size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return EOVERFLOW;
  return system_calls().ftruncate(file.get(), static_cast<off_t>(size)) == 0 ? 0 : errno;
}

int seek_file(const file_descriptor& file, std::int64_t offset, seek_origin origin,
              std::int64_t* position) noexcept {
  const int whence = origin == seek_origin::start     ? SEEK_SET
                     : origin == seek_origin::current ? SEEK_CUR
                                                      : SEEK_END;
  if (offset > std::numeric_limits<off_t>::max() || offset < std::numeric_limits<off_t>::min()) {
    return EOVERFLOW;
  }
  const off_t at = system_calls().lseek(file.get(), static_cast<off_t>(offset), whence);
  if (at < 0) return errno;
  if (position != nullptr) *position = static_cast<std::int64_t>(at);
  return 0;
}

// ---- Opening ----

int create_exclusive_file(const char* path, int flags, std::uint32_t mode,
                          file_descriptor* file) noexcept {
  const mode_t bits = static_cast<mode_t>(mode & 0777u);
  file_descriptor created(
      system_calls().open(path, flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, bits));
  if (!created.is_open()) return errno;
  if (fchmod(created.get(), bits) != 0) {
    const int error = errno;
    created.close();
    system_calls().unlink(path);
    return error;
  }
  *file = std::move(created);
  return 0;
}

int open_existing_file(const char* path, int flags, file_descriptor* file,
                       struct stat* info) noexcept {
  file_descriptor opened(
      system_calls().open(path, flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0));
  if (!opened.is_open()) return errno;
  if (fstat(opened.get(), info) != 0) return errno;
  if (const int status = fcntl(opened.get(), F_GETFL); status >= 0) {
    fcntl(opened.get(), F_SETFL, status & ~O_NONBLOCK);
  }
  *file = std::move(opened);
  return 0;
}

// ---- Files the tools create ----

int create_private_file(const char* path, file_descriptor* file) noexcept {
  return create_exclusive_file(path, O_WRONLY | O_APPEND, owner_only_file_mode, file);
}

int rename_file(const char* from, const char* to) noexcept {
  return system_calls().rename(from, to) == 0 ? 0 : errno;
}

int delete_file(const char* path) noexcept { return system_calls().unlink(path) == 0 ? 0 : errno; }

bool file_exists(const char* path) noexcept {
  struct stat info;
  return stat(path, &info) == 0 && !S_ISDIR(info.st_mode);
}

int set_permission_bits(const char* path, std::uint32_t mode) noexcept {
  return chmod(path, static_cast<mode_t>(mode & 0777u)) == 0 ? 0 : errno;
}

}  // namespace platform
