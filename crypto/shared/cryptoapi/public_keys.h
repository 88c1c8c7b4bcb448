// Public keys and hashes of the CryptoAPI-like layer (see aes_keys.h for its
// rules): the public key of a certificate context imported on a provider
// context, its algorithm and length, and the check of a signature over the
// data of a hash. Named for what the Windows-style provider's certificates
// need.
//
// Rules this file keeps:
// * Every call returns true on success, or false with the thread's last
//   error (last_error.h).
// * A signature is given least significant byte first, the order of the
//   system this layer stands in for; only RSA keys check signatures (PKCS
//   #1 v1.5 over the hash's algorithm).
// * A key and a hash belong to one thread at a time and are freed by their
//   destroy call; the certificate context may go before the key.
#pragma once

#include <cstdint>

#include "crypto/shared/cryptoapi/aes_keys.h"
#include "crypto/shared/cryptoapi/certificates.h"

namespace Crypto::CryptoApi {

struct PublicKeyData;
struct HashData;
using PublicKeyHandle = PublicKeyData*;
using HashHandle = HashData*;

// The algorithm identifiers a key and a hash report and take.
enum AlgorithmId : std::uint32_t {
  ALGORITHM_RSA_SIGN = 0x2400,
  ALGORITHM_RSA_KEY_EXCHANGE = 0xA400,      // an imported RSA key
  ALGORITHM_DSS_SIGN = 0x2200,              // a DSA key
  ALGORITHM_DH_STORE_AND_FORWARD = 0xAA01,  // a Diffie-Hellman key
  ALGORITHM_ECDSA = 0x2203,                 // an EC key
  ALGORITHM_MD5 = 0x8003,
  ALGORITHM_SHA1 = 0x8004,
  ALGORITHM_SHA256 = 0x800C,
};

// The public key of `certificate` on `provider` (of kind Full). An RSA key
// reports ALGORITHM_RSA_KEY_EXCHANGE, a DSA key ALGORITHM_DSS_SIGN, a
// Diffie-Hellman key ALGORITHM_DH_STORE_AND_FORWARD, an EC key
// ALGORITHM_ECDSA; another kind of key is refused (BadData).
bool importPublicKey(ProviderHandle provider, CertificateHandle certificate,
                     PublicKeyHandle& key) noexcept;
bool destroyPublicKey(PublicKeyHandle key) noexcept;
bool publicKeyAlgorithm(PublicKeyHandle key, std::uint32_t& algorithm) noexcept;
// The key's length in bits.
bool publicKeyLength(PublicKeyHandle key, std::uint32_t& bits) noexcept;

// A hash of ALGORITHM_MD5, ALGORITHM_SHA1 or ALGORITHM_SHA256 on
// `provider`; data is added in pieces.
bool createHash(ProviderHandle provider, std::uint32_t algorithm, HashHandle& hash) noexcept;
bool hashData(HashHandle hash, const void* data, std::uint32_t length) noexcept;
bool destroyHash(HashHandle hash) noexcept;
// Whether `signature` (least significant byte first) is `key`'s signature
// over the data of `hash`: false with BadData when it is not. The hash is
// finished by the call and takes no more data.
bool verifySignature(HashHandle hash, const std::uint8_t* signature, std::uint32_t length,
                     PublicKeyHandle key) noexcept;

}  // namespace Crypto::CryptoApi
