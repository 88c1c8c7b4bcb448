#include "interfaces/orvex/impl/statement_interface/metadata_type_codes.h"

#include <gtest/gtest.h>

#include "interfaces/orvex/impl/resultset/result_set_metadata.h"

namespace ORVEX {
namespace {

constexpr std::uint8_t kCompatible = ResultSetMetaData::COMPATIBLE_METADATA;
constexpr std::uint8_t kCachedView = ResultSetMetaData::CACHED_VIEW_TIMESTAMPS;

struct ReportedTypeCase {
  std::int32_t column;
  std::uint8_t code;
  bool exists;
  std::uint8_t options;
  std::uint8_t reported;
};

TEST(MetadataTypeCodesTest, ColumnTypesAsTheGetterReportsThem) {
  const ReportedTypeCase cases[] = {
      {1, 81, true, 0, 5},             // FIXED8 is DECIMAL with or without the flag
      {1, 76, true, 0, 5},             // FIXED16
      {1, 82, true, kCompatible, 5},   // FIXED12
      {1, 62, true, 0, 62},            // SECONDDATE as it is
      {1, 62, true, kCompatible, 16},  // ... or TIMESTAMP
      {1, 61, true, kCompatible, 16},  // LONGDATE
      {1, 63, true, kCompatible, 14},  // DAYDATE: DATE
      {1, 64, true, kCompatible, 15},  // SECONDTIME: TIME
      {1, 51, true, kCompatible, 26},  // TEXT: NCLOB
      {1, 53, true, kCompatible, 26},  // BINTEXT
      {1, 52, true, kCompatible, 11},  // SHORTTEXT: NVARCHAR
      {1, 55, true, kCompatible, 11},  // ALPHANUM
      {1, 30, true, kCompatible, 30},  // NSTRING stays for columns
      {1, 3, true, kCompatible, 3},    // any other code as it is
      {4, 0, false, 0, 80},            // no such column
      {-2, 0, false, kCachedView, 61},  // the cached view's last refresh
      {-1, 0, false, kCachedView, 3},   // and its maximum age
      {-3, 0, false, kCachedView, 80},
      {-1, 0, false, 0, 80},  // without cached views a negative column does not exist
  };
  for (const ReportedTypeCase& k : cases) {
    EXPECT_EQ(reportedColumnType(k.column, k.code, k.exists, k.options), k.reported)
        << "column " << k.column << " code " << int{k.code} << " options " << int{k.options};
  }
}

TEST(MetadataTypeCodesTest, ParametersMapNStringAndKeepTheFixedPointCodes) {
  EXPECT_EQ(compatibleTypeCode(30, true), 11);
  EXPECT_EQ(compatibleTypeCode(30, false), 30);
  EXPECT_EQ(compatibleTypeCode(81, true), 81);
  EXPECT_EQ(compatibleTypeCode(81, false), 5);
  EXPECT_EQ(compatibleTypeCode(62, true), 16);
}

}  // namespace
}  // namespace ORVEX
