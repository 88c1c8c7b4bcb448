// Crypto::Primitive::SHA1PRNG: the deterministic random generator of the
// crypto subsystem, the HMAC-DRBG of NIST SP 800-90A on HMAC-SHA1 (outlen
// 20) without reseed counter and without additional input.
//
//   Update(data): K = HMAC(K, V | 00 | data); V = HMAC(K, V);
//                 K = HMAC(K, V | 01 | data); V = HMAC(K, V)
//   seed(data):   V = 01 x 20; K = 00 x 20; Update(data)
//   read(n):      while bytes are missing: V = HMAC(K, V), hand out the
//                 first min(20, missing) bytes of V; then
//                 K = HMAC(K, V | 00); V = HMAC(K, V)  (also for n = 0)
//
// An object that was never seeded seeds itself on its first read with 20
// bytes of the process entropy pool (entropy_pool.h), so two unseeded
// objects give different output. After seed the output is a function of
// the seed alone. K and V are zeroed when the object is destroyed. An
// object belongs to one thread; it never fails.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/shared/primitive/rng.h"

namespace Crypto::Primitive {

class SHA1PRNG final : public RNG {
 public:
  // How the generator got its seed.
  enum class SeedState : std::uint32_t { NotSeeded = 0, Seeded = 1, SeededFromPool = 2 };

  SHA1PRNG() noexcept;
  ~SHA1PRNG() override;

  // Always true.
  bool read(void* destination, std::size_t length) override;
  // Starts over from the `length` bytes at `data` (null only with length
  // 0); always true.
  bool seed(const void* data, std::size_t length) override;

  SeedState seedState() const noexcept { return state_; }

 private:
  static constexpr std::size_t outlen = 20;

  void start(const void* data, std::size_t length);
  void update(const void* data, std::size_t length);
  // out = HMAC(K, V | suffix | data); the suffix byte only when `suffix` is
  // 0 or 1, `data` may be empty.
  void mac(std::uint8_t (&out)[outlen], int suffix, const void* data, std::size_t length);

  std::int32_t algorithm_ = 2;  // SHA-1, in the numbering of the in-house hashes
  SeedState state_ = SeedState::NotSeeded;
  std::uint8_t key_[outlen];    // K
  std::uint8_t value_[outlen];  // V
};

}  // namespace Crypto::Primitive
