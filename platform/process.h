// Ending the process and writing to the standard error device without any of
// the library's own machinery: these are used on the paths that report fatal
// conditions, where no allocation, lock or stream may be relied on.
//
// Rests on abort and on write_fully of platform/file.h.
#pragma once

#include <cstddef>

namespace platform {

// Ends the process at once, as after an unrecoverable error (SIGABRT).
[[noreturn]] void abort_process() noexcept;

// Writes all `size` bytes to file descriptor 2, retrying on interruption and
// short writes; errors are ignored (there is nowhere left to report them).
void write_stderr(const char* text, std::size_t size) noexcept;

}  // namespace platform
