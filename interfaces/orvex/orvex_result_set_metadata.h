// ORVEX_ResultSetMetaData: the description of a result's columns (names,
// types, lengths, scale, nullability), embedded in its result set handle
// and living as long as it (ORVEX_ResultSet::getResultSetMetaData).
//
// Columns are 1-based; a column that does not exist is reported through
// the value alone (ORVEX_NOT_OK, 0, 2 or 80), never as an error. The name
// getters hold the API mutex of the result's connection; the other getters
// take no lock.
#pragma once

#include <cstdint>

#include "interfaces/orvex/retcode.h"
#include "interfaces/orvex/sql_type.h"
#include "interfaces/orvex/string_encoding_type.h"

namespace ORVEX {
class Connection;
class ResultSetMetaData;
struct PreparedStatementRecord;
struct ResultSetRecord;
struct StatementHandleAccess;
}  // namespace ORVEX

class ORVEX_ResultSetMetaData {
 public:
  using Encoding = ORVEX_StringEncodingType::Encoding;

  enum ColumnNullBehavior : int {
    COLUMN_NO_NULLS = 0,
    COLUMN_NULLABLE = 1,
    COLUMN_NULLABLE_UNKNOWN = 2,  // the column does not exist
  };

  int getColumnCount() const;
  // The text into `buffer` (`bufferSize` bytes) in `encoding` with a
  // terminator, its length in `*lengthIndicator`: ORVEX_OK, ORVEX_DATA_TRUNC
  // (the indicator holds the full length) or ORVEX_NOT_OK without the
  // column.
  ORVEX_Retcode getColumnName(int column, void* buffer, Encoding encoding,
                              std::int64_t bufferSize, std::int64_t* lengthIndicator) const;
  ORVEX_Retcode getColumnLabel(int column, void* buffer, Encoding encoding,
                               std::int64_t bufferSize, std::int64_t* lengthIndicator) const;
  ORVEX_Retcode getTableName(int column, void* buffer, Encoding encoding,
                             std::int64_t bufferSize, std::int64_t* lengthIndicator) const;
  ORVEX_Retcode getSchemaName(int column, void* buffer, Encoding encoding,
                              std::int64_t bufferSize, std::int64_t* lengthIndicator) const;
  // The column's type code; FIXED8, FIXED12 and FIXED16 read as DECIMAL,
  // and with the connect property COMPATIBLEMETADATA newer codes as older
  // ones. 80 for a column that does not exist.
  ORVEX_SQLType getColumnType(int column) const;
  // The declared length (all three the same); 0 without the column.
  std::int32_t getColumnLength(int column) const;
  std::int32_t getPrecision(int column) const;
  std::int32_t getPhysicalLength(int column) const;
  // The declared scale; none declared (32767) reads as 0 unless the connect
  // property REPORTDECFLOATSCALE is set.
  std::int32_t getScale(int column) const;
  ColumnNullBehavior isNullable(int column) const;
  bool isIdentity(int column) const;
  bool isWritable(int) const { return false; }

  ORVEX_ResultSetMetaData& operator=(const ORVEX_ResultSetMetaData&) = default;

 private:
  friend struct ORVEX::PreparedStatementRecord;
  friend struct ORVEX::ResultSetRecord;
  friend struct ORVEX::StatementHandleAccess;
  ORVEX_ResultSetMetaData() noexcept = default;
  ~ORVEX_ResultSetMetaData() = default;
  ORVEX_ResultSetMetaData(const ORVEX_ResultSetMetaData&) = default;

  // The metadata of a live, filled handle; else the no-implementation path
  // and null (a destroyed handle's fields are not read).
  ORVEX::ResultSetMetaData* liveMetadata() const noexcept;
  // The name getters' copy of one text of column `column`, traced as
  // `method`.
  template <class NameOf>
  ORVEX_Retcode copyName(const char* method, int column, NameOf name, void* buffer,
                         Encoding encoding, std::int64_t bufferSize,
                         std::int64_t* lengthIndicator) const;

  ORVEX::ResultSetMetaData* metadata_ = nullptr;  // not owned; null until filled
  ORVEX::Connection* connection_ = nullptr;       // whose API mutex the name getters take
};
