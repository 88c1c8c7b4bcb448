// The small value types of the crypto provider interface, kept apart from
// the interface itself so that the crypto configuration and the callers
// that only name a provider or a hash need not see the whole interface.
//
// Each enumeration has a fixed 32-bit representation; values outside the
// named ones can be formed and are refused where they are used.
#pragma once

#include <cstdint>

namespace Crypto::Provider {

// Which crypto provider: the Windows CryptoAPI provider (0), the provider
// on the outside cryptographic library Vaultcore (2), or, in a crypto
// configuration only, none chosen yet (3). 1 and every other value name no
// provider.
enum class Type : std::int32_t {
  MSCrypto = 0,
  Vaultcore = 2,
  NotSet = 3,
};

// The hash algorithms of the provider interface. 3 has no algorithm; every
// provider refuses it.
enum class HashType : std::int32_t {
  MD5 = 0,
  SHA1 = 1,
  SHA256 = 2,
  SHA384 = 4,
  SHA512 = 5,
};

// The signature schemes of the certificate stores' signData and
// verifySignature: 0 RSA PKCS #1 v1.5, any other value DSA (ECDSA for an
// EC key).
enum class SignType : std::int32_t {
  PKCS1_V15 = 0,
  DSA = 1,
};

// The key derivations of Provider::deriveKey: KDF1 with SHA-1 (the key is
// then exactly 20 bytes) and KDF2 with SHA-256.
enum class KDFType : std::int32_t {
  KDF1SHA1 = 0,
  KDF2SHA256 = 1,
};

}  // namespace Crypto::Provider
