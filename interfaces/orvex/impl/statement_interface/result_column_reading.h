// Reading one column of a result set's current row for the exported
// result set and row set handles: the pseudo columns of a negative column
// number, and the value path through the result set's row set with the
// row set's errors made visible on the result set. Called inside the item
// frame.
#pragma once

#include <cstdint>

#include "interfaces/orvex/retcode.h"

namespace ORVEX {

class ResultSet;

enum class ColumnReader { RESULT_SET, ROW_SET };

// Column -10: the fetch size as a 4-byte integer (indicator 4) whatever
// the host type; -11 and -12 with ORVEX_HOSTTYPE_INT8: the server CPU time
// and memory usage (indicator 8); any other negative column the cached
// view's pseudo columns when the connection has cached-view timestamps,
// else runtime error 76. A null buffer is runtime error 86.
ORVEX_Retcode readPseudoColumn(ResultSet& r, std::int32_t column, std::int32_t hostType,
                               void* buffer, std::int64_t* lengthIndicator,
                               std::int64_t bufferSize) noexcept;

// A negative column goes to the cached view's pseudo columns when the
// connection has them; else the row set's getObject on the current row
// (`startPosition` null: go on where the last read stopped);
// ORVEX_INVALID_OBJECT without row set. When the read fails (for the row
// set reader: other than by truncation), its error is copied to the result
// set unless the result set holds one already.
ORVEX_Retcode readResultColumn(ResultSet& r, std::int32_t column, std::int32_t hostType,
                               void* buffer, std::int64_t* lengthIndicator,
                               std::int64_t bufferSize, std::int64_t* startPosition,
                               bool terminate, ColumnReader reader) noexcept;

}  // namespace ORVEX
