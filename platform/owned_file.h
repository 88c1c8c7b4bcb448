// Files of one user that several of the user's processes read and update in
// place (the secure store's data, key and lock files, its key material):
// opening them only when they are the user's own, positioned writes, syncing
// a file and its directory, what the file system records about a path, and
// publishing a new file whole.
//
// Rules every function here keeps (besides those of file.h, whose
// file_descriptor, write_fully and read_some go with these):
// * An existing file is opened without following a symbolic link (ELOOP)
//   and kept only when it is a regular file owned by the expected owner
//   that neither group nor others may write; anything else gives
//   not_owned_by_user and is left as it is. A file created here is new
//   (O_EXCL), of mode 0600 whatever the umask, and given to the expected
//   owner when that is not the effective user (only a privileged process
//   can).
// * Every open, read, write, seek, sync, link, removal and close goes
//   through the system call table (system_calls.h), so that tests can
//   inject faults and stop the process at a chosen write.
// * Functions return 0, the system's error number or not_owned_by_user, and
//   may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file.h"

namespace platform {

// The owner files and directories are checked against when the caller
// names none: the effective user.
inline constexpr std::int64_t effective_owner = -1;

enum class owned_file_access : std::uint8_t {
  read,               // an existing file, for reading
  read_write,         // an existing file, for reading and writing
  read_write_create,  // the same, created new when nothing is at the path
};

// Opens `path` as `access` says for an owner `owner` (effective_owner or a
// user id). `*created` (may be null) tells whether the file was made here.
int open_owned_file(const char* path, owned_file_access access, std::int64_t owner,
                    file_descriptor* file, bool* created = nullptr) noexcept;

// Creates `path` as a new file of mode 0600 for reading and writing
// (O_CREAT|O_EXCL): EEXIST when anything is at the path, a link included.
int create_owned_file(const char* path, std::int64_t owner, file_descriptor* file) noexcept;

// Writes the `size` bytes at `data` as the new file `path` of mode 0600 so
// that no reader ever sees a part of it: written beside it under a name of
// its own, synced, and linked to `path`, which must not exist (EEXIST, with
// nothing changed, when another process published first).
int publish_owned_file(const char* path, const void* data, std::size_t size,
                       std::int64_t owner) noexcept;

// Writes the `size` bytes at `data` at `offset` (the file position moves
// behind them), in full as write_fully does.
int write_at(const file_descriptor& file, std::uint64_t offset, const void* data,
             std::size_t size) noexcept;

// Reads up to `size` bytes into `area` from the file position: `*got` is
// `size` unless the end of the file came first.
int read_fully(const file_descriptor& file, void* area, std::size_t size,
               std::size_t* got) noexcept;

// Hands the file's data and size to the disk (fsync).
int sync_file(const file_descriptor& file) noexcept;

// Hands the directory `path`'s entries to the disk, so that a rename or a
// new file in it survives a crash of the system.
int sync_directory(const char* path) noexcept;

// What the file system records about a path or an open file.
struct file_facts {
  bool exists = false;
  bool is_regular = false;
  bool is_directory = false;
  bool is_link = false;     // the path itself is a symbolic link
  std::uint32_t owner = 0;  // user id
  std::uint32_t mode = 0;   // permission bits
  std::uint64_t size = 0;
  std::int64_t modified_seconds = 0;  // since 1970, UTC
  std::uint32_t modified_nanoseconds = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t links = 0;
};

// The facts of `path` itself (a symbolic link is not followed); ENOENT
// with exists false when nothing is there.
int path_facts(const char* path, file_facts* facts) noexcept;

// The facts of the open file.
int open_file_facts(const file_descriptor& file, file_facts* facts) noexcept;

// True when both facts name the same file.
inline bool same_file(const file_facts& a, const file_facts& b) noexcept {
  return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

// Gives `path` (not followed when a link) to the user `owner`; only a
// privileged process can give away what it owns.
int set_file_owner(const char* path, std::uint32_t owner) noexcept;

// Creates the directory `path` with mode 0700 whatever the umask, given to
// `owner` (effective_owner or a user id); the parent must exist. When
// anything is at the path already, nothing changes and `*created` is false
// (0): the caller checks what is there with path_facts.
int create_owned_directory(const char* path, std::int64_t owner, bool* created) noexcept;

}  // namespace platform
