// Ending the process and writing to the standard error device without any of
// the library's own machinery: these are used on the paths that report fatal
// conditions, where no allocation, lock or stream may be relied on. And the
// exit code a program's result ends the process with.
//
// Rests on abort and on write_fully of platform/file.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Ends the process at once, as after an unrecoverable error (SIGABRT).
[[noreturn]] void abort_process() noexcept;

// Writes all `size` bytes to file descriptor 2, retrying on interruption and
// short writes; errors are ignored (there is nowhere left to report them).
void write_stderr(const char* text, std::size_t size) noexcept;

// The exit code of a program whose result is `result`: a process ends with
// 0 to 255 only, so a result from 0 to 255 is itself, -1 to -255 become 256
// plus the result (-3 gives 253), and any other value 1, so that no failure
// ever reads as 0.
int exit_code_of(std::int32_t result) noexcept;

}  // namespace platform
