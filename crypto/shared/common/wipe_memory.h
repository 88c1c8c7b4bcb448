// Wiping of secret bytes.
//
// Crypto::wipeMemory sets bytes to zero in a way the compiler may not drop,
// even when the memory is freed or goes out of scope right afterwards. Every
// buffer, key, hash state and work area that held key material or a
// password-equivalent value is wiped this way before its memory is released.
#pragma once

#include <cstddef>

namespace Crypto {

// Sets the `length` bytes at `data` to zero; null or length 0 does nothing.
void wipeMemory(void* data, std::size_t length) noexcept;

}  // namespace Crypto
