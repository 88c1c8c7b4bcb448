// Owner-only files written by the process as a stream of bytes (the client
// trace file): creating one anew, writing to it in full, renaming.
//
// Paths are NUL-terminated and use '/'. Every function returns 0 on success
// or the system's error number, and may be called from any thread.
// Descriptors are closed on exec.
#pragma once

#include <cstddef>

namespace platform {

// Creates `path` as a new, empty file of mode 0600 (less the umask, which
// can only take bits away), set by the creation itself, open for writing and stores its descriptor
// in `*descriptor`. Fails with EEXIST when anything is at the path, a symbolic link included: no
// link is ever followed and no existing file is reused.
int create_private_file(const char* path, int* descriptor) noexcept;

// Writes all `size` bytes at `data`, retrying after interruptions and short
// writes; the bytes are with the operating system when it returns 0.
int write_fully(int descriptor, const char* data, std::size_t size) noexcept;

// Closes a descriptor of create_private_file.
void close_private_file(int descriptor) noexcept;

// Renames `from` to `to`, replacing what is at `to`; a symbolic link at
// either path is renamed or replaced itself, never followed.
int rename_file(const char* from, const char* to) noexcept;

}  // namespace platform
