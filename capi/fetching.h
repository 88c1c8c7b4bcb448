// Cursors after an execution with a result: column bindings, fetching
// into them (fetch.cpp), the values of the current row read by the cursor
// into buffers of its own or piece by piece (column_values.cpp), further
// results and the result-level getters (results.cpp). Column numbers are
// zero-based. Failures are recorded on the cursor's connection; the end of
// a result is error code 100.
//
// A column the application did not bind is bound by the cursor itself:
// LOB and spatial columns into places for LOB objects, every other column
// into a buffer of 10 bytes a row, so that its value is read afterwards
// (such a column makes fetches lenient about truncation).
#pragma once

#include <cstdint>

#include "capi/include/calder/clientlib.h"

namespace capi {

int bindColumn(CApiCursor& cursor, std::int32_t column, const clientlib_binding* binding);
int setRowSetSize(CApiCursor& cursor, std::int32_t rows);
int fetchNext(CApiCursor& cursor);
int fetchAbsolute(CApiCursor& cursor, std::int32_t row);
// Closes the current result (its class columns cleared first) and drops
// the bindings made after it began; state 1.
void closeResultSet(CApiCursor& cursor);

int getColumnValue(CApiCursor& cursor, std::int32_t column, clientlib_binding* value);
int getColumnInfo(CApiCursor& cursor, std::int32_t column, clientlib_column_info* info);
std::int64_t getColumnPiece(CApiCursor& cursor, std::int32_t column, std::int64_t offset,
                            void* buffer, std::int64_t size);

int nextResult(CApiCursor& cursor);
int hasNextResult(CApiCursor& cursor);
std::int64_t getResultServerCPUTime(CApiCursor& cursor);
std::int64_t getResultServerMemoryUsage(CApiCursor& cursor);
std::int64_t getResultServerProcessingTime(CApiCursor& cursor);
int rejectOption(CApiCursor& cursor, std::int64_t value);
int unsupported(CApiCursor& cursor);

// The length a bound column's row shows for the class interface's
// indicator: 0 for NULL, the buffer length for a value that did not fit
// whole (or of a length not known), else the value's length. A character
// value that fits has a length below the buffer length, its terminator
// behind it; so the buffer length itself tells a cut value.
std::int64_t boundLength(std::int64_t indicator, const clientlib_binding& binding) noexcept;

// The bytes of the character value at `element` (`room` bytes): those
// before its first zero unit of `unit` bytes, or all of them.
std::int64_t terminatedValueLength(const void* element, std::int64_t room,
                                   std::int64_t unit) noexcept;

}  // namespace capi
