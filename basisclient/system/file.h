// Existence and permissions of files.
//
// Paths are NUL-terminated and use '/'. Both functions may be called from
// any thread.
#pragma once

#include <cstdint>

namespace System {

// True when `path` names an existing file that is not a directory.
bool fileExists(const char* path) noexcept;

// Gives `path` the Unix permission bits `mode` (& 0777); 0600 makes a file
// readable and writable by its owner only. Returns 0 when the bits are set
// or the file does not exist, else the system's error code (nothing is
// changed then).
std::int32_t setFilePermissions(const char* path, std::uint32_t mode) noexcept;

}  // namespace System
