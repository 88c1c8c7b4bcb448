// Who the running process is: its id, the path of its executable file and
// the user it acts for. All functions may be called from any thread.
//
// Rests on getpid, readlink("/proc/self/exe") and geteuid.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

std::uint32_t current_process_id() noexcept;

// The effective user id of the process.
std::uint32_t effective_user_id() noexcept;

// Writes the absolute path of the running executable and a NUL into
// `buffer` of `size` bytes and returns its length; returns 0 (buffer[0] NUL
// when size > 0) when the path cannot be read or does not fit.
std::size_t executable_path(char* buffer, std::size_t size) noexcept;

}  // namespace platform
