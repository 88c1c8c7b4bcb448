// The DECIMAL and fixed-point output converters against the tables that
// testing/fixed_point_output_tables.py writes from Python's decimal and int
// arithmetic: every group runs with the column description its name gives
// ("p<precision>s<scale> ...").
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/conversion/testing/column_description.h"
#include "interfaces/orvex/impl/conversion/testing/converter_row_runner.h"

namespace ORVEX::Conversion {
namespace {

using testing::ColumnDescription;
using testing::ConverterRow;

const ConverterRow DECIMAL_ROWS[] = {
#include "interfaces/orvex/impl/conversion/testing/decimal_output_rows.inc"
};
const ConverterRow FIXED_ROWS[] = {
#include "interfaces/orvex/impl/conversion/testing/fixed_output_rows.inc"
};

template <std::size_t N>
void runByColumn(const ConverterRow (&rows)[N]) {
  std::map<std::string, std::vector<ConverterRow>> byColumn;
  for (const ConverterRow& row : rows) {
    const std::string group = row.group;
    byColumn[group.substr(0, group.find(' '))].push_back(row);
  }
  for (const auto& [column, list] : byColumn) {
    SCOPED_TRACE(column);
    int precision = 0;
    int scale = 0;
    ASSERT_EQ(std::sscanf(column.c_str(), "p%ds%d", &precision, &scale), 2);
    const ColumnDescription description(static_cast<std::uint8_t>(list.front().type_code),
                                        precision, scale);
    testing::runConverterRows(list.data(), list.size(), nullptr, &description);
  }
}

TEST(FixedPointReferenceTables, DecimalColumnsIntoEveryHostType) { runByColumn(DECIMAL_ROWS); }

TEST(FixedPointReferenceTables, FixedPointColumnsIntoEveryHostType) { runByColumn(FIXED_ROWS); }

}  // namespace
}  // namespace ORVEX::Conversion
