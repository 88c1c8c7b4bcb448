// The cursor attributes a statement gives its result sets, as the exported
// interface numbers them (plain integers there): the result set type, the
// concurrency and the holdability; and the row status values of array and
// batch executions.
#pragma once

#include <cstdint>

namespace ORVEX {

// Result set type (ORVEX_Statement::ResultSetType).
inline constexpr std::int32_t RESULT_SET_FORWARD_ONLY = 1;
// Scrollable; refused by direct execution.
inline constexpr std::int32_t RESULT_SET_SCROLL_INSENSITIVE = 2;
// Scrollable; direct execution asks the server for a scrollable cursor
// when the connection has SCROLLABLERESULT on.
inline constexpr std::int32_t RESULT_SET_SCROLL_SENSITIVE = 3;

// Concurrency (ORVEX_Statement::ConcurrencyType).
inline constexpr std::int32_t CONCUR_UPDATABLE = 10;
inline constexpr std::int32_t CONCUR_READ_ONLY = 11;

// Holdability (ORVEX_Statement::HoldabilityType), the values
// CURSORHOLDABILITYTYPE selects with "COMMIT", "NONE", "ROLLBACK" and
// "COMMIT_AND_ROLLBACK".
inline constexpr std::int32_t HOLD_CURSORS_OVER_COMMIT = 20;
inline constexpr std::int32_t CLOSE_CURSORS_AT_TRANSACTION_END = 21;
inline constexpr std::int32_t HOLD_CURSORS_OVER_ROLLBACK = 22;
inline constexpr std::int32_t HOLD_CURSORS_OVER_COMMIT_AND_ROLLBACK = 23;

// Row status entries of a statement: a count of 0 or more, or one of these.
inline constexpr std::int32_t ROW_EXECUTE_FAILED = -2;
inline constexpr std::int32_t ROW_SUCCESS_NO_INFO = -3;

}  // namespace ORVEX
