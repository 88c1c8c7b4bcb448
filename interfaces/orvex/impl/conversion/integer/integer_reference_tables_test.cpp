// The integer converters against their reference table
// (testing/integer_output_rows.inc, written by integer_output_tables.py from
// Python's int, float and decimal). Without the table the test is empty.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>

#include "interfaces/orvex/impl/conversion/testing/converter_row_runner.h"

namespace ORVEX::Conversion {
namespace {

#if __has_include("interfaces/orvex/impl/conversion/testing/integer_output_rows.inc")
TEST(ReferenceTables, IntegerOutput) {
  static const testing::ConverterRow rows[] = {
#include "interfaces/orvex/impl/conversion/testing/integer_output_rows.inc"
  };
  testing::runConverterRows(rows, std::size(rows), nullptr);
}
#endif

}  // namespace
}  // namespace ORVEX::Conversion
