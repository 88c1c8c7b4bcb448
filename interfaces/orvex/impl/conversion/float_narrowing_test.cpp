#include "interfaces/orvex/impl/conversion/float_narrowing.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace ORVEX::Conversion {
namespace {

// One row per value: what each family's rule makes of it. The rules differ
// at both ends of the float range, on purpose (float_narrowing.h).
TEST(FloatNarrowing, EachFamilyKeepsItsOwnRule) {
  constexpr float KEEP = -99.0f;  // out untouched
  const auto maxFloat = static_cast<double>(std::numeric_limits<float>::max());
  const auto minNormal = static_cast<double>(std::numeric_limits<float>::min());
  const double nextAbove = std::nextafter(maxFloat, 1e300);
  const struct {
    double value;
    bool text;  // narrowParsedTextToFloat succeeds
    float textResult;
    ORVEX_Retcode column;  // narrowDoubleColumnToFloat
    float columnResult;
    ORVEX_Retcode scaled;  // narrowScaledToFloat
    float scaledResult;
  } cases[] = {
      {0.0, true, 0.0f, ORVEX_OK, 0.0f, ORVEX_OK, 0.0f},
      {1.5, true, 1.5f, ORVEX_OK, 1.5f, ORVEX_OK, 1.5f},
      {maxFloat, true, static_cast<float>(maxFloat), ORVEX_OK, static_cast<float>(maxFloat),
       ORVEX_OVERFLOW, KEEP},
      {-maxFloat, true, -static_cast<float>(maxFloat), ORVEX_OK, -static_cast<float>(maxFloat),
       ORVEX_OVERFLOW, KEEP},
      {nextAbove, false, KEEP, ORVEX_OVERFLOW, KEEP, ORVEX_OVERFLOW, KEEP},
      {1e39, false, KEEP, ORVEX_OVERFLOW, KEEP, ORVEX_OVERFLOW, KEEP},
      {minNormal, true, static_cast<float>(minNormal), ORVEX_OK, static_cast<float>(minNormal),
       ORVEX_OVERFLOW, KEEP},
      {1.2e-38, true, 1.2e-38f, ORVEX_OK, 1.2e-38f, ORVEX_OK, 1.2e-38f},
      {1e-38, true, 1e-38f, ORVEX_DATA_TRUNC, 0.0f, ORVEX_OVERFLOW, KEEP},
      {1e-50, true, 0.0f, ORVEX_DATA_TRUNC, 0.0f, ORVEX_OVERFLOW, KEEP},
  };
  for (const auto& c : cases) {
    float out = KEEP;
    EXPECT_EQ(narrowParsedTextToFloat(c.value, out), c.text) << c.value;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(out), std::bit_cast<std::uint32_t>(c.textResult))
        << c.value;
    out = KEEP;
    EXPECT_EQ(narrowDoubleColumnToFloat(c.value, out), c.column) << c.value;
    EXPECT_EQ(out, c.columnResult) << c.value;
    out = KEEP;
    EXPECT_EQ(narrowScaledToFloat(c.value, out), c.scaled) << c.value;
    EXPECT_EQ(out, c.scaledResult) << c.value;
  }
  float out = KEEP;
  EXPECT_EQ(narrowDoubleColumnToFloat(std::nan(""), out), ORVEX_OK);
  EXPECT_TRUE(std::isnan(out));
}

}  // namespace
}  // namespace ORVEX::Conversion
