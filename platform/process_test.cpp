// The exit code a program's result ends the process with.
#include "platform/process.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace platform {
namespace {

TEST(ProcessExitCode, ResultsOutsideTheExitCodesAreMappedAndNoFailureReadsAsZero) {
  const struct {
    std::int32_t result;
    int exitCode;
  } cases[] = {
      {0, 0},
      {1, 1},
      {100, 100},
      {255, 255},
      {256, 1},
      {1000, 1},
      {-1, 255},
      {-3, 253},
      {-6, 250},
      {-255, 1},
      {-256, 1},
      {std::numeric_limits<std::int32_t>::max(), 1},
      {std::numeric_limits<std::int32_t>::min(), 1},
  };
  for (const auto& c : cases) EXPECT_EQ(exit_code_of(c.result), c.exitCode) << c.result;
}

}  // namespace
}  // namespace platform
