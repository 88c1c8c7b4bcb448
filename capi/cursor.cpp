#include "capi/cursor.h"

#include <mutex>

#include "capi/connection.h"
#include "capi/environment.h"
#include "capi/owned_memory.h"
#include "interfaces/orvex/orvex_connection.h"
#include "interfaces/orvex/orvex_statement.h"

namespace capi {

CApiCursor* makeCursor(CApiConnection& connection) noexcept {
  CApiCursor* cursor = makeOn<CApiCursor>(*connection.allocator);
  if (cursor == nullptr) return nullptr;
  cursor->connection = &connection;
  cursor->allocator = connection.allocator;
  cursor->encodingOption = connection.encodingOption;
  cursor->statementEncoding = connection.statementEncoding;
  return cursor;
}

void freeParameterEntries(CApiCursor& cursor) noexcept {
  zqtc::allocator& allocator = *cursor.allocator;
  for (std::int32_t i = 0; cursor.parameters != nullptr && i < cursor.parameterCount; ++i) {
    ParameterEntry*& entry = cursor.parameters[i];
    if (entry == nullptr) continue;
    releaseTextOn(allocator, entry->name);
    destroyOn(allocator, entry->inputBinding);
    destroyOn(allocator, entry->outputBinding);
    releaseOn(allocator, entry->lobBuffer);
    releaseOn(allocator, entry->indicators);
    destroyOn(allocator, entry);
  }
  releaseOn(allocator, cursor.parameters);
  cursor.parameterCount = 0;
}

void releaseColumnBuffers(zqtc::allocator& allocator, ColumnEntry& entry) noexcept {
  releaseOn(allocator, entry.lobBuffer);
  releaseOn(allocator, entry.fetchBuffer);
  releaseOn(allocator, entry.valueBuffer);
  releaseOn(allocator, entry.indicators);
  entry.indicatorRows = 0;
  entry.valueBufferSize = 0;
  entry.elementSize = 0;
}

void freeColumnEntries(CApiCursor& cursor) noexcept {
  zqtc::allocator& allocator = *cursor.allocator;
  for (std::int32_t i = 0; cursor.columns != nullptr && i < cursor.columnCount; ++i) {
    ColumnEntry& entry = cursor.columns[i];
    destroyOn(allocator, entry.binding);
    releaseColumnBuffers(allocator, entry);
  }
  releaseOn(allocator, cursor.columns);
  cursor.columnCount = 0;
  cursor.columnsBound = 0;
}

void releaseStatements(CApiCursor& cursor) noexcept {
  cursor.resultSet = nullptr;
  ORVEX_Connection* classConnection =
      cursor.connection != nullptr ? cursor.connection->classConnection : nullptr;
  if (classConnection != nullptr) {
    try {
      if (cursor.preparedStatement != nullptr) {
        classConnection->releaseStatement(cursor.preparedStatement);
      } else if (cursor.statement != nullptr) {
        classConnection->releaseStatement(cursor.statement);
      }
    } catch (...) {
      // The class connection keeps the statement until it ends.
    }
  }
  cursor.preparedStatement = nullptr;
  cursor.statement = nullptr;
}

void destroyCursor(CApiCursor*& cursor) noexcept {
  if (cursor == nullptr) return;
  zqtc::allocator& allocator = *cursor->allocator;
  // The statement first: until it is gone it holds the addresses of the
  // buffers freed after it.
  releaseStatements(*cursor);
  freeParameterEntries(*cursor);
  freeColumnEntries(*cursor);
  if (CApiConnection* connection = cursor->connection) {
    unregisterCursor(*connection->environment, *cursor);
    std::lock_guard<Synchronization::SystemMutex> hold(connection->cursorsLock);
    for (CApiCursor** link = &connection->cursors; *link != nullptr;
         link = &(*link)->connectionNext) {
      if (*link == cursor) {
        *link = cursor->connectionNext;
        break;
      }
    }
    cursor->connection = nullptr;
  }
  destroyOn(allocator, cursor);
}

}  // namespace capi
