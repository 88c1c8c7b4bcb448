// What the process knows about itself and its environment: environment
// variables, the global directory, the running executable and the process
// id. All functions may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Basis {

// The value of environment variable `name`, or `fallback` when it is not
// set (an empty value counts as set). The value belongs to the environment.
const char* getenv(const char* name, const char* fallback = nullptr) noexcept;

// The full path of the running executable (nameOnly false), or its file
// name without a final ".exe" (any case; kept when the name is nothing
// more). Texts of at most 255 bytes, read once and kept for the process;
// both are empty while the path cannot be read (or is longer), and the next
// call tries again.
const char* getExecutableName(bool nameOnly) noexcept;

namespace impl {

// Writes the file name of `path` (after the last '/'), without a final
// ".exe" when the name is longer than four characters, into `out` of
// `size` bytes (cut to size - 1).
void executableFileName(const char* path, char* out, std::size_t size) noexcept;

}  // namespace impl

}  // namespace Basis

namespace System {

// The value of DIR_GLOBAL when it is set and not empty, else the value of
// TESSAN_DIR_GLOBAL, which may be null.
const char* getGlobalDirectory() noexcept;

std::uint32_t getCurrentProcessId() noexcept;

}  // namespace System
