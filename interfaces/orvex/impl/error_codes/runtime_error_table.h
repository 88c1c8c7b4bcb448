// The runtime error table: the client's own errors, each chosen by a small
// index that has a name (enum RuntimeError), with its SQL code, its SQL
// state (empty for most rows) and the printf-style format of its message.
//
// Rules this file keeps:
// * The rows stand once, in runtime_errors.inc: name, index, SQL code, SQL
//   state and format together. The enum and the table are both read from
//   there, so a name without a row cannot be written.
// * One row per index, sorted by index (checked while compiling); indices
//   run from 0 to 219, and 111, 127, 137, 164, 182 and 183 carry no row.
//   The texts are what applications read: they stand byte for byte.
// * An index that no row carries selects row 0, "Unknown error" (-10899).
// * A format uses only "%d", "%s", "%.*s" and "%%". Call sites never pass
//   arguments to a format directly: the checked forms of
//   runtime_error_format.h compare their argument types with the row's
//   conversions when the call site compiles, so that a change of a format
//   that does not fit its callers stops the build.
//
// The library orvex_error_codes (interfaces/orvex/impl/error_codes/) holds the ERR_ORVEX_ and
// ERR_NETWORK_ definitions, the runtime error table (its rows written once in runtime_errors.inc,
// each with its name in RuntimeError, by which every call site raises it) and its formatter, the
// thread's last-error record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace ORVEX {

struct RuntimeErrorRow {
  std::int32_t index;
  std::int32_t sqlCode;
  const char* sqlState;  // five characters, or "" for none
  const char* format;    // printf-style, 8-bit
};

// The names of the rows (RuntimeError::INVALID_CURRENT_SCHEMA is 44). The
// checked forms take a name; an index without a row can only be written as
// a cast (the tests of "Unknown error" do).
enum class RuntimeError : std::int32_t {
#define ORVEX_RUNTIME_ERROR(name, index, sqlCode, sqlState, format) name = index,
#include "interfaces/orvex/impl/error_codes/runtime_errors.inc"
#undef ORVEX_RUNTIME_ERROR
};

inline constexpr RuntimeErrorRow RUNTIME_ERROR_TABLE[] = {
#define ORVEX_RUNTIME_ERROR(name, index, sqlCode, sqlState, format) \
  {index, sqlCode, sqlState, format},
#include "interfaces/orvex/impl/error_codes/runtime_errors.inc"
#undef ORVEX_RUNTIME_ERROR
};

inline constexpr std::size_t RUNTIME_ERROR_ROWS = std::size(RUNTIME_ERROR_TABLE);

// The row of `index`, or row 0 ("Unknown error") when no row carries it.
constexpr const RuntimeErrorRow& findRuntimeError(std::int32_t index) noexcept {
  for (const RuntimeErrorRow& row : RUNTIME_ERROR_TABLE) {
    if (row.index == index) return row;
  }
  return RUNTIME_ERROR_TABLE[0];
}
constexpr const RuntimeErrorRow& findRuntimeError(RuntimeError error) noexcept {
  return findRuntimeError(static_cast<std::int32_t>(error));
}

// Each name finds its own row: the indices of the rows ascend, so no two
// rows share one and none hides behind another.
constexpr bool runtimeErrorIndicesAscend() noexcept {
  for (std::size_t i = 1; i < RUNTIME_ERROR_ROWS; ++i) {
    if (RUNTIME_ERROR_TABLE[i - 1].index >= RUNTIME_ERROR_TABLE[i].index) return false;
  }
  return RUNTIME_ERROR_TABLE[0].index == 0;
}
static_assert(runtimeErrorIndicesAscend(), "runtime_errors.inc: indices must ascend from 0");

}  // namespace ORVEX
