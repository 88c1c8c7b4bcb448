// The per-user directory of the tool set, "$HOME/.calder": where files of
// one user that several of the user's processes share are kept (the trace
// shared memory).
//
// The home directory is $HOME when it is set and not empty, else the one
// the user database names for the effective user. May be called from any
// thread (not while another thread changes the environment).
#pragma once

#include <cstddef>

namespace platform {

// Writes the directory's path and a NUL into `buffer` of `size` bytes and
// makes sure it is a directory of mode 0700 of the effective user, creating
// it when missing (ensure_private_directory of platform/file_access.h).
// Returns 0, the system's error number (ENAMETOOLONG when the path does not
// fit, ENOENT without a home directory), or not_private_directory; the
// buffer holds an empty text on failure.
int user_private_directory(char* buffer, std::size_t size) noexcept;

}  // namespace platform
