// The cryptography of the object store and of the key store tool's
// encrypted private keys: HMAC-SHA256 (RFC 2104) and PBKDF2-HMAC-SHA256
// (RFC 8018) on a provider's SHA-256 hash contexts, the password rule of
// new stores and the 16-byte unique value that salts a new store.
//
// Every intermediate value is wiped before it goes; the functions keep no
// state and may be called from any thread. Provider failures pass through
// as the provider's exceptions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Crypto::Provider {
class Provider;
}

namespace ORVEX {

inline constexpr std::size_t SHA256_LENGTH = 32;

// HMAC-SHA256 of the message under the key into `out` (32 bytes); a key of
// more than 64 bytes is hashed first. `out` may be the message itself.
void hmacSha256(std::uint8_t* out, const std::uint8_t* key, std::size_t keyLength,
                const std::uint8_t* message, std::size_t messageLength,
                Crypto::Provider::Provider& provider);

// PBKDF2 with HMAC-SHA256 keyed with the password's bytes (NUL-terminated,
// the terminator not used): `outputLength` bytes into `out` (0: nothing).
// The provider's own derivation computes them where it has one and takes
// the input; else they are computed here on its hash contexts (the same
// bytes either way).
void pbkdf2HmacSha256(std::uint8_t* out, std::size_t outputLength, const char* password,
                      const std::uint8_t* salt, std::size_t saltLength, std::uint32_t iterations,
                      Crypto::Provider::Provider& provider);

// AES-256-CBC without padding of `n` bytes (a multiple of 16) from `in`
// to `out` (which may be `in`) under the 32-byte key and 16-byte IV, on the
// provider's AES contexts.
void aesCbcNoPadding(bool encrypt, const std::uint8_t* key, const std::uint8_t* iv,
                     const std::uint8_t* in, std::uint8_t* out, std::size_t n,
                     Crypto::Provider::Provider& provider);

// At least 8 characters with an upper-case letter, a lower-case letter and
// a decimal digit (ASCII); other characters are allowed besides.
bool isStrongPassword(const char* text) noexcept;

// One value of the basis identifier generator: the per-process word, then
// the counter word, each most significant byte first.
void generateUniqueId(std::uint8_t (&out)[16]) noexcept;

}  // namespace ORVEX
