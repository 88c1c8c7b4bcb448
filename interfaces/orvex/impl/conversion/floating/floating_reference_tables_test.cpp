// The floating-point converters against their reference table
// (testing/floating_output_rows.inc, written by floating_output_tables.py
// from Python's float, repr, struct and decimal).
#include <gtest/gtest.h>

#include <iterator>

#include "interfaces/orvex/impl/conversion/testing/converter_row_runner.h"

namespace ORVEX::Conversion {
namespace {

TEST(ReferenceTables, FloatingOutput) {
  static const testing::ConverterRow rows[] = {
#include "interfaces/orvex/impl/conversion/testing/floating_output_rows.inc"
  };
  testing::runConverterRows(rows, std::size(rows), nullptr);
}

}  // namespace
}  // namespace ORVEX::Conversion
