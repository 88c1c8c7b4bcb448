// Whole-file writes, exclusive creation, deletion and directories, as the
// repository tool's file layer asks for them, and the private directory
// that keeps its temporary files.
//
// Paths are NUL-terminated and use '/'. Every function returns 0 on success
// or the system's error number, and may be called from any thread. Files
// are opened close-on-exec, so that no process the tool starts inherits them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Returned by ensure_private_directory for an object at the path that is no
// private directory (see there).
inline constexpr int not_private_directory = -1;

// Writes the `size` bytes at `data` into `path` in full: with `append` at
// the end of the file, else into the truncated file; a missing file is
// created with mode 0666 less the umask. `*opened` tells whether the file
// could be opened, so that a failure can be told from a failed write.
int write_whole_file(const char* path, const char* data, std::size_t size, bool append,
                     bool* opened) noexcept;

// Creates `path` as a new empty file of mode 0600 and closes it: the
// creation of create_private_file (private_file.h), so it fails with EEXIST
// when anything (a symbolic link included) is at the path, and never
// follows a link.
int create_new_private_file(const char* path) noexcept;

// Removes the file `path` (not a directory).
int delete_file(const char* path) noexcept;

// True when `path` names an existing directory.
bool directory_exists(const char* path) noexcept;

// Creates the directory `path` with mode 0777 less the umask; the parent
// must exist.
int create_directory(const char* path) noexcept;

// Makes sure `path` is a directory of mode 0700 that the calling user owns:
// creates it when nothing is there (`*created` true). An existing object
// counts only when it is a directory itself (no symbolic link), is owned by
// the effective user and grants nothing to group or others; anything else
// gives not_private_directory.
int ensure_private_directory(const char* path, bool* created) noexcept;

// The effective user id of the process.
std::uint32_t effective_user_id() noexcept;

}  // namespace platform
