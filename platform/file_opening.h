// The two ways platform/'s file functions open the files they write (for
// file.cpp, whole_file.cpp and shared_file.cpp; callers use file.h):
// creating a new file exclusively with an exact mode, and opening an
// existing one without following a symbolic link.
#pragma once

#include <sys/stat.h>

#include <cstdint>

#include "platform/file.h"

namespace platform {

// Creates `path` as a new file opened with `flags` (the access and O_APPEND)
// and O_CREAT, O_EXCL, O_NOFOLLOW, O_CLOEXEC: EEXIST when anything is at
// the path. The permission bits are set to `mode` & 0777 on the descriptor
// before anything is written, whatever the umask (which takes bits away at
// creation); a file whose bits cannot be set is removed again.
int create_exclusive_file(const char* path, int flags, std::uint32_t mode,
                          file_descriptor* file) noexcept;

// Opens the existing `path` with `flags` and O_NOFOLLOW (ELOOP for a
// symbolic link), O_CLOEXEC, and O_NONBLOCK while opening (so that a FIFO
// planted at the path does not hold the open; cleared afterwards), and
// reads its status into `*info` for the caller's checks.
int open_existing_file(const char* path, int flags, file_descriptor* file,
                       struct stat* info) noexcept;

}  // namespace platform
