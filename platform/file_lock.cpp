#include "platform/file_lock.h"

#include <fcntl.h>

#include <cerrno>

namespace platform {

namespace {

struct flock whole_file(short type) noexcept {
  struct flock region {};
  region.l_type = type;
  region.l_whence = SEEK_SET;
  region.l_start = 0;
  region.l_len = 0;  // to the end of the file, however long it grows
  region.l_pid = 0;  // required for open-file-description locks
  return region;
}

int set_whole_file_lock(const file_descriptor& file, short type) noexcept {
  struct flock region = whole_file(type);
  for (;;) {
    if (fcntl(file.get(), F_OFD_SETLK, &region) == 0) return 0;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EACCES ? file_lock_busy : errno;
  }
}

}  // namespace

int lock_whole_file(const file_descriptor& file) noexcept {
  return set_whole_file_lock(file, F_WRLCK);
}

int share_whole_file(const file_descriptor& file) noexcept {
  return set_whole_file_lock(file, F_RDLCK);
}

int unlock_whole_file(const file_descriptor& file) noexcept {
  struct flock region = whole_file(F_UNLCK);
  return fcntl(file.get(), F_OFD_SETLK, &region) == 0 ? 0 : errno;
}

int whole_file_lock_held(const file_descriptor& file, bool* held) noexcept {
  struct flock region = whole_file(F_WRLCK);
  *held = false;
  if (fcntl(file.get(), F_OFD_GETLK, &region) != 0) return errno;
  *held = region.l_type != F_UNLCK;
  return 0;
}

}  // namespace platform
