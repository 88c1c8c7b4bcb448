// The last error of the CryptoAPI-like layer (aes_keys.h, certificates.h):
// like the system's last error, each failing call leaves a code
// for the calling thread, which the caller reads right after the call.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Crypto::CryptoApi {

enum class Error : std::uint32_t {
  None = 0,
  InvalidHandle = 1,     // a handle that is null or of another kind
  InvalidParameter = 2,  // a null pointer, a wrong length of key or IV
  BadLength = 3,         // data that is not whole blocks where whole blocks are needed
  BadData = 4,           // bad padding, bytes that are no certificate
  MoreData = 5,          // the output space is too small; the length needed was reported
  NoMemory = 6,
  LibraryFailure = 7,  // OpenSSL refused
};

// The calling thread's last error, and setting it (the layer's calls do).
Error lastError() noexcept;
void setLastError(Error error) noexcept;

// How the layer's calls fail: sets `error` as the last error, drops what
// OpenSSL queued on the way, and returns false.
bool failWith(Error error) noexcept;

// The text of `code` (any 32-bit value) into `buffer` of `size` bytes (cut
// to size - 1, NUL-terminated when size > 0); returns its length, 0 for a
// code without text.
std::size_t errorText(std::uint32_t code, char* buffer, std::size_t size) noexcept;

}  // namespace Crypto::CryptoApi
