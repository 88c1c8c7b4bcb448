// The entries of one directory, read without following symbolic links: a
// link is reported as a link, never as what it leads to, so that a caller
// that walks a tree never leaves it through a link.
//
// The directory itself is opened through the system call table (links on
// the way to it followed), close-on-exec. Entries come in the order of the
// file system, "." and ".." left out, read in batches into the object's
// own buffer, so that a listing allocates nothing. Functions return 0 or
// the system's error number. An object is used by one thread at a time.
//
// Rests on open of the table with O_DIRECTORY (and O_NOFOLLOW), getdents64 and
// fstatat(AT_SYMLINK_NOFOLLOW).
#pragma once

#include <cstddef>

#include "platform/file.h"
#include "platform/file_reading.h"

namespace platform {

class directory_listing {
 public:
  directory_listing() noexcept = default;
  ~directory_listing() = default;
  directory_listing(const directory_listing&) = delete;
  directory_listing& operator=(const directory_listing&) = delete;

  // Opens the directory `path`: ENOTDIR for another object, ENOENT when
  // nothing is there. A listing opens one directory once.
  int open(const char* path) noexcept;
  // The same for a path whose last part must be no symbolic link: ENOTDIR
  // when it is one (the directories before it are followed).
  int open_here(const char* path) noexcept;
  // The next entry: its name (valid until the next call) and its kind, the
  // link's own for a symbolic link. `*name` is null after the last entry.
  int next(const char** name, file_kind* kind) noexcept;

 private:
  int open(const char* path, int flags) noexcept;

  file_descriptor directory_;
  // The entries of the last batch read, bytes [next_, filled_) not yet
  // handed out.
  alignas(8) char buffer_[8192];
  std::size_t filled_ = 0;
  std::size_t next_ = 0;
};

}  // namespace platform
