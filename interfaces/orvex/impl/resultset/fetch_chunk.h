// ORVEX::FetchChunk: one window of consecutive rows of a result, the
// content of one RESULTSET part (of the execute reply or of a FETCH
// reply): where the window lies in the result, whether it is the first or
// the last, whether the server closed the cursor with it, a private copy
// of the part that outlives the reply, and the current row inside it.
//
// Positions are absolute row numbers: positive from the start (1 the
// first row), negative from the end (-1 the last row). The window is
// [m_startIndex, m_endIndex]; the current row is m_startIndex +
// m_currentOffset.
//
// Rules this class keeps:
// * The copy lives on the owner's connection's allocator; a new chunk
//   takes over the copy block of the chunk it replaces when that block is
//   large enough. The copy of a part that says it holds the last rows
//   (which no later chunk takes over) lies in the chunk's own block
//   instead, when it needs a new one. A part that came in a buffer the
//   connection lent (its packet-size request buffer), or that fills at
//   least half of the reply it came in, is not copied: the chunk takes that
//   reply's buffer (received once, read where it was received) and gives
//   it back to its owner when it is destroyed (a lent one to the
//   connection's cache, for its next request). A chunk so holds at most
//   one packet, the buffer a FETCH reply is received in; a smaller part of
//   a buffer of its own is copied, so that the chunk does not hold a block
//   mostly empty that the connection would not reuse.
// * A chunk of a COLUMN RESULT or ROWSLOTIMAGE RESULT part has its window
//   but no rows: every setRow and move on it fails without error flag.
// * Rows beyond the statement's maximum rows are not part of a forward
//   chunk's window.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/protocol/heap_result_set_part.h"
#include "interfaces/orvex/impl/protocol/part.h"
#include "interfaces/orvex/impl/resultset/row_data_cursor.h"

namespace ORVEX::Session {
class ItemHome;
}

namespace ORVEX {

class FetchInfo;
class ReplyPacket;
class ResultSetOwner;

class FetchChunk {
 public:
  // The chunk kinds.
  static constexpr std::int32_t FIRST_ROWS = 1;         // from row 1 on
  static constexpr std::int32_t ABSOLUTE_FORWARD = 3;   // absolute, from a positive position
  static constexpr std::int32_t ABSOLUTE_BACKWARD = 4;  // absolute, counted from the end
  static constexpr std::int32_t NEXT_ROWS = 5;          // the rows after the previous chunk

  // A new chunk on the owner's connection's allocator: `kind` requested at
  // absolute `position` (not 0), with the rows of `part` (a view of the
  // reply; none: an empty window) that physical connection
  // `connectionId` sent; `maxRows` the statement's maximum (0 none),
  // `rowsInResultSet` the total as known (-1 unknown). The part's rows and
  // bytes count in the owner's profile counters 30 and 31. `previous` (may
  // be null) lends its copy block when large enough. `reply` (may be
  // null) is the reply `part` lies in: the chunk takes its buffer, leaving
  // it without, when the connection lent it or the part fills at least
  // half of it (see the class comment). Null when memory runs out (nothing counted then is undone:
  // the owner counts what arrived).
  static FetchChunk* create(ResultSetOwner& owner, std::int32_t kind, std::int64_t position,
                            const Communication::Protocol::Part& part, std::int32_t connectionId,
                            std::int64_t maxRows, std::int64_t rowsInResultSet,
                            FetchChunk* previous, const FetchInfo* fetchInfo,
                            std::int32_t resultSetType, ReplyPacket* reply = nullptr) noexcept;
  // Destroys `chunk` (may be null) and gives its block back to the
  // connection, which keeps it for the next chunk of the same block size
  // (the chunk of a result of the same shape).
  static void destroy(FetchChunk* chunk) noexcept;

  FetchChunk(const FetchChunk&) = delete;
  FetchChunk& operator=(const FetchChunk&) = delete;

