// Reading files that the user or the tools name: what the file system
// records about a path (its kind, size and last write), and opening a
// regular file to read it.
//
// Paths are NUL-terminated and use '/'. A function returns 0 on success or
// the system's error number, and may be called from any thread. Opening
// goes through the system call table (platform/system_calls.h); the
// descriptor is close-on-exec.
//
// A FIFO does not hold the open. Rests on stat, lstat, open of the table
// with O_NONBLOCK, and fstat.
#pragma once

#include <cstdint>

#include "platform/file.h"

namespace platform {

enum class file_kind : std::uint8_t { regular, directory, symbolic_link, other };

struct file_status {
  file_kind kind;
  std::uint64_t size;
  // The last write, in seconds and nanoseconds since 1970-01-01 00:00 UTC.
  std::int64_t modified_seconds;
  std::uint32_t modified_nanoseconds;
};

// The status of `path`; with `follow_links` that of the object a symbolic
// link leads to, else that of the link itself (kind symbolic_link).
int read_file_status(const char* path, bool follow_links, file_status* status) noexcept;
// read_file_status of `name`, a name right in the directory open as
// `directory` (open_directory_for_lookup): only that one name is looked up.
int read_file_status_at(const file_descriptor& directory, const char* name, bool follow_links,
                        file_status* status) noexcept;
// Opens the directory `path` (links on the way followed) to look up names
// in it, nothing to read or write: ENOTDIR for another object.
int open_directory_for_lookup(const char* path, file_descriptor* directory) noexcept;
// The same for a path whose last part must be no symbolic link: ENOTDIR
// when it is one (the directories before it are followed).
int open_directory_for_lookup_here(const char* path, file_descriptor* directory) noexcept;

// Opens the regular file `path` (links followed) for reading into `*file`
// and reads its size into `*size`. A directory gives EISDIR, any other
// object that is not a regular file EINVAL (a FIFO does not hold the open).
int open_file_for_reading(const char* path, file_descriptor* file, std::uint64_t* size) noexcept;
// The same for a path whose last part must be no symbolic link: ELOOP when
// it is one (the directories before it are followed).
int open_file_for_reading_here(const char* path, file_descriptor* file,
                               std::uint64_t* size) noexcept;

}  // namespace platform
