// A small CryptoAPI-like layer on OpenSSL: provider contexts, AES-256 keys
// that carry their IV, padding mode and chaining state, and encryption and
// decryption in steps, for the Windows-style crypto provider
// (crypto/shared/provider/mscrypto/). Named for what that provider needs,
// not for any system's interface.
//
// Rules this file keeps:
// * Every call returns true on success, or false and leaves the reason as
//   the thread's last error (last_error.h).
// * A key's message runs from its IV through calls without `final` (whole
//   16-byte blocks) to one call with `final`; the call after a final, and
//   after setKeyIV, starts again from the key's IV.
// * Output goes to a separate output area (never in place) and never beyond
//   its space: a call whose space is too small fails with MoreData, writes
//   nothing and reports the length needed. A null output only asks for that
//   length.
// * Key bytes and decrypted work areas are wiped before they are released.
// * Handles belong to one thread at a time.
#pragma once

#include <cstdint>

namespace Crypto::CryptoApi {

struct ProviderData;
struct KeyData;
using ProviderHandle = ProviderData*;
using KeyHandle = KeyData*;

// The provider kinds: one with AES, one with random bytes only.
enum class ProviderKind : std::uint32_t { Aes = 24, Full = 1 };

bool acquireContext(ProviderHandle& provider, ProviderKind kind) noexcept;
bool releaseContext(ProviderHandle provider) noexcept;

// A new AES-256 key of the 32 `key` bytes, IV zero, PKCS #5 padding on.
bool importAes256Key(ProviderHandle provider, const std::uint8_t* key, std::uint32_t length,
                     KeyHandle& imported) noexcept;
// A copy of `key` (bytes, IV, padding) that starts a new message.
bool duplicateKey(KeyHandle key, KeyHandle& copy) noexcept;
bool destroyKey(KeyHandle key) noexcept;
// A 16-byte IV; the next call starts a new message from it.
bool setKeyIV(KeyHandle key, const std::uint8_t* iv, std::uint32_t length) noexcept;
// PKCS #5 padding in final calls on or off.
bool setKeyPadding(KeyHandle key, bool pkcs5) noexcept;

// Transforms `inputLength` bytes into `output` (space in, bytes written
// out). Without `final` the input must be whole blocks. A final encryption
// pads (1 to 16 bytes) when padding is on; a final decryption checks and
// removes the padding.
bool encrypt(KeyHandle key, bool final, const void* input, std::uint32_t inputLength, void* output,
             std::uint32_t& outputLength) noexcept;
bool decrypt(KeyHandle key, bool final, const void* input, std::uint32_t inputLength, void* output,
             std::uint32_t& outputLength) noexcept;

// `length` random bytes from OpenSSL's generator.
bool generateRandom(ProviderHandle provider, void* buffer, std::uint32_t length) noexcept;

}  // namespace Crypto::CryptoApi
