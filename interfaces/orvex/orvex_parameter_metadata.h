// ORVEX_ParameterMetaData: the description of a prepared statement's
// parameters (names, types, modes, lengths, scale, nullability) and of its
// parameter table (which flat positions belong to table parameters),
// embedded in its prepared statement handle and living as long as it
// (ORVEX_PreparedStatement::getParameterMetaData). A new prepare on the
// statement describes the new text through the same handle.
//
// Parameters and positions are 1-based; one that does not exist is
// reported through the value alone (ORVEX_NOT_OK, 0, 2, 80 or false),
// never as an error. getParameterType, getParameterMode and
// hasTableParameter take no lock; the other getters hold the API mutex of
// the statement's connection.
#pragma once

#include <cstdint>

#include "interfaces/orvex/retcode.h"
#include "interfaces/orvex/sql_type.h"
#include "interfaces/orvex/string_encoding_type.h"

namespace ORVEX {
class Connection;
class ParameterMetaData;
struct PreparedStatementRecord;
struct StatementHandleAccess;
}  // namespace ORVEX

class ORVEX_ParameterMetaData {
 public:
  using Encoding = ORVEX_StringEncodingType::Encoding;

  enum ParameterMode : int {
    PARAMETER_MODE_UNKNOWN = 0,  // the parameter does not exist
    PARAMETER_MODE_IN = 1,
    PARAMETER_MODE_INOUT = 2,
    PARAMETER_MODE_OUT = 4,
  };
  enum ParameterNullBehavior : int {
    PARAMETER_NO_NULLS = 0,
    PARAMETER_NULLABLE = 1,
    PARAMETER_NULLABLE_UNKNOWN = 2,  // the parameter does not exist
  };

  int getParameterCount() const;
  // The name into `buffer` (`bufferSize` bytes) in `encoding` with a
  // terminator, its length in `*lengthIndicator`: ORVEX_OK,
  // ORVEX_DATA_TRUNC (the indicator holds the full length) or ORVEX_NOT_OK
  // without the parameter.
  ORVEX_Retcode getParameterName(int parameter, void* buffer, Encoding encoding,
                                 std::int64_t bufferSize, std::int64_t* lengthIndicator) const;
  // The type code; FIXED8, FIXED12 and FIXED16 read as DECIMAL, with the
  // connect property COMPATIBLEMETADATA newer codes as older ones; 80 for a
  // parameter that does not exist and for a TABLE parameter.
  ORVEX_SQLType getParameterType(int parameter) const;
  ParameterMode getParameterMode(int parameter) const;
  // The declared length (all three the same); 0 without the parameter.
  std::int32_t getParameterLength(int parameter) const;
  std::int32_t getPrecision(int parameter) const;
  std::int32_t getPhysicalLength(int parameter) const;
  // The declared scale; none declared (32767) reads as 0 unless the connect
  // property REPORTDECFLOATSCALE is set.
  std::int32_t getScale(int parameter) const;
  ParameterNullBehavior isNullable(int parameter) const;
  bool isIdentity(int parameter) const;

  // The parameter table.
  bool hasTableParameter() const;
  bool isTableColumn(std::uint32_t position) const;
  bool getTableColumnIndex(std::uint32_t position, std::uint32_t& tableParameter,
                           std::uint32_t& column) const;
  std::uint32_t getTableColumnMetadataIndex(std::uint32_t parameter, std::uint32_t column) const;
  std::uint32_t getNonTableMetadataIndex(std::uint32_t parameter) const;
  std::uint32_t getNonTableParameterIndex(std::uint32_t position) const;
  std::uint32_t getTableColumnCount(std::uint32_t parameter) const;

  ORVEX_ParameterMetaData& operator=(const ORVEX_ParameterMetaData&) = default;

 private:
  friend struct ORVEX::PreparedStatementRecord;
  friend struct ORVEX::StatementHandleAccess;
  ORVEX_ParameterMetaData() noexcept = default;
  ~ORVEX_ParameterMetaData() = default;
  ORVEX_ParameterMetaData(const ORVEX_ParameterMetaData&) = default;

  // The metadata of a live, filled handle; else the no-implementation path
  // and null.
  ORVEX::ParameterMetaData* liveMetadata() const noexcept;
  // `read` of the metadata under the connection's API mutex; `failure`
  // without metadata.
  template <class Result, class Read>
  Result locked(Result failure, Read read) const;
  // The declared length, untraced.
  std::int32_t parameterLength(int parameter) const;

  ORVEX::ParameterMetaData* metadata_ = nullptr;  // not owned; null until filled
  ORVEX::Connection* connection_ = nullptr;       // whose API mutex the getters take
};
