#include "crypto/shared/primitive/entropy_pool.h"

#include <mutex>
#include <new>

#include "crypto/shared/common/wipe_memory.h"
#include "crypto/shared/primitive/sha1.h"
#include "platform/process_identity.h"
#include "platform/system_random.h"

namespace Crypto::Primitive {
namespace {

void feed(void* context, const void* bytes, std::size_t length) noexcept {
  static_cast<SHA1*>(context)->update(bytes, length);
}

}  // namespace

EntropyPool& EntropyPool::get() {
  alignas(EntropyPool) static unsigned char storage[sizeof(EntropyPool)];
  static EntropyPool* const pool = ::new (static_cast<void*>(storage)) EntropyPool();
  return *pool;
}

void EntropyPool::gather(std::uint8_t (&digest)[digestLength]) {
  SHA1 hash;
  hash.init();
  platform::gather_entropy(&feed, &hash);
  hash.final(digest, digestLength);
}

void EntropyPool::reseed() {
  std::uint8_t digest[digestLength];
  gather(digest);
  generator_.seed(digest, sizeof digest);
  wipeMemory(digest, sizeof digest);
  seededFor_ = platform::current_process_id();
}

void EntropyPool::read(void* destination, std::size_t length) {
  std::lock_guard<Synchronization::SystemMutex> hold(mutex_);
  // A child made by fork starts with its parent's generator state; it
  // gathers its own seed before handing out any.
  if (seededFor_ != platform::current_process_id()) reseed();
  generator_.read(destination, length);
}

}  // namespace Crypto::Primitive
