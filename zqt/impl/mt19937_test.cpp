#include "zqt/base/mt19937.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace zqtc {
namespace {

// Draw positions of the fixture: both sides of each state regeneration.
constexpr std::uint32_t kPositions[] = {0,   1,   2,    3,    311,  622,  623,
                                        624, 625, 1247, 1248, 1249, 9999, 99999};
constexpr std::size_t kPositionCount = sizeof kPositions / sizeof kPositions[0];

struct seed_case {
  std::uint64_t seed;
  std::uint32_t draws[kPositionCount];
};

// Python's random module, set to the state words of each seed.
constexpr seed_case kFromPython[] = {
#include "zqt/impl/mt19937_test_cases.inc"
};

TEST(Mt19937, AgreesWithPythonGivenTheSameState) {
  for (const seed_case& c : kFromPython) {
    mt19937 generator;
    generator.seed(c.seed);
    std::uint32_t drawn = 0;
    for (std::size_t i = 0; i < kPositionCount; ++i) {
      std::uint32_t value = 0;
      while (drawn <= kPositions[i]) {
        value = generator();
        ++drawn;
      }
      EXPECT_EQ(value, c.draws[i]) << "seed " << c.seed << ", draw " << kPositions[i];
    }
  }
}

TEST(Mt19937, UnseededDrawsAsSeededWith4357) {
  mt19937 unseeded, seeded;
  seeded.seed(4357);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(unseeded(), seeded()) << i;
}

TEST(Mt19937, ReseedingRestartsTheSequence) {
  mt19937 generator;
  generator.seed(99);
  const std::uint32_t first = generator();
  for (int i = 0; i < 700; ++i) generator();
  generator.seed(99);
  EXPECT_EQ(generator(), first);
}

TEST(Mt19937, SeedingIsNotTheStandardLibrarys) {
  // The recurrence is MT19937's, the seeding is not: std::mt19937 seeded
  // with the same number draws differently.
  mt19937 ours;
  ours.seed(5489);
  std::mt19937 standard(5489u);
  EXPECT_NE(ours(), standard());
}

}  // namespace
}  // namespace zqtc
