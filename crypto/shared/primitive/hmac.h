// Crypto::Primitive::HMAC: keyed hashes (RFC 2104, 64-byte block) over the
// in-house MD5, SHA-1 and SHA-256, and the factory that makes them.
//
// An HMAC object takes one message per key: init(key), any number of update
// calls, final; then init again for the next message. A key longer than 64
// bytes is replaced by its hash. None of the operations raises. The objects
// hold key-dependent state (the keyed inner and outer hashes): it is wiped
// by final's hashes and when the object is destroyed. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/shared/primitive/mac.h"
#include "crypto/shared/primitive/md5.h"
#include "crypto/shared/primitive/sha1.h"
#include "crypto/shared/primitive/sha256.h"

namespace Crypto::Primitive {

class HMAC {
 public:
  // The output length in bytes (the hash's digest length).
  virtual std::size_t getLength() const noexcept = 0;
  // Starts a message under the `keyLength` bytes at `key` (null only with
  // length 0, which gives the empty key).
  virtual void init(const void* key, std::size_t keyLength) noexcept = 0;
  // Feeds `length` bytes of the message.
  virtual void update(const void* data, std::size_t length) noexcept = 0;
  // Writes min(outputLength, getLength()) bytes of the MAC.
  virtual void final(void* output, std::size_t outputLength) noexcept = 0;
  virtual ~HMAC() = default;

  std::int32_t getAlgorithm() const noexcept { return m_Algorithm; }

 protected:
  explicit HMAC(std::int32_t algorithm) noexcept : m_Algorithm(algorithm) {}
  HMAC(const HMAC&) = default;
  HMAC& operator=(const HMAC&) = default;

 private:
  std::int32_t m_Algorithm;
};

namespace impl {

// The HMAC over one hash class; compiled for the three hashes only.
template <class Hash>
class HMACOver : public HMAC {
 public:
  std::size_t getLength() const noexcept override { return Hash::digestLength; }
  void init(const void* key, std::size_t keyLength) noexcept override;
  void update(const void* data, std::size_t length) noexcept override;
  void final(void* output, std::size_t outputLength) noexcept override;

 protected:
  explicit HMACOver(std::int32_t algorithm) noexcept : HMAC(algorithm) {}
  HMACOver(const HMACOver&) = default;
  HMACOver& operator=(const HMACOver&) = default;

  const Hash& inner() const noexcept { return m_Inner; }
  const Hash& outer() const noexcept { return m_Outer; }

 private:
  Hash m_Inner;
  Hash m_Outer;
};

extern template class HMACOver<MD5>;
extern template class HMACOver<SHA1>;
extern template class HMACOver<SHA256>;

}  // namespace impl

class HMACMD5 final : public impl::HMACOver<MD5> {
 public:
  HMACMD5() noexcept : HMACOver(Algorithm::MD5) {}
};

class HMACSHA1 final : public impl::HMACOver<SHA1> {
 public:
  HMACSHA1() noexcept : HMACOver(Algorithm::SHA1) {}
};

// Copyable: a copy made after init carries the keyed state, so that one key
// schedule can serve several messages.
class HMACSHA256 final : public impl::HMACOver<SHA256> {
 public:
  HMACSHA256() noexcept : HMACOver(Algorithm::SHA256) {}
  HMACSHA256(const HMACSHA256&) = default;
  HMACSHA256& operator=(const HMACSHA256&) = default;

  // Right after init, before any update: the chaining words of the inner
  // and the outer hash after the key block (for the PBKDF2 fast path).
  const std::uint32_t* innerChainingWords() const noexcept { return inner().chainingWords(); }
  const std::uint32_t* outerChainingWords() const noexcept { return outer().chainingWords(); }
};

// A new HMAC of algorithm `number` (Algorithm::MD5, SHA1 or SHA256) on `a`;
// an empty handle for any other number. Raises zqtc::bad_alloc when `a` has
// no memory.
zqtc::allocated_ptr<HMAC> createHMAC(std::int32_t number, zqtc::allocator& a);

}  // namespace Crypto::Primitive
