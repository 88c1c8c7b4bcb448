// Crypto::Primitive::SysRNG: random bytes straight from the operating
// system's generator (platform/system_random.h).
//
// The source is chosen on the first read and kept for the object's life. A
// failing source is traced at error level of TRACE_CRYPTO, naming the
// system's error, because callers fall back to a generator seeded from
// process statistics: the SCRAM logon takes its client challenge this way,
// and a challenge made without the system's generator must show in the
// trace. The object is made for one fill and belongs to one thread.
#pragma once

#include <cstddef>

#include "crypto/shared/primitive/rng.h"
#include "platform/system_random.h"

namespace Crypto::Primitive {

class SysRNG final : public RNG {
 public:
  SysRNG() noexcept = default;
  ~SysRNG() override;

  // True when the system's generator filled all `length` bytes; false (the
  // bytes unspecified) when it failed.
  bool read(void* destination, std::size_t length) override;
  // The system's generator takes no seed: false, nothing happens.
  bool seed(const void* data, std::size_t length) override;

 private:
  platform::system_random_source source_ = nullptr;  // chosen by the first read
};

}  // namespace Crypto::Primitive
