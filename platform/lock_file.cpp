#include "platform/lock_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/file_opening.h"
#include "platform/system_calls.h"

namespace platform {

namespace {

std::atomic<std::uint32_t> lock_file_counter{0};

// Takes the exclusive lock of the open file without waiting.
int lock_now(const file_descriptor& file) noexcept {
  for (;;) {
    if (flock(file.get(), LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

// Writes and syncs the content of a lock file that this process has
// created and locked.
int fill(const file_descriptor& file, const char* content, std::size_t size) noexcept {
  if (const int rc = write_fully(file.get(), content, size); rc != 0) return rc;
  return system_calls().fsync(file.get()) == 0 ? 0 : errno;
}

// True when `path` still names the file open at `file`.
bool names_the_file(const char* path, const file_descriptor& file) noexcept {
  struct stat at_path;
  struct stat opened;
  return lstat(path, &at_path) == 0 && fstat(file.get(), &opened) == 0 &&
         at_path.st_dev == opened.st_dev && at_path.st_ino == opened.st_ino;
}

}  // namespace

int held_lock_file::create(const char* path, const char* content, std::size_t size,
                           std::uint32_t mode) noexcept {
  if (is_held()) return EBUSY;
  const std::size_t length = std::strlen(path);
  if (length >= sizeof path_) return ENAMETOOLONG;
  char beside[PATH_MAX];
  const int written =
      std::snprintf(beside, sizeof beside, "%s.%ld.%u.new", path, static_cast<long>(getpid()),
                    lock_file_counter.fetch_add(1, std::memory_order_relaxed));
  if (written < 0 || static_cast<std::size_t>(written) >= sizeof beside) return ENAMETOOLONG;
  file_descriptor file;
  int rc = create_exclusive_file(beside, O_RDWR, mode, &file);
  if (rc != 0) return rc;
  rc = lock_now(file);
  if (rc == 0) rc = fill(file, content, size);
  bool linked = false;
  if (rc == 0) {
    linked = link(beside, path) == 0;
    if (!linked) rc = errno;
  }
  system_calls().unlink(beside);
  if (!linked && (rc == EPERM || rc == EOPNOTSUPP)) {
    // No hard links here: the file is made at the path and locked at once.
    file.close();
    rc = create_exclusive_file(path, O_RDWR, mode, &file);
    if (rc != 0) return rc;
    rc = lock_now(file);
    if (rc == 0) rc = fill(file, content, size);
    if (rc != 0) system_calls().unlink(path);
  }
  if (rc != 0) return rc;
  std::memcpy(path_, path, length + 1);
  file_ = std::move(file);
  return 0;
}

int held_lock_file::release() noexcept {
  if (!is_held()) return 0;
  int rc = 0;
  // Removed before the lock goes, so that no other process finds it
  // unlocked; a file that someone else put at the path stays.
  if (names_the_file(path_, file_) && system_calls().unlink(path_) != 0) rc = errno;
  if (const int closed = file_.close(); rc == 0) rc = closed;
  path_[0] = '\0';
  return rc;
}

int probe_lock_file(const char* path, lock_file_state* state, char* content, std::size_t size,
                    std::size_t* length) noexcept {
  *state = lock_file_state::absent;
  *length = 0;
  file_descriptor file(
      system_calls().open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0));
  if (!file.is_open()) return errno == ENOENT ? 0 : errno;
  while (*length < size) {
    std::size_t got = 0;
    if (const int rc = read_some(file.get(), content + *length, size - *length, &got); rc != 0) {
      return rc;
    }
    if (got == 0) break;
    *length += got;
  }
  const int rc = lock_now(file);
  if (rc == EWOULDBLOCK) {
    *state = lock_file_state::held;
    return 0;
  }
  if (rc != 0) return rc;
  // Taken: unless its holder removed it meanwhile (then nothing is held),
  // the file was left behind. The lock goes with the descriptor.
  *state = names_the_file(path, file) ? lock_file_state::stale : lock_file_state::absent;
  return 0;
}

}  // namespace platform
