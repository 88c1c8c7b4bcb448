// The row size estimate of each column type: the fixed sizes, the length
// rule at its thresholds, ALPHANUM's prefix byte, and the 5000 of every
// other code.
#include "interfaces/orvex/impl/resultset/column_size_estimate.h"

#include <gtest/gtest.h>

namespace ORVEX {
namespace {

TEST(ColumnSizeEstimate, ByTypeCodeAndDeclaredLength) {
  struct EstimateCase {
    std::uint8_t typeCode;
    std::int32_t length;
    std::int64_t estimate;
  };
  const EstimateCase rows[] = {
      {1, 0, 2},         {2, 0, 3},         {3, 0, 5},         {4, 0, 9},       {5, 38, 16},
      {6, 0, 4},         {7, 0, 8},         {28, 0, 1},        {14, 0, 4},      {15, 0, 4},
      {16, 0, 8},        {61, 0, 8},        {62, 0, 8},        {63, 0, 4},      {64, 0, 4},
      {76, 0, 17},       {81, 0, 9},        {82, 0, 13},       {9, 245, 246},   {9, 246, 249},
      {9, 65535, 65538}, {9, 65536, 65541}, {9, 70000, 70005}, {11, 0, 1},      {29, 10, 11},
      {13, 8, 9},        {33, 1, 2},        {35, 5, 6},        {49, 7, 8},      {52, 3, 4},
      {55, 244, 246},    {55, 245, 249},    {25, 0, 1056},     {26, 0, 1056},   {27, 0, 1056},
      {31, 0, 1056},     {32, 0, 1056},     {51, 0, 1056},     {53, 0, 1056},   {70, 0, 1056},
      {74, 0, 1056},     {75, 0, 1056},     {45, 0, 5000},     {48, 0, 5000},   {77, 0, 5000},
      {90, 0, 5000},     {0, 0, 5000},      {128, 10, 5000},   {137, 10, 5000}, {255, 0, 5000},
  };
  for (const EstimateCase& r : rows) {
    EXPECT_EQ(getEstimatedColumnSize(r.typeCode, r.length), r.estimate)
        << "type code " << int{r.typeCode} << " length " << r.length;
  }
}

}  // namespace
}  // namespace ORVEX
