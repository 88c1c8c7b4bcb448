// The cursor record of the flat interface (CApiCursor): one statement of a
// connection (direct or prepared) with its current result, the
// descriptions of its parameters and columns and the bindings of both.
//
// A cursor is made by an execute or a prepare and registered with its
// environment and connection only when that succeeded; it ends with
// releaseCursor, its connection's disconnect or its connection's release.
//
// States: 0 new (a direct execution that found no rows to change stays
// here), 1 prepared or result closed, 2 executed, 3 rows fetched.
#pragma once

#include <cstdint>
#include <new>

#include "capi/include/calder/clientlib.h"
#include "interfaces/orvex/orvex_lob.h"
#include "zqt/base/allocator.h"

class ORVEX_PreparedStatement;
class ORVEX_ResultSet;
class ORVEX_Statement;
struct CApiConnection;

namespace capi {

// The pending data parameter when none is awaited.
inline constexpr std::int32_t kNoPendingParameter = 99999999;
// The size of the place a LOB object is written into, per row.
inline constexpr std::int64_t kLobObjectSize = 16;
// The LOB object written at the start of `lobBuffer`, that of the first row.
inline ORVEX_LOB* firstLobObject(unsigned char* lobBuffer) noexcept {
  return std::launder(reinterpret_cast<ORVEX_LOB*>(lobBuffer));
}
// The size per row of the cursor's own buffer for columns it fetches
// itself: their values are read afterwards (getColumnValue).
inline constexpr std::int64_t kOwnFetchElementSize = 10;
// The bytes of a name in a column entry: at most 511 and a terminator.
inline constexpr std::size_t kNameSize = 512;

enum CursorState : std::int32_t {
  kNew = 0,
  kPrepared = 1,  // or its result closed
  kExecuted = 2,
  kFetched = 3,
};

// One parameter, described after a prepare.
struct ParameterEntry {
  char* name = nullptr;  // owned, or null when the server gave none
  std::int32_t type = 0;  // CApiDataType
  std::int32_t mode = 0;  // CLIENTLIB_PARAMETER_...
  zqtc::allocator* allocator = nullptr;
  std::int32_t number = 0;  // 1-based
  clientlib_parameter_binding* inputBinding = nullptr;   // owned copy, or null
  std::int32_t outputOrdinal = -1;                       // among the output parameters
  clientlib_parameter_binding* outputBinding = nullptr;  // owned copy, or null
  std::int32_t describedSqlType = 0;
  std::int32_t reportedSqlType = 0;
  std::int16_t precision = 0;
  std::int16_t scale = 0;
  std::int64_t length = 0;
  unsigned char* lobBuffer = nullptr;  // owned, one LOB object per batch row, or null
  std::int32_t bound = 0;
  std::int64_t* indicators = nullptr;  // owned, one per batch row
  std::int32_t indicatorRows = 0;      // the rows `indicators` holds
  std::int64_t lastPieceLength = 0;
  std::int64_t expectedLength = INT32_MAX;
  std::int64_t lengthSent = 0;
};

// One result column, described after a prepare of a query or an execution
// with a result.
struct ColumnEntry {
  std::int32_t number = 0;  // 1-based
  char label[kNameSize] = {};
  char name[kNameSize] = {};
  char tableName[kNameSize] = {};
  char schemaName[kNameSize] = {};
  std::int32_t type = 0;  // CApiDataType
  std::int32_t describedSqlType = 0;
  std::int16_t precision = 0;
  std::int16_t scale = 0;
  std::int32_t nullable = 0;
  std::int64_t length = 0;
  std::int32_t reportedSqlType = 0;
  zqtc::allocator* allocator = nullptr;
  std::int32_t hostType = 0;              // chosen when the columns are bound
  clientlib_binding* binding = nullptr;   // the application's binding (owned copy), or null
  std::int32_t boundByApplication = 0;
  std::int32_t bindingKept = 0;           // made in state 1: survives closing the result
  unsigned char* lobBuffer = nullptr;     // owned, one LOB object per row, or null
  std::int64_t elementSize = 0;           // of the buffer bound to the result set
  unsigned char* fetchBuffer = nullptr;   // owned: the cursor's own rows for the column
  unsigned char* valueBuffer = nullptr;   // owned: the last value read (getColumnValue)
  std::int64_t valueBufferSize = 0;
  std::int32_t isNull = 0;
  std::int64_t currentLength = 0;
  std::int64_t* indicators = nullptr;     // owned, one per row of the row set
  std::int32_t indicatorRows = 0;
};

}  // namespace capi

struct CApiCursor {
  CApiCursor* environmentNext = nullptr;  // the environment's registry
  CApiCursor* connectionNext = nullptr;   // the connection's list
  CApiConnection* connection = nullptr;   // the owner
  zqtc::allocator* allocator = nullptr;   // the connection's
  ORVEX_Statement* statement = nullptr;   // for a prepared cursor the prepared statement
  ORVEX_PreparedStatement* preparedStatement = nullptr;
  ORVEX_ResultSet* resultSet = nullptr;   // the current result, or null
  capi::ParameterEntry** parameters = nullptr;  // owned, parameterCount entries
  capi::ColumnEntry* columns = nullptr;         // owned, columnCount entries
  std::int32_t parameterCount = 0;
  std::int32_t columnCount = 0;
  std::uint64_t parameterBindingType = 0;  // 0: column-wise
  std::uint64_t columnBindingType = 0;
  std::int32_t rowSetSize = 1;
  std::int32_t batchSize = 1;
  std::int32_t rowsAffected = 0;
  std::int32_t state = capi::kNew;
  std::int32_t parametersBound = 0;
  std::int32_t columnsBound = 0;
  std::int32_t pendingDataParameter = capi::kNoPendingParameter;
  std::int32_t rowsFetched = 0;
  std::int32_t resultCount = 0;
  std::int32_t encodingOption = 0;
  std::int32_t statementEncoding = 0;
};

namespace capi {

// A new cursor of `connection` (not registered yet); null without memory.
CApiCursor* makeCursor(CApiConnection& connection) noexcept;
// Gives the statement back to the class connection, frees the entries
// with their buffers, unlinks the cursor from both lists and frees it;
// `cursor` becomes null.
void destroyCursor(CApiCursor*& cursor) noexcept;

// Frees what the cursor bound a column to: its own buffers and the
// indicators (the application's binding stays).
void releaseColumnBuffers(zqtc::allocator& allocator, ColumnEntry& entry) noexcept;

// Frees every parameter entry (count 0) / every column entry (count 0,
// the columns-bound flag cleared).
void freeParameterEntries(CApiCursor& cursor) noexcept;
void freeColumnEntries(CApiCursor& cursor) noexcept;

// The owned statement given back to the class connection (the prepared
// form when there is one).
void releaseStatements(CApiCursor& cursor) noexcept;

}  // namespace capi
