// Test support: the rows of the converter tables (the row format of
// README.md, "The converter row") and the runner that converts each row
// through the dispatcher and compares result, error, indicator and buffer,
// with guard bytes around the buffer that must stay untouched.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/conversion/testing/conversion_outcome.h"
#include "interfaces/orvex/impl/conversion/value_metadata.h"
#include "interfaces/orvex/impl/error_codes/runtime_error_table.h"
#include "testing_support/hex_text.h"

namespace ORVEX::Conversion::testing {

struct ConverterRow {
  const char* group;
  const char* id;
  int type_code;
  const char* value;
  bool has_header;
  int host_type;
  std::int64_t buffer_length;
  std::int64_t buffer_size;
  bool terminate;
  bool chop_blanks;
  std::int64_t start_position;
  std::int64_t indicator_in;
  std::int64_t result;
  int error;
  const char* error_text;
  std::int64_t indicator;
  const char* buffer;
};

inline constexpr std::uint8_t TABLE_FILL = 0xEE;
inline constexpr std::size_t GUARD = 16;

// Rows whose rule the library settles otherwise: the reason, or null for a
// row the table settles.
using Departure = std::function<const char*(const ConverterRow&)>;

// Converts each of the `count` rows through the dispatcher and compares;
// the rows `departure` gives a reason for are skipped and counted.
// `metadata` describes the column (its precision and scale) to the
// converters that read it.
inline void runConverterRows(const ConverterRow* rows, std::size_t count,
                             const Departure& departure,
                             const ValueMetaData* metadata = nullptr) {
  std::size_t departed = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const ConverterRow& row = rows[i];
    if (departure && departure(row) != nullptr) {
      ++departed;
      continue;
    }
    const std::string label = std::string(row.group) + "/" + row.id;
    const std::vector<std::uint8_t> value = testing_support::unhex(row.value);
    const auto size = static_cast<std::size_t>(row.buffer_size);
    std::vector<std::uint8_t> area(size + 2 * GUARD, TABLE_FILL);
    std::int64_t indicator = row.indicator_in;
    HostVariable host{area.data() + GUARD, row.buffer_length, &indicator};
    ConversionOptions options;
    options.terminate = row.terminate;
    options.chopBlanks = row.chop_blanks;
    options.startPosition = row.start_position;
    options.hasLengthHeader = row.has_header;
    options.columnIndex = 1;
    options.valueMetaData = metadata;
    const DatabaseValue databaseValue{
        value.data(), row.has_header ? 0 : static_cast<std::uint32_t>(value.size())};
    const ConversionOutcome outcome =
        convert(row.type_code, databaseValue, row.host_type, host, options);
    if (row.error != 0) {
      if (!outcome.failed()) {
        ADD_FAILURE() << label << ": returned " << outcome.result;
        continue;
      }
      EXPECT_EQ(static_cast<std::int64_t>(*outcome.failure), row.result) << label;
      EXPECT_EQ(outcome.sqlCode, findRuntimeError(row.error).sqlCode)
          << label << ": " << outcome.message;
      if (row.error_text != nullptr) {
        EXPECT_EQ(outcome.valueText, row.error_text) << label;
      }
    } else {
      if (outcome.failed()) {
        ADD_FAILURE() << label << ": " << outcome.message;
        continue;
      }
      EXPECT_EQ(outcome.result, row.result) << label;
    }
    if (row.indicator != INT64_MIN) {
      EXPECT_EQ(indicator, row.indicator) << label;
    }
    if (row.buffer != nullptr) {
      EXPECT_EQ(testing_support::upperHex(area.data() + GUARD, size), row.buffer) << label;
    }
    for (std::size_t g = 0; g < GUARD; ++g) {
      ASSERT_EQ(area[g], TABLE_FILL) << label << ": written before the buffer";
      ASSERT_EQ(area[GUARD + size + g], TABLE_FILL) << label << ": written past the buffer";
    }
  }
  if (departed != 0) std::printf("  %zu rows follow the library's own rule (skipped)\n", departed);
}

}  // namespace ORVEX::Conversion::testing
