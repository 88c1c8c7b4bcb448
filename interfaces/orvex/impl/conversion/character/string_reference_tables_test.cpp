// The converters of character columns against their reference tables
// (testing/string_*_rows.inc, written by string_output_tables.py from
// Python's codecs, int, float and decimal). A table that is not in the tree
// yet leaves its test empty.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>

#include "interfaces/orvex/impl/conversion/testing/converter_row_runner.h"
#include "interfaces/orvex/impl/conversion/type_code_families.h"
#include "testing_support/hex_text.h"

namespace ORVEX::Conversion {
namespace {

// A character column read into BINARY from a start position: the library
// counts the start in bytes (a piecewise read then continues where its
// bytes ended); the table skips characters there.
[[maybe_unused]] const char* bytewiseBinaryStart(const testing::ConverterRow& row) {
  if (row.host_type != 1 || row.start_position < 2 || !isCharacterTypeCode(row.type_code)) {
    return nullptr;
  }
  for (const std::uint8_t b : testing_support::unhex(row.value)) {
    if (b >= 0x80) return "start position of a character column into BINARY counts bytes";
  }
  return nullptr;
}

#if __has_include("interfaces/orvex/impl/conversion/testing/string_text_rows.inc")
TEST(ReferenceTables, StringText) {
  static const testing::ConverterRow rows[] = {
#include "interfaces/orvex/impl/conversion/testing/string_text_rows.inc"
  };
  testing::runConverterRows(rows, std::size(rows), &bytewiseBinaryStart);
}
#endif

#if __has_include("interfaces/orvex/impl/conversion/testing/string_number_rows.inc")
TEST(ReferenceTables, StringNumber) {
  static const testing::ConverterRow rows[] = {
#include "interfaces/orvex/impl/conversion/testing/string_number_rows.inc"
  };
  testing::runConverterRows(rows, std::size(rows), nullptr);
}
#endif

#if __has_include("interfaces/orvex/impl/conversion/testing/string_datetime_rows.inc")
TEST(ReferenceTables, StringDateTime) {
  static const testing::ConverterRow rows[] = {
#include "interfaces/orvex/impl/conversion/testing/string_datetime_rows.inc"
  };
  testing::runConverterRows(rows, std::size(rows), nullptr);
}
#endif

}  // namespace
}  // namespace ORVEX::Conversion
