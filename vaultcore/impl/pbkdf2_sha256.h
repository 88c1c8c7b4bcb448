// PBKDF2 (RFC 8018, section 5.2) with HMAC-SHA256 on the SHA-256
// compression itself, for derivations outside the FIPS kernel.
//
// The password's keyed inner and outer states are computed once per
// derivation and each further U costs exactly two compressions, where
// OpenSSL's own PBKDF2 copies its HMAC contexts (digest contexts of a
// provider) for every one of the iterations, about three times the work;
// the logon derives with 15,000 of them. The result is the standard one for
// every password, salt, count and length. Every intermediate value is wiped
// before the call returns. It uses no library context: in FIPS mode the
// FIPS provider's PBKDF2 derives instead (kdf_objects.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vaultcore::impl {

// Writes `length` derived bytes to `out` (room for them). `iterations` is
// at least 1 and `length` at most (2^32 - 1) * 32: false, nothing
// written, otherwise. Null `password` or `salt` with a length of 0 is the
// empty text.
bool pbkdf2HmacSha256(const std::uint8_t* password, std::size_t passwordLength,
                      const std::uint8_t* salt, std::size_t saltLength, std::uint64_t iterations,
                      std::uint8_t* out, std::size_t length) noexcept;

}  // namespace vaultcore::impl
