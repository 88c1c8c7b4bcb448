// The process's standard handles for the template library's standard stream
// buffers: standard input (file descriptor 0), output (1) and error (2).
//
// Writes are complete: a write returns fewer bytes than asked only when the
// handle failed (a closed pipe, a full disk, a closed descriptor); it retries
// on interruption and on short writes. A read returns what one system read
// delivers, retrying only on interruption. Neither buffers, locks nor
// allocates; both may be called from any thread. Nothing is flushed: data
// written is with the operating system when the call returns.
//
// Rests on write_fully and read_some of platform/file.h on descriptors 0,
// 1 and 2.
#pragma once

#include <cstddef>

namespace platform {

enum class standard_handle : int { input = 0, output = 1, error = 2 };

// Writes the `size` bytes at `data`; returns how many the handle took.
std::size_t write_standard(standard_handle handle, const char* data, std::size_t size) noexcept;

// Reads up to `size` bytes into `area` with one system read; returns how
// many arrived: 0 at the end of input and when the handle failed.
std::size_t read_standard(standard_handle handle, char* area, std::size_t size) noexcept;

}  // namespace platform
