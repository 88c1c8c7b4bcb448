#include "crypto/shared/primitive/sha1_prng.h"

#include <algorithm>
#include <cstring>

#include "crypto/shared/common/wipe_memory.h"
#include "crypto/shared/primitive/entropy_pool.h"
#include "crypto/shared/primitive/hmac.h"

namespace Crypto::Primitive {

SHA1PRNG::SHA1PRNG() noexcept {
  std::memset(key_, 0, sizeof key_);
  std::memset(value_, 0, sizeof value_);
}

SHA1PRNG::~SHA1PRNG() {
  state_ = SeedState::NotSeeded;
  wipeMemory(key_, sizeof key_);
  wipeMemory(value_, sizeof value_);
}

void SHA1PRNG::mac(std::uint8_t (&out)[outlen], int suffix, const void* data, std::size_t length) {
  HMACSHA1 hmac;
  hmac.init(key_, sizeof key_);
  hmac.update(value_, sizeof value_);
  if (suffix >= 0) {
    const std::uint8_t byte = static_cast<std::uint8_t>(suffix);
    hmac.update(&byte, 1);
  }
  if (length > 0) hmac.update(data, length);
  hmac.final(out, outlen);
}

void SHA1PRNG::update(const void* data, std::size_t length) {
  mac(key_, 0x00, data, length);
  mac(value_, -1, nullptr, 0);
  mac(key_, 0x01, data, length);
  mac(value_, -1, nullptr, 0);
}

void SHA1PRNG::start(const void* data, std::size_t length) {
  std::memset(value_, 0x01, sizeof value_);
  std::memset(key_, 0x00, sizeof key_);
  update(data, length);
}

bool SHA1PRNG::seed(const void* data, std::size_t length) {
  state_ = SeedState::Seeded;
  start(data, length);
  return true;
}

bool SHA1PRNG::read(void* destination, std::size_t length) {
  if (state_ == SeedState::NotSeeded) {
    state_ = SeedState::SeededFromPool;
    std::uint8_t seedBytes[EntropyPool::digestLength];
    EntropyPool::get().read(seedBytes, sizeof seedBytes);
    start(seedBytes, sizeof seedBytes);
    wipeMemory(seedBytes, sizeof seedBytes);
  }
  auto* out = static_cast<std::uint8_t*>(destination);
  while (length > 0) {
    mac(value_, -1, nullptr, 0);
    const std::size_t n = std::min(length, outlen);
    std::memcpy(out, value_, n);
    out += n;
    length -= n;
  }
  mac(key_, 0x00, nullptr, 0);
  mac(value_, -1, nullptr, 0);
  return true;
}

}  // namespace Crypto::Primitive
