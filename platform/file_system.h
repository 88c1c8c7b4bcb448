// What the basis services ask of the file system: whether a file exists and
// setting its permission bits.
//
// Paths are NUL-terminated and use '/'; symbolic links in them are followed.
// Both functions may be called from any thread.
#pragma once

#include <cstdint>

namespace platform {

// True when `path` names an existing file system object that is not a
// directory.
bool file_exists(const char* path) noexcept;

// Sets the permission bits of `path` to `mode` & 0777: returns 0, or the
// system's error number when the file cannot be found or changed (ENOENT
// when it does not exist).
int set_permission_bits(const char* path, std::uint32_t mode) noexcept;

}  // namespace platform
