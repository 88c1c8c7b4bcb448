// The Mersenne Twister generator (zqt/base/mt19937.h).
#include "zqt/base/mt19937.h"

#include <cstdint>

namespace zqtc {

namespace {

constexpr std::uint32_t kMiddle = 397;
constexpr std::uint32_t kMatrix = 0x9908B0DFu;
constexpr std::uint32_t kUpperMask = 0x80000000u;
constexpr std::uint32_t kLowerMask = 0x7FFFFFFFu;
constexpr std::uint32_t kDefaultSeed = 4357;

// One step of the recurrence: the word that replaces `current`, from the
// upper bit of `current`, the lower bits of `next` and the word `middle`
// places ahead.
std::uint32_t twist(std::uint32_t current, std::uint32_t next, std::uint32_t middle) noexcept {
  const std::uint32_t y = (current & kUpperMask) | (next & kLowerMask);
  return middle ^ (y >> 1) ^ ((y & 1u) != 0 ? kMatrix : 0u);
}

}  // namespace

void mt19937::fill(std::uint32_t first) noexcept {
  state_[0] = first | 1u;
  for (std::uint32_t i = 1; i < state_words; ++i) state_[i] = state_[i - 1] * 69069u;
  index_ = state_words - 1;
}

void mt19937::seed(std::uint64_t seed) noexcept {
  fill(static_cast<std::uint32_t>(seed >> 32) ^ static_cast<std::uint32_t>(seed));
}

void mt19937::regenerate() noexcept {
  std::uint32_t i = 0;
  for (; i < state_words - kMiddle; ++i) {
    state_[i] = twist(state_[i], state_[i + 1], state_[i + kMiddle]);
  }
  for (; i < state_words - 1; ++i) {
    state_[i] = twist(state_[i], state_[i + 1], state_[i + kMiddle - state_words]);
  }
  state_[i] = twist(state_[i], state_[0], state_[kMiddle - 1]);
}

std::uint32_t mt19937::operator()() noexcept {
  if (++index_ > state_words - 1) {
    if (index_ > state_words) fill(kDefaultSeed);
    regenerate();
    index_ = 0;
  }
  std::uint32_t y = state_[index_];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

}  // namespace zqtc
