// Bench support: the rows of the insert benchmarks, laid out once and bound
// column-wise: INSERT_ROWS 32-bit integers, and as many names of at most
// INSERT_TEXT_SIZE bytes ("customer <n>") with their lengths.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ORVEX::testing {

inline constexpr std::int64_t INSERT_ROWS = 100000;
inline constexpr std::int64_t INSERT_TEXT_SIZE = 20;

struct InsertRows {
  InsertRows()
      : numbers(INSERT_ROWS), names(INSERT_ROWS * INSERT_TEXT_SIZE), nameLengths(INSERT_ROWS) {
    for (std::int64_t i = 0; i < INSERT_ROWS; ++i) {
      numbers[i] = static_cast<std::int32_t>(i * 7919 % 1000000007);
      const std::string name = ("customer " + std::to_string(i)).substr(0, INSERT_TEXT_SIZE);
      std::memcpy(&names[i * INSERT_TEXT_SIZE], name.data(), name.size());
      nameLengths[i] = static_cast<std::int64_t>(name.size());
    }
  }
  std::vector<std::int32_t> numbers;
  std::vector<char> names;
  std::vector<std::int64_t> nameLengths;
};

inline const InsertRows& insertRows() {
  static const InsertRows rows;
  return rows;
}

}  // namespace ORVEX::testing