  // The window and flags of `part` (see the class comment); the current
  // offset goes back to 0.
  void initialize(const Communication::Protocol::Part& part) noexcept;
  // True when absolute position `position` lies in the window (a position
  // of the other sign is converted once the total is known; a last forward
  // chunk holds the last m_chunkSize rows counted from the end).
  bool containsRow(std::int64_t position) const noexcept;
  // Makes the row at absolute `position` current: true when the window
  // holds it and its row lies whole in the data; false (offset unchanged)
  // outside the window; false with `protocolError` set when a row runs
  // past the data or the part's row count is negative; false without the
  // flag when the chunk has no rows.
  bool setRow(std::int64_t position, bool& protocolError) noexcept;
  // Moves the current row by `rows`: false (nothing changed, no flag)
  // beyond either end of the window; else as setRow.
  bool move(std::int64_t rows, bool& protocolError) noexcept;

  std::int32_t getChunkType() const noexcept { return m_chunkType; }
  std::int64_t getRowsInResultSet() const noexcept { return m_rowsInResultSet; }
  void setRowsInResultSet(std::int64_t rows) noexcept { m_rowsInResultSet = rows; }
  std::int64_t getChunkSize() const noexcept { return m_chunkSize; }
  std::int64_t getStartIndex() const noexcept { return m_startIndex; }
  std::int64_t getEndIndex() const noexcept { return m_endIndex; }
  std::int64_t getCurrentOffset() const noexcept { return m_currentOffset; }
  // m_startIndex + m_currentOffset.
  std::int64_t getCurrentRowNumber() const noexcept { return m_startIndex + m_currentOffset; }
  std::int64_t getRequestedPosition() const noexcept { return m_requestedPosition; }
  bool isLast() const noexcept { return m_isLast; }
  bool isFirst() const noexcept { return m_isFirst; }
  bool isClosedOnServer() const noexcept { return m_closedOnServer; }
  bool closesOnLastPacket() const noexcept { return m_closeOnLastPacket; }
  // The chunk kinds 1, 3 and 5.
  bool isForward() const noexcept;
  // False for a chunk of a COLUMN RESULT or ROWSLOTIMAGE RESULT part.
  bool hasRowData() const noexcept { return m_resultData.isValid(); }
  // The copy and its cursor.
  const HeapResultSetPart& resultData() const noexcept { return m_resultData; }
  const RowDataCursor& rowCursor() const noexcept { return m_rowCursor; }

 private:
  FetchChunk(ResultSetOwner& owner, std::int32_t kind, std::int64_t position, std::int64_t maxRows,
             std::int64_t rowsInResultSet, const FetchInfo* fetchInfo,
             std::int32_t resultSetType) noexcept;
  ~FetchChunk() = default;
  // setRow's cases with the converted position; `depth` stops a second
  // conversion.
  bool positionOn(std::int64_t position, bool& protocolError, int depth) noexcept;
  bool selectRow(std::int64_t offset, bool& protocolError) noexcept;

  std::int32_t m_chunkType;
  std::int64_t m_rowsInResultSet;
  std::int64_t m_chunkSize = 0;
  std::int64_t m_startIndex = 0;
  std::int64_t m_endIndex = 0;
  std::int64_t m_currentOffset = 0;
  std::int64_t m_requestedPosition;
  std::int64_t m_maxRows;
  bool m_isLast = false;
  bool m_isFirst = false;
  bool m_closedOnServer = false;
  bool m_closeOnLastPacket = false;
  // The part's row count is negative: its rows cannot be told apart. The
  // window holds one row, which no move reads (setRow and move report a
  // protocol error), so that the first read meets the fault instead of a
  // result that looks empty.
  bool m_rowCountInvalid = false;
  HeapResultSetPart m_resultData;
  RowDataCursor m_rowCursor{m_resultData};
  [[maybe_unused]] const FetchInfo* m_fetchInfo;  // not owned
  Session::ItemHome* m_home;                      // the window is traced on it
  std::size_t m_blockSize = 0;                    // of the block the chunk lies in
};

}  // namespace ORVEX
