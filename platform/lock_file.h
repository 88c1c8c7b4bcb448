// Lock files: a file whose existence says that a process holds something
// (a workspace) and whose advisory lock (flock) shows that the holder is
// still running. The holder keeps the file open and locked until it
// releases it; when the holder ends in any way, a kill included, the
// kernel drops the lock and the file that stays behind is stale.
//
// A lock file appears complete and locked at once: its content is written
// to a new file beside the path, which is locked and synced and then
// linked to the path; the link fails when anything is at the path. So of
// two processes that start at the same moment exactly one holds the file,
// and a reader never finds a lock file that its holder has not locked yet.
// On a file system without hard links the file is created at the path
// itself (O_CREAT | O_EXCL) and locked at once.
//
// Opening, writing, syncing and removing go through the system call table
// (platform/system_calls.h); descriptors are close-on-exec, so a program
// the holder starts does not hold the lock. Functions return 0, the
// system's error number, or a constant of this header.
//
// A probe finds a lock file absent, held or stale (its lock can be taken:
// the holder has ended). Rests on open, write, fsync and unlink of the
// table, flock and link.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file.h"

namespace platform {

// What probe_lock_file found at the path.
enum class lock_file_state : std::uint8_t {
  absent,  // nothing there (also: released while it was looked at)
  held,    // locked by a running process
  stale,   // there, but nobody holds its lock: its holder has ended
};

// A lock file this process holds. Released on destruction; not copied.
class held_lock_file {
 public:
  held_lock_file() noexcept = default;
  ~held_lock_file() { release(); }
  held_lock_file(const held_lock_file&) = delete;
  held_lock_file& operator=(const held_lock_file&) = delete;

  // Creates the lock file `path` holding the `size` bytes at `content`,
  // with the permission bits `mode`, and holds it: EEXIST when anything is
  // at the path (nothing is changed then).
  int create(const char* path, const char* content, std::size_t size, std::uint32_t mode) noexcept;
  // Removes the lock file, when it is still the one this object made, and
  // then drops the lock. Nothing (0) when nothing is held.
  int release() noexcept;
  bool is_held() const noexcept { return file_.is_open(); }

 private:
  file_descriptor file_;
  char path_[4096] = {};
};

// Looks at the lock file `path` without waiting: its state, and up to
// `size` bytes of its content into `content` (`*length` of them). A file
// whose lock can be taken is stale; the lock is given back at once.
int probe_lock_file(const char* path, lock_file_state* state, char* content, std::size_t size,
                    std::size_t* length) noexcept;

}  // namespace platform
