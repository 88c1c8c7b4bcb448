// The store's pseudo-random generator: initialisation by a request of no
// bytes, steps per request, the pool and its complete update, distinct
// output blocks, the uninitialised call, and the re-initialisation after a
// failed state hash. The state is process-wide: the cases run in order in
// one test.
#include "interfaces/securestore/runtime/random_generator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

TEST(RandomGenerator, StepsPoolAndInitialisation) {
  // No bytes: initialised, no step run.
  const std::uint64_t stepsBefore = iRng_StepCount();
  EXPECT_EQ(Rng_RandomBytes(nullptr, 0), RNG_OK);
  EXPECT_TRUE(iRng_IsInitialized());
  EXPECT_EQ(iRng_EffectiveCapacity(), 128u);
  EXPECT_EQ(iRng_StepCount(), stepsBefore);
  EXPECT_TRUE(iRng_UsesNanoClock());
  EXPECT_FALSE(iRng_UsesDefaultClock());

  // 20 bytes take two steps of 16; the bytes of the first 16 are output.
  std::uint8_t twenty[20] = {};
  const std::uint64_t before = iRng_StepCount();
  EXPECT_EQ(Rng_RandomBytes(twenty, sizeof twenty), RNG_OK);
  EXPECT_EQ(iRng_StepCount(), before + 2);

  // One timer reading into the pool every second step: from the step that
  // condenses it, 128 entries after 255 more steps, and the next step
  // condenses the pool again.
  std::uint8_t block[16];
  for (int i = 0; i < 300 && iRng_PoolCount() != 128; ++i) {
    ASSERT_EQ(Rng_RandomBytes(block, 16), RNG_OK);
  }
  ASSERT_EQ(iRng_PoolCount(), 128u);
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(Rng_RandomBytes(block, 16), RNG_OK);
    EXPECT_EQ(iRng_PoolCount(), 0u);
    for (int i = 0; i < 255; ++i) ASSERT_EQ(Rng_RandomBytes(block, 16), RNG_OK);
    EXPECT_EQ(iRng_PoolCount(), 128u);
  }

  // The state changes after every step: no 16-byte block repeats.
  std::set<std::string> blocks;
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(Rng_RandomBytes(block, 16), RNG_OK);
    EXPECT_TRUE(blocks.insert(std::string(reinterpret_cast<char*>(block), 16)).second) << i;
  }

  // Not initialised: the plain call refuses, Rng_RandomBytes initialises.
  iRng_SetInitialized(false);
  EXPECT_EQ(iRng_EffectiveCapacity(), 0u);
  EXPECT_EQ(Rng_PseudoRandom(block, 16), RNG_NOT_INITIALIZED);
  EXPECT_EQ(Rng_RandomBytes(block, 16), RNG_OK);
  EXPECT_TRUE(iRng_IsInitialized());

  // A failed state hash: the step's output is still delivered, but the
  // generator is no longer initialised and initialises again.
  iRng_FailNextStateHash();
  EXPECT_EQ(Rng_RandomBytes(block, 16), RNG_OK);
  EXPECT_FALSE(iRng_IsInitialized());
  EXPECT_EQ(Rng_RandomBytes(block, 16), RNG_OK);
  EXPECT_TRUE(iRng_IsInitialized());
}

}  // namespace
