// Data at execute: after an execution that needs data (ORVEX_NEED_DATA),
// the application sends the values of the parameters bound without data
// piece by piece; the class statement names which parameter it awaits.
// These calls do not take the connection's API lock.
#include "capi/connection.h"
#include "capi/cursor.h"
#include "capi/descriptions.h"
#include "capi/error_record.h"
#include "capi/execution.h"
#include "interfaces/orvex/orvex_statement.h"

namespace capi {

namespace {

// Asks which parameter is awaited next: another one becomes pending; when
// none is, the execution has finished and its rows and output parameters
// are taken.
int advanceDataAtExecute(CApiCursor& cursor) {
  ORVEX_PreparedStatement& prepared = *cursor.preparedStatement;
  int index = 0;
  void* address = nullptr;
  const ORVEX_Retcode rc = prepared.nextParameterByIndex(index, address);
  if (rc == ORVEX_NEED_DATA) {
    cursor.pendingDataParameter = index - 1;
    return 1;
  }
  cursor.pendingDataParameter = kNoPendingParameter;
  if (rc == ORVEX_OK) {
    cursor.rowsAffected = narrowCount(prepared.getRowsAffected());
    returnOutputParameters(cursor);
    return 1;
  }
  return mapResult(*cursor.connection, &cursor, rc, prepared.error(), false);
}

// `awaited` -1: no parameter awaits data.
int wrongParameter(CApiConnection& connection, std::int32_t sent, std::int32_t awaited) {
  if (awaited < 0) {
    setInterfaceError(connection, "Data were sent for parameter %d, but no parameter awaits data.",
                      static_cast<int>(sent));
  } else {
    setInterfaceError(connection, "Data were sent for parameter %d, but parameter %d awaits them.",
                      static_cast<int>(sent), static_cast<int>(awaited));
  }
  return 0;
}

}  // namespace

int putData(CApiCursor& cursor, std::int32_t parameter, const void* data, std::int64_t length) {
  CApiConnection& connection = *cursor.connection;
  if (cursor.preparedStatement == nullptr) {
    setInterfaceError(connection, "The cursor is not prepared.");
    return 0;
  }
  if (!checkParameterNumber(cursor, parameter)) return 0;
  ParameterEntry& entry = *cursor.parameters[parameter];
  if (entry.inputBinding == nullptr) {
    setInterfaceError(connection, "Parameter %d has no input binding.", static_cast<int>(parameter));
    return 0;
  }
  if (cursor.batchSize >= 2) {
    setInterfaceError(connection, "Data at execute take a batch size of 1 only.");
    return 0;
  }
  const std::int32_t type = entry.inputBinding->binding.type;
  if (type != CLIENTLIB_TYPE_BINARY && type != CLIENTLIB_TYPE_CHAR) {
    setInterfaceError(connection, "Parameter %d is not bound as character or binary data.",
                      static_cast<int>(parameter));
    return 0;
  }
  ORVEX_PreparedStatement& prepared = *cursor.preparedStatement;
  if (cursor.pendingDataParameter == kNoPendingParameter) {
    int index = 0;
    void* address = nullptr;
    const ORVEX_Retcode rc = prepared.nextParameterByIndex(index, address);
    if (rc != ORVEX_OK && rc != ORVEX_NEED_DATA) {
      return mapResult(connection, &cursor, rc, prepared.error(), false);
    }
    if (rc != ORVEX_NEED_DATA) return wrongParameter(connection, parameter, -1);
    // The statement now awaits this parameter, whichever was sent: asking
    // it again would skip it.
    cursor.pendingDataParameter = index - 1;
  }
  if (cursor.pendingDataParameter != parameter) {
    return wrongParameter(connection, parameter, cursor.pendingDataParameter);
  }
  std::int64_t sent = length;
  const ORVEX_Retcode rc = prepared.putData(const_cast<void*>(data), &sent);
  if (rc != ORVEX_OK && rc != ORVEX_NEED_DATA) {
    if (mapResult(connection, &cursor, rc, prepared.error(), false) == 0) return 0;
  } else {
    entry.lastPieceLength = length;
    entry.lengthSent += length;
  }
  if (entry.lengthSent >= entry.expectedLength) return advanceDataAtExecute(cursor);
  return 1;
}

int finishPutData(CApiCursor& cursor, std::int32_t parameter) {
  if (cursor.preparedStatement == nullptr || parameter != cursor.pendingDataParameter) return 0;
  return advanceDataAtExecute(cursor);
}

}  // namespace capi
