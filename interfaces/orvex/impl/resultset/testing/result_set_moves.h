// Test support: the public moves of a result set as rows of a table, so
// that a test writes a sequence of moves with what each gives: the
// result, the row-set start afterwards, the row it lands on and the error
// it leaves.
#pragma once

#include <cstdint>
#include <string>

#include "interfaces/orvex/impl/resultset/result_set.h"

namespace ORVEX::testing {

enum class Move { NEXT, PREVIOUS, FIRST, LAST, ABSOLUTE, RELATIVE, ROW_SET_SIZE };

inline const char* nameOf(Move m) {
  switch (m) {
    case Move::NEXT:
      return "next";
    case Move::PREVIOUS:
      return "previous";
    case Move::FIRST:
      return "first";
    case Move::LAST:
      return "last";
    case Move::ABSOLUTE:
      return "absolute";
    case Move::RELATIVE:
      return "relative";
    case Move::ROW_SET_SIZE:
      return "setRowSetSize";
  }
  return "?";
}

// One move and what it gives: the result, the row-set start afterwards,
// the number of the current row (0: before the first or after the last
// row) and the error code left (0: none).
struct Step {
  Move move;
  std::int64_t argument;
  ORVEX_Retcode result;
  std::int64_t start;
  std::int32_t row;
  std::int32_t error = 0;
};

inline constexpr ORVEX_Retcode OK = ORVEX_OK;
inline constexpr ORVEX_Retcode NONE = ORVEX_NO_DATA_FOUND;
inline constexpr ORVEX_Retcode FAILS = ORVEX_NOT_OK;
inline constexpr std::int32_t BEFORE_FIRST_ROW = -10501;
inline constexpr std::int32_t AFTER_LAST_ROW = -10502;
inline constexpr std::int32_t FORWARD_ONLY = -10503;

// Makes the move of `s` (setRowSetSize answers 0).
inline ORVEX_Retcode applyMove(ResultSet& r, const Step& s) {
  switch (s.move) {
    case Move::NEXT:
      return r.next();
    case Move::PREVIOUS:
      return r.previous();
    case Move::FIRST:
      return r.first();
    case Move::LAST:
      return r.last();
    case Move::ABSOLUTE:
      return r.absolute(s.argument);
    case Move::RELATIVE:
      return r.relative(s.argument);
    case Move::ROW_SET_SIZE:
      r.setRowSetSize(static_cast<std::uint32_t>(s.argument));
      return ORVEX_OK;
  }
  return ORVEX_NOT_OK;
}

// "index: move argument", for the trace of a step.
inline std::string stepName(int index, const Step& s) {
  return std::to_string(index) + ": " + nameOf(s.move) + " " + std::to_string(s.argument);
}

}  // namespace ORVEX::testing
