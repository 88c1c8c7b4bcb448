// The connection record of the flat interface (CApiConnection): the class
// connection it owns, the connect properties and texts of its next
// connect, its error record (error_record.h) and the list of its cursors.
// Made and released through its environment (environment.h).
#pragma once

#include <cstdint>

#include "basisclient/synchronization/system_mutex.h"
#include "capi/include/calder/clientlib.h"
#include "zqt/base/allocator.h"

class ORVEX_ConnectProperties;
class ORVEX_Connection;
class ORVEX_Environment;
struct CApiEnvironment;

// The application's text encodings (the encoding option) and the
// statement encodings they give.
namespace capi {
inline constexpr std::int32_t kEncodingAscii = 1;
inline constexpr std::int32_t kEncodingUtf8 = 2;
inline constexpr std::int32_t kEncodingUcs2 = 3;
}  // namespace capi

struct CApiConnection {
  CApiConnection* next = nullptr;             // the environment's list
  CApiEnvironment* environment = nullptr;     // the owner
  zqtc::allocator* allocator = nullptr;       // the environment's
  CApiCursor* cursors = nullptr;              // newest first, through CApiCursor::connectionNext
  std::int32_t truncationIsError = 0;         // set by the truncation option, never cleared

  // The error record (error_record.h), guarded by errorLock.
  std::int32_t errorCode = 0;
  char* errorMessage = nullptr;  // owned, or null
  // The message when no memory for a copy was left (cut to 127 bytes);
  // empty while errorMessage holds it or there is none.
  char fallbackMessage[128] = {};
  char sqlState[6] = "00000";

  ORVEX_Environment* classEnvironment = nullptr;            // the environment's
  ORVEX_Connection* classConnection = nullptr;              // owned
  ORVEX_ConnectProperties* connectProperties = nullptr;     // owned, or null
  bool autoCommit = false;
  std::int32_t encodingOption = capi::kEncodingUtf8;
  std::int32_t statementEncoding = 4;  // ORVEX_StringEncodingType::UTF8
  clientlib_diagnostic_callback callback = nullptr;
  void* callbackData = nullptr;

  Synchronization::SystemMutex apiLock;      // around the requests of its cursors
  Synchronization::SystemMutex cursorsLock;  // guards cursors
  Synchronization::SystemMutex errorLock;    // guards the error record

  // The texts set by connect options (owned, or null); the password is
  // wiped before it is freed.
  char* server = nullptr;
  char* user = nullptr;
  char* password = nullptr;
};

namespace capi {

// The message of the error record ("" for none); the caller holds the
// error lock.
inline const char* errorMessageOf(const CApiConnection& connection) noexcept {
  return connection.errorMessage != nullptr ? connection.errorMessage : connection.fallbackMessage;
}

// A new connection of `environment` with its class connection; null when
// either cannot be had.
CApiConnection* makeConnection(CApiEnvironment& environment) noexcept;
// Releases the cursors, disconnects, gives the class connection back and
// frees everything the record owns, then the record; `connection` becomes
// null.
void destroyConnection(CApiConnection*& connection) noexcept;
// Destroys every cursor of the connection.
void releaseCursors(CApiConnection& connection) noexcept;

// The encoding of the connection's byte strings (connect texts, client
// information): ASCII with the ASCII encoding option, else UTF-8.
std::int32_t byteTextEncoding(const CApiConnection& connection) noexcept;

}  // namespace capi
