#include "platform/private_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace platform {

int create_private_file(const char* path, int* descriptor) noexcept {
  *descriptor = -1;
  // The mode is the file's from its creation on: no moment in which it is
  // open to others. The umask can only take bits away.
  const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  *descriptor = fd;
  return 0;
}

int write_fully(int descriptor, const char* data, std::size_t size) noexcept {
  while (size > 0) {
    const ssize_t written = write(descriptor, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

void close_private_file(int descriptor) noexcept {
  if (descriptor >= 0) close(descriptor);
}

int rename_file(const char* from, const char* to) noexcept {
  return std::rename(from, to) == 0 ? 0 : errno;
}

}  // namespace platform
