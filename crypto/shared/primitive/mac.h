// Crypto::Primitive::MAC: the interface of the in-house hash functions, and
// the factory that makes them.
//
// MD5 (RFC 1321), SHA-1 and SHA-256 (FIPS 180-4) are computed here, without
// a provider: the logon proofs, the in-house PBKDF2, the fallback random
// generator and the base-class hash contexts of the providers run on them.
// A hash object takes one message at a time: init, any number of update
// calls, final. None of the operations raises. An object belongs to one
// thread. Its message state is wiped when the object is destroyed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zqt/base/allocated_ptr.h"
#include "zqt/base/allocator.h"

namespace Crypto::Primitive {

// The algorithm numbers of the in-house hashes and HMACs.
namespace Algorithm {
inline constexpr std::int32_t MD5 = 1;
inline constexpr std::int32_t SHA1 = 2;
inline constexpr std::int32_t SHA256 = 3;
inline constexpr std::int32_t SHA384 = 4;
inline constexpr std::int32_t SHA512 = 5;
}  // namespace Algorithm

class MAC {
 public:
  // The digest length in bytes.
  virtual std::size_t getLength() const noexcept = 0;
  // Starts a new message.
  virtual void init() noexcept = 0;
  // Feeds `length` bytes; null or length 0 adds nothing.
  virtual void update(const void* data, std::size_t length) noexcept = 0;
  // Finishes the message and writes the digest into `output` (at most
  // `outputLength` bytes; see each class for a shorter output).
  virtual void final(void* output, std::size_t outputLength) noexcept = 0;
  virtual ~MAC() = default;

  std::int32_t getAlgorithm() const noexcept { return m_Algorithm; }

 protected:
  explicit MAC(std::int32_t algorithm) noexcept : m_Algorithm(algorithm) {}
  // Concrete hashes copy their state (the keyed states of the HMACs).
  MAC(const MAC&) = default;
  MAC& operator=(const MAC&) = default;

 private:
  std::int32_t m_Algorithm;
};

// A new hash of algorithm `number` (Algorithm::MD5, SHA1 or SHA256) on `a`;
// an empty handle for any other number. SHA-1 comes out initialised, MD5 and
// SHA-256 need init first. Raises zqtc::bad_alloc when `a` has no memory.
zqtc::allocated_ptr<MAC> createHash(std::int32_t number, zqtc::allocator& a);

}  // namespace Crypto::Primitive
