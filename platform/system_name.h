// The name of the operating system and of the machine's processor
// architecture, as the kernel reports them ("Linux", "x86_64"), and the
// machine's host name.
//
// The trace file's header shows them. Rests on uname.
#pragma once

#include <cstddef>

namespace platform {

// Write the text and a NUL into `buffer` of `size` bytes (cut to size - 1)
// and return its length; "unknown" when the kernel does not tell. Any
// thread may call them.
std::size_t operating_system_name(char* buffer, std::size_t size) noexcept;
std::size_t machine_architecture(char* buffer, std::size_t size) noexcept;

// The host name (the kernel's node name) in the same way, but an empty text
// and 0 when the kernel does not tell.
std::size_t host_name(char* buffer, std::size_t size) noexcept;

}  // namespace platform
