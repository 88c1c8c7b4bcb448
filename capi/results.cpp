// Further results of an execution, the result-level getters and the
// cursor options the interface does not offer.
#include <mutex>

#include "capi/connection.h"
#include "capi/cursor.h"
#include "capi/descriptions.h"
#include "capi/error_record.h"
#include "capi/execution.h"
#include "capi/fetching.h"
#include "interfaces/orvex/orvex_connection.h"
#include "interfaces/orvex/orvex_result_set.h"
#include "interfaces/orvex/orvex_statement.h"

namespace capi {

namespace {

// The cursor's statement when further results may be asked for: not on a
// connection with scrollable results; null (the error recorded) otherwise.
ORVEX_Statement* statementForResults(CApiCursor& cursor) {
  CApiConnection& connection = *cursor.connection;
  if (connection.classConnection->isScrollableCursorSupported()) {
    setInterfaceError(connection, "Further results are not offered with scrollable results.");
    return nullptr;
  }
  if (cursor.statement == nullptr) {
    setInterfaceError(connection, "The cursor has no statement.");
    return nullptr;
  }
  return cursor.statement;
}

ORVEX_ResultSet* currentResult(CApiCursor& cursor) {
  return cursor.statement != nullptr ? cursor.statement->getResultSet() : nullptr;
}

}  // namespace

int nextResult(CApiCursor& cursor) {
  ORVEX_Statement* statement = statementForResults(cursor);
  if (statement == nullptr) return 0;
  std::lock_guard<Synchronization::SystemMutex> hold(cursor.connection->apiLock);
  const ORVEX_Retcode rc = statement->getMoreResults(ORVEX_Statement::CLOSE_CURRENT_RESULT, false);
  if (rc == ORVEX_OK) {
    // The result before is closed: nothing of it is bound or fetched from
    // any more.
    if (cursor.resultSet != nullptr) cursor.resultSet->clearColumns();
    cursor.resultSet = nullptr;
    clearColumnDescriptions(cursor);
  }
  return afterExecute(cursor, *statement, rc, true);
}

int hasNextResult(CApiCursor& cursor) {
  ORVEX_Statement* statement = statementForResults(cursor);
  return statement != nullptr && statement->hasNextResult() ? 1 : 0;
}

std::int64_t getResultServerCPUTime(CApiCursor& cursor) {
  ORVEX_ResultSet* result = currentResult(cursor);
  return result != nullptr ? result->getServerCPUTime() : 0;
}

std::int64_t getResultServerMemoryUsage(CApiCursor& cursor) {
  ORVEX_ResultSet* result = currentResult(cursor);
  return result != nullptr ? result->getServerMemoryUsage() : 0;
}

std::int64_t getResultServerProcessingTime(CApiCursor& cursor) {
  ORVEX_ResultSet* result = currentResult(cursor);
  return result != nullptr ? result->getServerProcessingTime() : 0;
}

int rejectOption(CApiCursor& cursor, std::int64_t value) {
  if (value == 0) return 1;
  return unsupported(cursor);
}

int unsupported(CApiCursor& cursor) {
  setInterfaceError(*cursor.connection, "The operation is not supported.");
  return 0;
}

}  // namespace capi
