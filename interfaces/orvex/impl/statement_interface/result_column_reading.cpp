#include "interfaces/orvex/impl/statement_interface/result_column_reading.h"

#include <cstring>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/resultset/result_set.h"
#include "interfaces/orvex/impl/resultset/row_set.h"

namespace ORVEX {

namespace {

constexpr std::int32_t kFetchSizeColumn = -10;
constexpr std::int32_t kServerCPUTimeColumn = -11;
constexpr std::int32_t kServerMemoryUsageColumn = -12;

bool hasCachedViewColumns(const ResultSet& r) noexcept {
  return r.connection().settings.sessionSettings().cachedViewTimestamps;
}

template <class Value>
ORVEX_Retcode deliverFixed(ResultSet& r, std::int32_t column, Value value, void* buffer,
                           std::int64_t* lengthIndicator) noexcept {
  if (buffer == nullptr) {
    r.error().setRuntimeError(r, RuntimeError::PARAMETER_NULL_POINTER, column);
    return ORVEX_NOT_OK;
  }
  std::memcpy(buffer, &value, sizeof value);
  if (lengthIndicator != nullptr) *lengthIndicator = sizeof value;
  return ORVEX_OK;
}

}  // namespace

ORVEX_Retcode readPseudoColumn(ResultSet& r, std::int32_t column, std::int32_t hostType,
                               void* buffer, std::int64_t* lengthIndicator,
                               std::int64_t bufferSize) noexcept {
  r.clearItemErrors();
  if (column == kFetchSizeColumn) {
    return deliverFixed(r, column, static_cast<std::int32_t>(r.getFetchSize()), buffer,
                        lengthIndicator);
  }
  if (column == kServerCPUTimeColumn && hostType == ORVEX_HOSTTYPE_INT8) {
    return deliverFixed(r, column, r.getServerCPUTime(), buffer, lengthIndicator);
  }
  if (column == kServerMemoryUsageColumn && hostType == ORVEX_HOSTTYPE_INT8) {
    return deliverFixed(r, column, r.getServerMemoryUsage(), buffer, lengthIndicator);
  }
  if (hasCachedViewColumns(r)) {
    return r.getMetaColumnData(column, hostType, buffer, lengthIndicator, bufferSize);
  }
  r.error().setRuntimeError(r, RuntimeError::INVALID_COLUMN_INDEX, column);
  return ORVEX_NOT_OK;
}

ORVEX_Retcode readResultColumn(ResultSet& r, std::int32_t column, std::int32_t hostType,
                               void* buffer, std::int64_t* lengthIndicator,
                               std::int64_t bufferSize, std::int64_t* startPosition,
                               bool terminate, ColumnReader reader) noexcept {
  if (column < 0 && hasCachedViewColumns(r)) {
    return r.getMetaColumnData(column, hostType, buffer, lengthIndicator, bufferSize);
  }
  RowSet* rowSet = r.getRowSet();  // null unless the result set is valid
  if (rowSet == nullptr) return ORVEX_INVALID_OBJECT;
  const ORVEX_Retcode rc = rowSet->getObjectOfValidResultSet(
      column, buffer, bufferSize, hostType, lengthIndicator, terminate, startPosition);
  const bool failed = rc != ORVEX_OK && (reader == ColumnReader::RESULT_SET || rc != ORVEX_DATA_TRUNC);
  if (failed && rowSet->error().hasError() && !r.error().hasError()) {
    r.error().assign(rowSet->error());
  }
  return rc;
}

}  // namespace ORVEX
