// Crypto::Primitive::RNG: the interface of the crypto subsystem's own
// random generators, the system generator (sys_rng.h) and the HMAC-SHA1
// generator (sha1_prng.h).
//
// A generator object belongs to one thread at a time. Neither operation
// raises; a generator reports what it could not do by its result.
#pragma once

#include <cstddef>

namespace Crypto::Primitive {

class RNG {
 public:
  RNG() noexcept = default;
  RNG(const RNG&) = delete;
  RNG& operator=(const RNG&) = delete;
  virtual ~RNG();

  // Fills `length` bytes at `destination`; true when all of them were
  // filled. Length 0 asks for nothing and succeeds.
  virtual bool read(void* destination, std::size_t length) = 0;
  // Seeds the generator with the `length` bytes at `data`; true when the
  // generator takes seeds.
  virtual bool seed(const void* data, std::size_t length) = 0;
};

}  // namespace Crypto::Primitive
