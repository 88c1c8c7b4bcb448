// The binary and BRISCSTRUCT converters against their reference table
// (testing/binary_output_rows.inc, written by binary_output_tables.py).
// Without the table the test is empty.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>

#include "interfaces/orvex/impl/conversion/testing/converter_row_runner.h"

namespace ORVEX::Conversion {
namespace {

#if __has_include("interfaces/orvex/impl/conversion/testing/binary_output_rows.inc")
TEST(ReferenceTables, BinaryOutput) {
  static const testing::ConverterRow rows[] = {
#include "interfaces/orvex/impl/conversion/testing/binary_output_rows.inc"
  };
  testing::runConverterRows(rows, std::size(rows), nullptr);
}
#endif

}  // namespace
}  // namespace ORVEX::Conversion
