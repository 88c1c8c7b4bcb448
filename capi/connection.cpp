#include "capi/connection.h"

#include <mutex>

#include "capi/connection_operations.h"
#include "capi/cursor.h"
#include "capi/environment.h"
#include "capi/error_record.h"
#include "capi/owned_memory.h"
#include "interfaces/orvex/orvex_connect_properties.h"
#include "interfaces/orvex/orvex_connection.h"
#include "interfaces/orvex/orvex_environment.h"
#include "interfaces/orvex/string_encoding_type.h"

namespace capi {

CApiConnection* makeConnection(CApiEnvironment& environment) noexcept {
  CApiConnection* connection = makeOn<CApiConnection>(*environment.allocator);
  if (connection == nullptr) return nullptr;
  connection->environment = &environment;
  connection->allocator = environment.allocator;
  connection->classEnvironment = environment.classEnvironment;
  clearError(*connection);
  connection->classConnection = connection->classEnvironment->createConnection();
  if (connection->classConnection == nullptr) {
    setInternalError(*connection, InternalError::Memory);
    destroyConnection(connection);
    return nullptr;
  }
  return connection;
}

void releaseCursors(CApiConnection& connection) noexcept {
  std::lock_guard<Synchronization::SystemMutex> outer(connection.environment->cursorsLock);
  std::lock_guard<Synchronization::SystemMutex> inner(connection.cursorsLock);
  while (connection.cursors != nullptr) {
    CApiCursor* cursor = connection.cursors;
    destroyCursor(cursor);
  }
}

void destroyConnection(CApiConnection*& connection) noexcept {
  if (connection == nullptr) return;
  zqtc::allocator& allocator = *connection->allocator;
  releaseCursors(*connection);
  if (connection->classConnection != nullptr) {
    try {
      if (connection->classConnection->isConnected()) disconnect(*connection);
    } catch (...) {
      // The session ends with the class connection below all the same.
    }
    connection->classEnvironment->releaseConnection(connection->classConnection);
    connection->classConnection = nullptr;
  }
  destroyOn(allocator, connection->connectProperties);
  releaseTextOn(allocator, connection->server);
  releaseTextOn(allocator, connection->user);
  releaseTextOn(allocator, connection->password, true);
  releaseTextOn(allocator, connection->errorMessage);
  destroyOn(allocator, connection);
}

std::int32_t byteTextEncoding(const CApiConnection& connection) noexcept {
  return connection.encodingOption == kEncodingAscii ? ORVEX_StringEncodingType::Ascii
                                                     : ORVEX_StringEncodingType::UTF8;
}

}  // namespace capi
