// The client side of the password logon proofs: Crypto::Primitive::SCRAM
// (method "SCRAMSHA256") and Crypto::Primitive::SCRAMPBKDF2SHA256 (method
// "SCRAMPBKDF2SHA256").
//
// With H the object's hash and HMAC(k, m) its HMAC, all values L bytes:
//   SaltedPassword   SCRAM: HMAC(password, salt)
//                    SCRAMPBKDF2SHA256: PBKDF2-HMAC-SHA256(password, salt,
//                    iterations, 32), the salt exactly 16 bytes
//   ServerKey        HMAC(SaltedPassword, salt)
//   ClientKey        H(SaltedPassword)
//   StoredKey        H(ClientKey)
//   ClientSignature  HMAC(StoredKey, salt | server challenge | client challenge)
//   client proof     ClientKey XOR ClientSignature
//   server proof     HMAC(ServerKey, client challenge | salt | server challenge)
// These are the proofs of this protocol, not those of RFC 5802.
//
// Every intermediate value lives in one work block of 4L bytes from the
// object's allocator, which is wiped after each generateClient (also when
// the key schedule fails) and when the object is destroyed. The PBKDF2
// variant derives SaltedPassword into a block of the same allocator that
// is wiped before it goes back. The caller compares the server's proof
// with the expected one by Crypto::Buffer::isEqualConstantTime. An object
// serves one logon on one thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/shared/primitive/hmac.h"
#include "crypto/shared/primitive/mac.h"
#include "zqt/base/allocated_ptr.h"
#include "zqt/base/allocator.h"

namespace Crypto::Primitive {

class SCRAM {
 public:
  // The proofs over algorithm `number` (Algorithm::MD5, SHA1 or SHA256; the
  // logon methods use SHA256 only) with memory of `a`, which must outlive
  // the object. Raises zqtc::invalid_argument for another number,
  // zqtc::bad_alloc when `a` has no memory.
  SCRAM(std::int32_t number, zqtc::allocator& a);
  SCRAM(const SCRAM&) = delete;
  SCRAM& operator=(const SCRAM&) = delete;
  // Wipes and frees the work block.
  virtual ~SCRAM();

  // The key schedule: StoredKey into `storedKey` and ServerKey into
  // `serverKey`, and ClientKey into `clientKey` (which may be null: then
  // `storedKey` holds it on the way). Each output has room for L bytes.
  virtual void deriveKeys(std::uint8_t* storedKey, std::uint8_t* serverKey, const void* salt,
                          std::size_t saltLength, const void* password, std::size_t passwordLength,
                          std::uint8_t* clientKey);

  // Writes the L-byte client proof into `clientProof` and, when
  // `serverProof` is not null, the L-byte server proof the client expects.
  // Returns 0. The PBKDF2 variant raises its derivation's errors.
  std::int32_t generateClient(std::uint8_t* clientProof, std::uint8_t* serverProof,
                              const void* clientChallenge, std::size_t clientChallengeLength,
                              const void* salt, std::size_t saltLength, const void* serverChallenge,
                              std::size_t serverChallengeLength, const void* password,
                              std::size_t passwordLength);

  // L, the digest length of the hash.
  std::size_t getLength() const noexcept { return m_Length; }
  std::int32_t getAlgorithm() const noexcept { return m_Algorithm; }

 protected:
  // The rest of the key schedule, from SaltedPassword in `storedKey`:
  // ServerKey into `serverKey`, ClientKey into `clientKey` (or `storedKey`
  // when it is null), then StoredKey over SaltedPassword.
  void deriveFromSaltedPassword(std::uint8_t* storedKey, std::uint8_t* serverKey, const void* salt,
                                std::size_t saltLength, std::uint8_t* clientKey);
  zqtc::allocator& getAllocator() const noexcept { return m_Allocator; }

 private:
  // out = HMAC(key, parts[0] | parts[1] | parts[2]); null parts are left out.
  void hmac(std::uint8_t* out, const void* key, std::size_t keyLength, const void* part0,
            std::size_t length0, const void* part1 = nullptr, std::size_t length1 = 0,
            const void* part2 = nullptr, std::size_t length2 = 0);
  void hash(std::uint8_t* out, const void* data, std::size_t length);

  zqtc::allocator& m_Allocator;
  std::int32_t m_Algorithm;
  std::size_t m_Length;  // L
  zqtc::allocated_ptr<HMAC> m_Hmac;
  zqtc::allocated_ptr<MAC> m_Hash;
  std::uint8_t*
      m_Work;  // 4L bytes from m_Allocator: ClientKey, ClientSignature, StoredKey, ServerKey
};

// SCRAM over SHA-256 whose SaltedPassword is PBKDF2-HMAC-SHA256 with the
// server's iteration count, derived through Crypto::Provider::
// derivePBKDF2HMACSHA256 (the configured provider's derivation where it has
// one, else the in-house one).
class SCRAMPBKDF2SHA256 : public SCRAM {
 public:
  SCRAMPBKDF2SHA256(std::uint64_t iterations, zqtc::allocator& a);

  // Raises zqtc::runtime_error "SaltLength must be 16 but is $SaltLength$"
  // for a salt of another length, and the derivation's errors.
  void deriveKeys(std::uint8_t* storedKey, std::uint8_t* serverKey, const void* salt,
                  std::size_t saltLength, const void* password, std::size_t passwordLength,
                  std::uint8_t* clientKey) override;

  std::uint64_t getIterations() const noexcept { return m_Iterations; }

 private:
  std::uint64_t m_Iterations;
};

}  // namespace Crypto::Primitive
