// Crypto::Primitive::EntropyPool: the process-wide source of the seeds of
// unseeded SHA1PRNG objects.
//
// On first use the pool hashes with SHA-1 everything the platform offers
// for seeding (platform::gather_entropy: process ids, several clocks,
// resource usage, system figures and a few bytes of the system generator,
// in a fixed order) and seeds its own SHA1PRNG with the 20-byte digest.
// Every seed it hands out is a read of that generator. A process started by
// fork gathers anew on its first read, so parent and child never hand out
// the same seeds. Initialisation and every read take the pool's mutex; the
// pool may be used from any thread, lives until the process ends and never
// fails.
#pragma once

#include <cstddef>
#include <cstdint>

#include "basisclient/synchronization/system_mutex.h"
#include "crypto/shared/primitive/sha1_prng.h"

namespace Crypto::Primitive {

class EntropyPool {
 public:
  static constexpr std::size_t digestLength = 20;

  // The process's pool, built on first use and never destroyed.
  static EntropyPool& get();

  // Writes `length` seed bytes at `destination`.
  void read(void* destination, std::size_t length);

  // One SHA-1 over the platform's entropy sources, in their fixed order.
  static void gather(std::uint8_t (&digest)[digestLength]);

  EntropyPool(const EntropyPool&) = delete;
  EntropyPool& operator=(const EntropyPool&) = delete;

 private:
  EntropyPool() noexcept = default;
  ~EntropyPool() = default;  // never run: the pool lives until the process ends

  // Gathers and seeds the generator; the caller holds the mutex.
  void reseed();

  Synchronization::SystemMutex mutex_;  // "Crypto/Shared/Primitive/EntropyPool"
  SHA1PRNG generator_;
  std::uint32_t seededFor_ = 0;  // the process id the generator was seeded in; 0 before
};

}  // namespace Crypto::Primitive
