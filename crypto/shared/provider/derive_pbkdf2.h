// Crypto::Provider::derivePBKDF2HMACSHA256: PBKDF2 with HMAC-SHA256 through
// the configured provider when it offers the derivation, in-house otherwise.
//
// The configured provider (Provider::getConfiguredInstance) is asked first
// when it exists and is available; a provider that lacks the derivation or
// refuses the input reports zqtc::runtime_error, and the in-house
// derivation (crypto/shared/primitive/pbkdf2.h) then runs instead. Both give
// the standard result for the same input. Each path is traced at debug
// level of TRACE_CRYPTO.
#pragma once

#include <cstdint>

#include "zqt/base/string.h"

namespace Crypto {
class Buffer;
}

namespace Crypto::Provider {

// Derives `outputLength` bytes from `password` and the content of `salt`
// with `iterations` rounds into `output` (resized to `outputLength`, filled,
// its used size set). Raises what the in-house derivation raises for bad
// input (PBKDF2HMACSHA256::derive), and any error of the provider other than
// zqtc::runtime_error.
void derivePBKDF2HMACSHA256(const zqtc::basic_string<char>& password, const Buffer& salt,
                            std::uint64_t outputLength, std::uint64_t iterations, Buffer& output);

}  // namespace Crypto::Provider
