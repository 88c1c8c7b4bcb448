// Crypto::Primitive::PBKDF2HMACSHA256: the in-house PBKDF2 (RFC 8018,
// section 5.2) with HMAC-SHA256 as the pseudo-random function.
//
// The result is the standard one; the key schedule of the password is
// computed once per derivation, so an iteration costs two compressions.
// Every intermediate value is wiped before the call returns. Prefer
// Crypto::Provider::derivePBKDF2HMACSHA256 (crypto/shared/provider/
// derive_pbkdf2.h), which runs the configured provider's derivation when it
// has one and this one otherwise.
#pragma once

#include <cstdint>

#include "zqt/base/string.h"

namespace Crypto {
class Buffer;
}

namespace Crypto::Primitive {

class PBKDF2HMACSHA256 {
 public:
  // Derives `outputLength` bytes from `password` and the content of `salt`
  // with `iterations` rounds into `output`, which is emptied (its storage
  // kept and zeroed), resized to `outputLength` and filled. Raises
  // zqtc::runtime_error, checked in this order: "derived key too long"
  // (above (2^32 - 1) * 32 bytes), "The salt must be set" (no salt bytes),
  // "rounds must be at least one", "The outputSize must be set"; and the
  // buffer errors of `output` (a read-only or too small buffer).
  static void derive(const zqtc::basic_string<char>& password, const Buffer& salt,
                     std::uint64_t outputLength, std::uint64_t iterations, Buffer& output);
};

}  // namespace Crypto::Primitive
