// Communication::Protocol::ResultSetRowState: the row reader state that the
// result set code keeps beside a RESULTSET part view while it reads the rows
// of one fetched chunk. The reader itself belongs to the result set code;
// the parts that hold a chunk of rows (heap_result_set_part.h) only set this
// state when they take a new chunk and clear it when they let it go.
#pragma once

#include <cstdint>

namespace Communication::Protocol {

struct ResultSetRowState {
  // The format value of an empty reader.
  static constexpr std::int32_t DEFAULT_FORMAT = 1;

  const std::uint8_t* currentRow = nullptr;  // address of the row being read
  std::int32_t bufferLength = 0;             // data bytes of the chunk
  // The three row position counters of the reader (their meaning is the
  // result set code's).
  std::int64_t rowPositions[3] = {};
  std::int32_t numberOfRows = 0;  // the chunk's argument count
  // The column descriptions of the result set: first and end.
  const void* columnData = nullptr;
  const void* columnDataEnd = nullptr;
  std::int32_t format = DEFAULT_FORMAT;  // the row format, supplied by the result set
  // The rows from the first on that the reader found whole, checked once
  // per chunk; -1 before the check.
  std::int64_t wholeRows = -1;
};

}  // namespace Communication::Protocol
