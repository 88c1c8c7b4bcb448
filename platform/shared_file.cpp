#include "platform/shared_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

// Makes the file `size` zero bytes: zeros are written over [0, size) and
// only then is a longer file cut to `size`. The file is never made shorter
// than `size`, so that another process which mapped it meanwhile (two
// processes starting at once) never touches a page past its end.
int fill_with_zeros(int fd, std::uint64_t size) noexcept {
  static const char zeros[4096] = {};
  std::uint64_t offset = 0;
  while (offset < size) {
    const std::uint64_t chunk = size - offset < sizeof zeros ? size - offset : sizeof zeros;
    const ssize_t written =
        pwrite(fd, zeros, static_cast<std::size_t>(chunk), static_cast<off_t>(offset));
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;
    offset += static_cast<std::uint64_t>(written);
  }
  return ftruncate(fd, static_cast<off_t>(size)) == 0 ? 0 : errno;
}

int fail(int fd, int error, int* descriptor) noexcept {
  if (fd >= 0) close(fd);
  *descriptor = -1;
  return error;
}

}  // namespace

int open_private_shared_file(const char* path, std::uint64_t size, int* descriptor,
                             bool* created) noexcept {
  *descriptor = -1;
  *created = false;
  int fd = -1;
  // Another process may create the file between the two opens: then it is
  // opened as it found it.
  for (int attempt = 0; fd < 0 && attempt < 2; ++attempt) {
    fd = open(path, O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0 || errno != ENOENT) break;
    // Owner-only from its creation on, as create_private_file.
    fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) *created = true;
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return fail(-1, errno, descriptor);

  struct stat info;
  if (fstat(fd, &info) != 0) return fail(fd, errno, descriptor);
  if (!S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
    return fail(fd, not_owned_by_user, descriptor);
  }
  if (*created || static_cast<std::uint64_t>(info.st_size) != size) {
    if (const int rc = fill_with_zeros(fd, size); rc != 0) return fail(fd, rc, descriptor);
  }
  // O_NONBLOCK only kept the open from waiting on a FIFO planted at the
  // path; a regular file does not need it.
  if (const int flags = fcntl(fd, F_GETFL); flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  *descriptor = fd;
  return 0;
}

}  // namespace platform
