// The system's text for an error number, and the calling thread's last error.
//
// Texts come from the C library in the language of the process's message
// locale; they are the system's, not ours. Both functions may be called from
// any thread.
//
// Rests on strerror_r, strerrordesc_np and errno.
#pragma once

#include <cstddef>

namespace platform {

// Copies the system's message for error number `code` into `buffer` of
// `size` bytes (cut to size - 1 bytes, always NUL-terminated when size > 0)
// and returns true; returns false, leaving `buffer` untouched, when the
// system has no message for `code`.
bool system_error_text(int code, char* buffer, std::size_t size) noexcept;

// The error number the last failing system call on this thread left (errno).
int last_error() noexcept;

}  // namespace platform
