#include "capi/execution.h"

#include <cstring>
#include <mutex>
#include <new>

#include "capi/connection.h"
#include "capi/connection_operations.h"
#include "capi/cursor.h"
#include "capi/descriptions.h"
#include "capi/environment.h"
#include "capi/error_record.h"
#include "capi/fetching.h"
#include "capi/owned_memory.h"
#include "capi/value_types.h"
#include "interfaces/orvex/orvex_connection.h"
#include "interfaces/orvex/orvex_lob.h"
#include "interfaces/orvex/orvex_result_set.h"
#include "interfaces/orvex/orvex_statement.h"

namespace capi {

namespace {

using Encoding = ORVEX_StringEncodingType::Encoding;
using Hold = std::lock_guard<Synchronization::SystemMutex>;

// The indicator of a value supplied at execute time: this less its length.
constexpr std::int64_t kDataAtExecuteOffset = -100;

bool isNumericType(std::int32_t type) noexcept {
  return type >= CLIENTLIB_TYPE_DOUBLE && type <= CLIENTLIB_TYPE_FLOAT;
}

bool isCharacterOrBinary(std::int32_t type) noexcept {
  return type == CLIENTLIB_TYPE_BINARY || type == CLIENTLIB_TYPE_CHAR;
}

// Result-set type and concurrency of every statement of a cursor.
void setResultTypes(CApiCursor& cursor, ORVEX_Statement& statement) {
  const bool scrollable = cursor.connection->classConnection->isScrollableCursorSupported();
  statement.setResultSetType(scrollable ? ORVEX_Statement::SCROLL_SENSITIVE
                                        : ORVEX_Statement::FORWARD_ONLY);
  statement.setResultSetConcurrencyType(ORVEX_Statement::CONCUR_READ_ONLY);
}

// The class connection's reason for giving no statement, else the
// internal error of the statement kind.
void recordNoStatement(CApiConnection& connection) noexcept {
  if (connection.classConnection != nullptr && connection.classConnection->error().getErrorCode() != 0) {
    setErrorFromHandle(connection, ORVEX_NOT_OK, connection.classConnection->error());
  } else {
    setInternalError(connection, InternalError::Statement);
  }
}

bool executeDirect(CApiCursor& cursor, const char* sql) {
  CApiConnection& connection = *cursor.connection;
  if (sql == nullptr) {
    setInterfaceError(connection, "The SQL text is null.");
    return false;
  }
  if (connection.classConnection != nullptr) {
    cursor.statement = connection.classConnection->createStatement();
  }
  if (cursor.statement == nullptr) {
    recordNoStatement(connection);
    return false;
  }
  setResultTypes(cursor, *cursor.statement);
  Hold hold(connection.apiLock);
  const ORVEX_Retcode rc = cursor.statement->execute(
      sql, terminatedLength(sql, cursor.statementEncoding),
      static_cast<Encoding>(cursor.statementEncoding));
  if (rc == ORVEX_NO_DATA_FOUND) return true;
  return afterExecute(cursor, *cursor.statement, rc, true) != 0;
}

bool prepare(CApiCursor& cursor, const char* sql) {
  CApiConnection& connection = *cursor.connection;
  if (sql == nullptr) {
    setInterfaceError(connection, "The SQL text is null.");
    return false;
  }
  if (cursor.preparedStatement == nullptr) {
    freeColumnEntries(cursor);
    releaseStatements(cursor);
    if (connection.classConnection != nullptr) {
      cursor.preparedStatement = connection.classConnection->createPreparedStatement();
    }
    if (cursor.preparedStatement == nullptr) {
      recordNoStatement(connection);
      return false;
    }
    cursor.statement = cursor.preparedStatement;
  }
  setResultTypes(cursor, *cursor.preparedStatement);
  Hold hold(connection.apiLock);
  const ORVEX_Retcode rc = cursor.preparedStatement->prepare(
      sql, terminatedLength(sql, cursor.statementEncoding),
      static_cast<Encoding>(cursor.statementEncoding));
  if (mapResult(connection, &cursor, rc, cursor.preparedStatement->error(), false) == 0) {
    return false;
  }
  cursor.state = kPrepared;
  if (!describeParameters(cursor)) return false;
  return !cursor.preparedStatement->isQuery() || describeColumns(cursor);
}

// The indicators of `entry` from `binding`, one per batch row.
bool fillIndicators(CApiCursor& cursor, ParameterEntry& entry, const clientlib_binding& binding) {
  CApiConnection& connection = *cursor.connection;
  entry.expectedLength = 0;
  entry.lengthSent = 0;
  for (std::int32_t row = 0; row < cursor.batchSize; ++row) {
    std::int64_t& indicator = entry.indicators[row];
    if (binding.null_flags != nullptr && binding.null_flags[row] == 1) {
      indicator = -1;
    } else if (isNumericType(entry.type)) {
      if (binding.data == nullptr) {
        setInterfaceError(connection, "Parameter %d has no data.",
                          static_cast<int>(entry.number - 1));
        return false;
      }
      indicator = binding.lengths != nullptr ? binding.lengths[row] : entry.length;
    } else {
      if (binding.lengths == nullptr) {
        setInterfaceError(connection, "Parameter %d has no lengths.",
                          static_cast<int>(entry.number - 1));
        return false;
      }
      const std::int64_t length = binding.lengths[row];
      indicator = binding.data != nullptr ? length : kDataAtExecuteOffset - length;
      entry.expectedLength = length;
    }
  }
  return true;
}

// The binding of `entry` that the class interface is given: the input one
// of an input parameter, the output one otherwise.
const clientlib_parameter_binding* classBinding(const ParameterEntry& entry) noexcept {
  return entry.mode == CLIENTLIB_PARAMETER_INPUT ? entry.inputBinding : entry.outputBinding;
}

bool bindOneParameter(CApiCursor& cursor, ParameterEntry& entry,
                      const clientlib_binding& binding) {
  CApiConnection& connection = *cursor.connection;
  const int parameter = entry.number - 1;
  if (cursor.batchSize >= 2 &&
      (binding.null_flags == nullptr || binding.data == nullptr || binding.lengths == nullptr)) {
    setInterfaceError(connection,
                      "Parameter %d needs data, lengths and null flags for a batch of %d rows.",
                      parameter, static_cast<int>(cursor.batchSize));
    return false;
  }
  releaseOn(*cursor.allocator, entry.indicators);
  releaseOn(*cursor.allocator, entry.lobBuffer);
  entry.indicatorRows = 0;
  entry.indicators =
      zeroedArrayOn<std::int64_t>(*cursor.allocator, static_cast<std::size_t>(cursor.batchSize));
  if (entry.indicators == nullptr) {
    setInternalError(connection, InternalError::Memory);
    return false;
  }
  entry.indicatorRows = cursor.batchSize;
  const std::int32_t hostType =
      hostTypeForBinding(binding.type, entry.describedSqlType, cursor.encodingOption);
  if (hostType == 0) {
    setInterfaceError(connection, "Parameter %d cannot be bound as type %d.", parameter,
                      static_cast<int>(binding.type));
    return false;
  }
  if (!fillIndicators(cursor, entry, binding)) return false;
  ORVEX_Retcode rc;
  const std::uint32_t number = static_cast<std::uint32_t>(entry.number);
  if (entry.mode == CLIENTLIB_PARAMETER_OUTPUT && binding.data == nullptr &&
      isLobOrSpatial(entry.describedSqlType)) {
    // The value is handed out as a LOB object, read with getOutputPiece.
    entry.lobBuffer = zeroedArrayOn<unsigned char>(
        *cursor.allocator, static_cast<std::size_t>(kLobObjectSize * cursor.batchSize));
    if (entry.lobBuffer == nullptr) {
      setInternalError(connection, InternalError::Memory);
      return false;
    }
    rc = cursor.preparedStatement->bindParameter(number, static_cast<ORVEX_HostType>(hostType),
                                                 entry.lobBuffer, entry.indicators,
                                                 kLobObjectSize, true);
  } else {
    // A character value handed back is terminated inside its element.
    const bool terminate =
        binding.type == CLIENTLIB_TYPE_CHAR && entry.mode != CLIENTLIB_PARAMETER_INPUT;
    rc = cursor.preparedStatement->bindParameter(
        number, static_cast<ORVEX_HostType>(pieceHostType(hostType)), binding.data,
        entry.indicators, binding.data != nullptr ? binding.buffer_length : 0, terminate);
  }
  return mapResult(connection, &cursor, rc, cursor.preparedStatement->error(), false) != 0;
}

bool bindParameters(CApiCursor& cursor) {
  CApiConnection& connection = *cursor.connection;
  ORVEX_PreparedStatement& prepared = *cursor.preparedStatement;
  if (cursor.parameterCount == 0) {
    prepared.clearParameters();
    return true;
  }
  for (std::int32_t i = 0; i < cursor.parameterCount; ++i) {
    ParameterEntry& entry = *cursor.parameters[i];
    if (entry.bound == 0) continue;
    const clientlib_parameter_binding* binding = classBinding(entry);
    if (binding == nullptr) {
      setInterfaceError(connection, "Parameter %d is bound without its %s side.",
                        static_cast<int>(i),
                        entry.mode == CLIENTLIB_PARAMETER_INPUT ? "input" : "output");
      return false;
    }
    // Indicators of another batch size are made anew with the binding.
    if (cursor.parametersBound != 0 && entry.indicatorRows == cursor.batchSize) {
      if (!fillIndicators(cursor, entry, binding->binding)) return false;
    } else if (!bindOneParameter(cursor, entry, binding->binding)) {
      return false;
    }
  }
  cursor.parametersBound = 1;
  cursor.pendingDataParameter = kNoPendingParameter;
  prepared.setBindingType(cursor.parameterBindingType);
  const ORVEX_Retcode rc = prepared.setBatchSize(static_cast<std::uint32_t>(cursor.batchSize));
  if (rc != ORVEX_OK) {
    mapResult(connection, &cursor, rc == ORVEX_SUCCESS_WITH_INFO ? ORVEX_NOT_OK : rc,
              prepared.error(), false);
    return false;
  }
  return true;
}

// Terminates the character value of `length` bytes in element `element`
// of `size` bytes with `zeros` zero bytes when they fit behind it.
void terminateInElement(unsigned char* element, std::int64_t size, std::int64_t length,
                        std::int64_t zeros) noexcept {
  if (length >= 0 && length + zeros <= size) std::memset(element + length, 0, zeros);
}

}  // namespace

std::int32_t narrowCount(std::int64_t count) noexcept {
  if (count > INT32_MAX) return INT32_MAX;
  if (count < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(count);
}

CApiCursor* executeOnConnection(CApiConnection& connection, const char* sql) {
  CApiCursor* cursor = makeCursor(connection);
  if (cursor == nullptr) {
    setInternalError(connection, InternalError::Statement);
    return nullptr;
  }
  bool executed = false;
  try {
    executed = executeDirect(*cursor, sql);
  } catch (...) {
    destroyCursor(cursor);
    throw;
  }
  if (!executed) {
    destroyCursor(cursor);
    return nullptr;
  }
  registerCursor(*connection.environment, connection, *cursor);
  return cursor;
}

CApiCursor* prepareOnConnection(CApiConnection& connection, const char* sql) {
  CApiCursor* cursor = makeCursor(connection);
  if (cursor == nullptr) {
    setInternalError(connection, InternalError::Statement);
    return nullptr;
  }
  bool prepared = false;
  try {
    prepared = prepare(*cursor, sql);
  } catch (...) {
    destroyCursor(cursor);
    throw;
  }
  if (!prepared) {
    destroyCursor(cursor);
    return nullptr;
  }
  registerCursor(*connection.environment, connection, *cursor);
  return cursor;
}

int afterExecute(CApiCursor& cursor, ORVEX_Statement& statement, ORVEX_Retcode rc, bool describe) {
  if (mapResult(*cursor.connection, &cursor, rc, statement.error(), true) == 0) return 0;
  cursor.state = kExecuted;
  const bool query = statement.isQuery();
  if ((describe || cursor.columnCount == 0) && query && !describeColumns(cursor)) return 0;
  cursor.rowsAffected = narrowCount(statement.getRowsAffected());
  if (query) {
    cursor.resultSet = statement.getResultSet();
    cursor.resultCount =
        cursor.resultSet != nullptr ? narrowCount(cursor.resultSet->getResultCount()) : 0;
  }
  return 1;
}

int executePrepared(CApiCursor& cursor) {
  CApiConnection& connection = *cursor.connection;
  if (cursor.preparedStatement == nullptr) {
    setInterfaceError(connection, "The cursor is not prepared.");
    return 0;
  }
  ORVEX_PreparedStatement& prepared = *cursor.preparedStatement;
  closeResultSet(cursor);
  if (!bindParameters(cursor)) return 0;
  int result = 1;
  ORVEX_Retcode rc;
  {
    Hold hold(connection.apiLock);
    rc = prepared.execute();
    if (rc == ORVEX_OK && prepared.error().getErrorCode() > 1) {
      setErrorFromHandle(connection, ORVEX_NOT_OK, prepared.error());
      result = 0;
    } else if (rc != ORVEX_NO_DATA_FOUND) {
      result = afterExecute(cursor, prepared, rc, prepared.isProcedureCall());
    }
  }
  // With values to be supplied the execution has not finished yet: its
  // output parameters are handed back when it has (data_at_execute.cpp).
  if (result != 0 && rc != ORVEX_NEED_DATA) returnOutputParameters(cursor);
  return result;
}

int bindParameter(CApiCursor& cursor, std::int32_t parameter,
                  const clientlib_parameter_binding* binding) {
  CApiConnection& connection = *cursor.connection;
  if (!checkParameterNumber(cursor, parameter)) return 0;
  if (binding == nullptr) {
    setInterfaceError(connection, "The binding of parameter %d is null.", static_cast<int>(parameter));
    return 0;
  }
  ParameterEntry& entry = *cursor.parameters[parameter];
  const bool input = (binding->flags & CLIENTLIB_PARAMETER_INPUT) != 0;
  const bool output = (binding->flags & CLIENTLIB_PARAMETER_OUTPUT) != 0;
  if (!input && !output) {
    setInterfaceError(connection, "The binding of parameter %d binds neither side.",
                      static_cast<int>(parameter));
    return 0;
  }
  if (entry.mode == CLIENTLIB_PARAMETER_INPUT && output) {
    setInterfaceError(connection, "Parameter %d is an input parameter: it has no output side.",
                      static_cast<int>(parameter));
    return 0;
  }
  if (entry.mode == CLIENTLIB_PARAMETER_OUTPUT && input) {
    setInterfaceError(connection, "Parameter %d is an output parameter: it has no input side.",
                      static_cast<int>(parameter));
    return 0;
  }
  const auto store = [&](clientlib_parameter_binding*& copy) {
    if (copy == nullptr) copy = makeOn<clientlib_parameter_binding>(*cursor.allocator);
    if (copy == nullptr) return false;
    *copy = *binding;
    copy->name = nullptr;
    return true;
  };
  if ((input && !store(entry.inputBinding)) || (output && !store(entry.outputBinding))) {
    setInternalError(connection, InternalError::Memory);
    return 0;
  }
  entry.bound = 1;
  cursor.parametersBound = 0;
  return 1;
}

void returnOutputParameters(CApiCursor& cursor) {
  const std::int64_t zeros = terminatorSize(cursor.encodingOption);
  for (std::int32_t i = 0; i < cursor.parameterCount; ++i) {
    ParameterEntry& entry = *cursor.parameters[i];
    if (entry.bound == 0 || entry.mode == CLIENTLIB_PARAMETER_INPUT) continue;
    if (entry.outputBinding == nullptr || entry.indicators == nullptr) continue;
    const clientlib_binding& binding = entry.outputBinding->binding;
    if (entry.lobBuffer != nullptr && binding.lengths != nullptr && entry.indicators[0] != -1) {
      entry.indicators[0] = firstLobObject(entry.lobBuffer)->getLength();
    }
    for (std::int32_t row = 0; row < entry.indicatorRows; ++row) {
      const std::int64_t indicator = entry.indicators[row];
      if (binding.null_flags != nullptr) binding.null_flags[row] = indicator == -1 ? 1 : 0;
      // The length of a value in the application's buffer is bounded by
      // it (a cut value shows the buffer length); that of a LOB handed out
      // as an object is its whole length.
      std::int64_t length = indicator;
      if (indicator == -4 || (binding.data != nullptr && indicator > binding.buffer_length)) {
        length = binding.buffer_length;
      } else if (indicator < 0) {
        length = 0;
      } else if (binding.type == CLIENTLIB_TYPE_CHAR && binding.data != nullptr) {
        terminateInElement(static_cast<unsigned char*>(binding.data) + row * binding.buffer_length,
                           binding.buffer_length, indicator, zeros);
      }
      if (binding.lengths != nullptr) binding.lengths[row] = length;
    }
  }
}

std::int64_t getOutputPiece(CApiCursor& cursor, std::int32_t parameter, std::int64_t offset,
                            void* buffer, std::int64_t size) {
  CApiConnection& connection = *cursor.connection;
  if (buffer == nullptr || size <= 0) {
    setInterfaceError(connection, "The piece of parameter %d has no buffer.", static_cast<int>(parameter));
    return -1;
  }
  if (!checkParameterNumber(cursor, parameter)) return -1;
  const ParameterEntry& entry = *cursor.parameters[parameter];
  if (cursor.state != kExecuted && cursor.state != kFetched) {
    setInterfaceError(connection, "The cursor has not been executed.");
    return -1;
  }
  if (cursor.batchSize >= 2) {
    setInterfaceError(connection, "Pieces are read with a batch size of 1 only.");
    return -1;
  }
  if (!isCharacterOrBinary(entry.type)) {
    setInterfaceError(connection, "Parameter %d is not of a character or binary type.",
                      static_cast<int>(parameter));
    return -1;
  }
  if (entry.lobBuffer == nullptr || offset < 0) {
    setInterfaceError(connection, "Parameter %d has no LOB to read at %lld.", static_cast<int>(parameter),
                      static_cast<long long>(offset));
    return -1;
  }
  const bool character = entry.type == CLIENTLIB_TYPE_CHAR;
  std::int64_t length = 0;
  const ORVEX_Retcode rc =
      firstLobObject(entry.lobBuffer)->getData(buffer, &length, size, offset + 1, character);
  if (mapResult(connection, &cursor, rc, cursor.statement->error(), false) == 0) return -1;
  if (rc == ORVEX_DATA_TRUNC) return size;
  // Character data are terminated by the read: what stands before the
  // terminator was delivered (the indicator may hold "length not known").
  if (character) return terminatedValueLength(buffer, size, unitSize(cursor.encodingOption));
  return length < 0 ? 0 : length;
}

int resetParameters(CApiCursor& cursor) {
  freeParameterEntries(cursor);
  // The class statement forgets its bindings too: they point at the
  // indicators just freed.
  if (cursor.preparedStatement != nullptr) cursor.preparedStatement->clearParameters();
  cursor.parametersBound = 0;
  closeResultSet(cursor);
  cursor.batchSize = 1;
  if (cursor.preparedStatement != nullptr && !describeParameters(cursor)) return 0;
  return 1;
}

int setBatchSize(CApiCursor& cursor, std::int32_t rows) {
  if (rows < 1) {
    setInterfaceError(*cursor.connection, "The batch size %d is below 1.", static_cast<int>(rows));
    return 0;
  }
  cursor.batchSize = rows;
  return 1;
}

int setQueryTimeout(CApiCursor& cursor, std::int32_t seconds) {
  CApiConnection& connection = *cursor.connection;
  if (cursor.statement == nullptr || seconds < 0) {
    setInterfaceError(connection, "The query time-out %d cannot be set.", static_cast<int>(seconds));
    return 0;
  }
  cursor.statement->setQueryTimeout(static_cast<std::uint32_t>(seconds));
  if (seconds != 0 && cursor.statement->getQueryTimeout() != static_cast<std::uint32_t>(seconds)) {
    setInterfaceError(connection, "The connection does not support query time-outs.");
    return 0;
  }
  return 1;
}

std::int32_t getFunctionCode(CApiCursor& cursor) {
  return cursor.statement != nullptr ? cursor.statement->getFunctionCode() : 0;
}

const std::int32_t* getRowStatus(CApiCursor& cursor) {
  return cursor.statement != nullptr ? cursor.statement->getRowStatus() : nullptr;
}

std::int32_t getPrintLine(CApiCursor& cursor, std::int32_t hostType, void* buffer,
                          std::int64_t* length, std::int64_t size) {
  if (cursor.statement == nullptr) return ORVEX_NO_DATA_FOUND;
  std::int64_t ignored = 0;
  const bool text = hostType != CLIENTLIB_HOSTTYPE_BINARY;
  return cursor.statement->getPrintLine(static_cast<ORVEX_HostType>(hostType), buffer,
                                        length != nullptr ? length : &ignored, size, text);
}

std::int64_t getServerCPUTime(CApiCursor& cursor) {
  return cursor.statement != nullptr ? cursor.statement->getServerCPUTime() : 0;
}

std::int64_t getServerMemoryUsage(CApiCursor& cursor) {
  return cursor.statement != nullptr ? cursor.statement->getServerMemoryUsage() : 0;
}

std::int64_t getServerProcessingTime(CApiCursor& cursor) {
  return cursor.statement != nullptr ? cursor.statement->getServerProcessingTime() : 0;
}

}  // namespace capi
