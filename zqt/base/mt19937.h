// zqtc::mt19937: the 32-bit Mersenne Twister generator with its own seeding.
//
// The state is the usual 624 words; the draws follow the MT19937 recurrence
// and tempering, so a generator gives the same numbers as any MT19937 that
// starts from the same 624 state words. Only the seeding is this library's
// own: the first word is the seed folded to 32 bits with bit 0 set, each
// further word the previous one times 69069. A generator that was never
// seeded draws as if seeded with 4357. One generator is used by one thread
// at a time; it holds no lock.
#pragma once

#include <cstdint>

namespace zqtc {

class mt19937 {
 public:
  static constexpr std::uint32_t state_words = 624;

  // An unseeded generator (its first draw seeds it with 4357).
  mt19937() noexcept = default;

  // Fills the state from `seed`: word 0 is the high half XOR the low half of
  // the seed with bit 0 set, word i is word i-1 times 69069 (mod 2^32). The
  // next draw regenerates the state.
  void seed(std::uint64_t seed) noexcept;

  // The next 32-bit value.
  std::uint32_t operator()() noexcept;

 private:
  // Fills the state from a 32-bit first word (bit 0 is set here).
  void fill(std::uint32_t first) noexcept;
  // Replaces all 624 words by the next ones of the recurrence.
  void regenerate() noexcept;

  std::uint32_t state_[state_words] = {};
  // The word last drawn; state_words - 1 after seeding, and above
  // state_words for a generator that was never seeded.
  std::uint32_t index_ = state_words + 1;
};

}  // namespace zqtc
