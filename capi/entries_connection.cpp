// The exported functions of a connection: its error record and diagnostic
// callback, connecting, the operations on the connection and the making
// of cursors.
#include <cstring>
#include <mutex>

#include "capi/connection_operations.h"
#include "capi/entry_frames.h"
#include "capi/execution.h"
#include "capi/include/calder/clientlib.h"

namespace {

using Hold = std::lock_guard<Synchronization::SystemMutex>;

}  // namespace

extern "C" {

// ---- The error record: read without clearing it ----

void clientlib_clear_error(clientlib_connection* connection) {
  capi::readingConnection(connection, 0, [](CApiConnection& live) {
    capi::clearError(live);
    return 0;
  });
}

size_t clientlib_get_sql_state(clientlib_connection* connection, char* buffer, size_t size) {
  return capi::readingConnection(connection, size_t{0}, [&](CApiConnection& live) {
    const std::size_t taken = size < 6 ? size : 6;
    if (buffer == nullptr || taken == 0) return taken;
    Hold hold(live.errorLock);
    // A buffer of fewer than six bytes gets as much of the state as fits
    // and the terminator.
    std::memcpy(buffer, live.sqlState, taken - 1);
    buffer[taken - 1] = '\0';
    return taken;
  });
}

int32_t clientlib_get_error_text(clientlib_connection* connection, char* buffer, size_t size) {
  return capi::readingConnection(connection, int32_t{0}, [&](CApiConnection& live) {
    Hold hold(live.errorLock);
    if (buffer != nullptr && size > 0) {
      const char* message = capi::errorMessageOf(live);
      const std::size_t length = std::strlen(message);
      const std::size_t copied = length < size - 1 ? length : size - 1;
      std::memcpy(buffer, message, copied);
      buffer[copied] = '\0';
    }
    return live.errorCode;
  });
}

size_t clientlib_get_error_text_length(clientlib_connection* connection) {
  return capi::readingConnection(connection, size_t{0}, [](CApiConnection& live) {
    Hold hold(live.errorLock);
    const std::size_t length = std::strlen(capi::errorMessageOf(live));
    return length != 0 ? length + 1 : 0;
  });
}

int clientlib_set_diagnostic_callback(clientlib_connection* connection,
                                      clientlib_diagnostic_callback callback, void* data) {
  return capi::onConnection(connection, 0, [&](CApiConnection& live) {
    Hold hold(live.errorLock);
    live.callback = callback;
    live.callbackData = data;
    return 1;
  });
}

// ---- Connecting ----

int clientlib_connect(clientlib_connection* connection, const char* text) {
  return capi::onConnection(connection, 0,
                            [&](CApiConnection& live) { return capi::connect(live, text); });
}

int clientlib_connect_with_options(clientlib_connection* connection) {
  return capi::onConnection(connection, 0,
                            [](CApiConnection& live) { return capi::connectWithOptions(live); });
}

int clientlib_set_connect_option(clientlib_connection* connection, const char* key,
                                 const char* value) {
  return capi::onConnection(connection, 0, [&](CApiConnection& live) {
    return capi::setConnectOption(live, key, value);
  });
}

int clientlib_disconnect(clientlib_connection* connection) {
  return capi::onConnection(connection, 0,
                            [](CApiConnection& live) { return capi::disconnect(live); });
}

// ---- Operations on a connection ----

int clientlib_set_auto_commit(clientlib_connection* connection, int on) {
  return capi::onConnection(connection, 0,
                            [&](CApiConnection& live) { return capi::setAutoCommit(live, on); });
}

int clientlib_get_auto_commit(clientlib_connection* connection, int32_t* on) {
  if (on == nullptr) return 0;
  return capi::onConnection(connection, 0, [&](CApiConnection& live) {
    *on = live.autoCommit ? 1 : 0;
    return *on;
  });
}

int clientlib_commit(clientlib_connection* connection) {
  return capi::onConnection(connection, 0,
                            [](CApiConnection& live) { return capi::commit(live); });
}

int clientlib_rollback(clientlib_connection* connection) {
  return capi::onConnection(connection, 0,
                            [](CApiConnection& live) { return capi::rollback(live); });
}

// Called from another thread than the operation they stop: the error
// record is left to that operation (a cancel that failed records its own
// error).
void clientlib_cancel(clientlib_connection* connection) {
  capi::readingConnection(connection, 0, [](CApiConnection& live) {
    try {
      capi::cancel(live);
    } catch (...) {
      capi::recordException(live);
    }
    return 0;
  });
}

void clientlib_abort(clientlib_connection* connection) {
  capi::readingConnection(connection, 0, [](CApiConnection& live) {
    capi::abort(live);
    return 0;
  });
}

int clientlib_set_isolation_level(clientlib_connection* connection, int level) {
  return capi::onConnection(connection, 0, [&](CApiConnection& live) {
    return capi::setIsolationLevel(live, level);
  });
}

int clientlib_set_client_info(clientlib_connection* connection, const char* key,
                              const char* value) {
  return capi::onConnection(connection, 0, [&](CApiConnection& live) {
    return capi::setClientInfo(live, key, value);
  });
}

int64_t clientlib_get_client_info(clientlib_connection* connection, const char* key,
                                  char* buffer, size_t size) {
  return capi::onConnection(connection, int64_t{-1}, [&](CApiConnection& live) {
    return capi::getClientInfo(live, key, buffer, size);
  });
}

int clientlib_execute_direct(clientlib_connection* connection, const char* sql) {
  return capi::onConnection(connection, 0,
                            [&](CApiConnection& live) { return capi::executeDirect(live, sql); });
}

// ---- Making cursors ----

clientlib_cursor* clientlib_execute(clientlib_connection* connection, const char* sql) {
  return capi::onConnection(connection, static_cast<clientlib_cursor*>(nullptr),
                            [&](CApiConnection& live) {
                              return capi::executeOnConnection(live, sql);
                            });
}

clientlib_cursor* clientlib_prepare(clientlib_connection* connection, const char* sql) {
  return capi::onConnection(connection, static_cast<clientlib_cursor*>(nullptr),
                            [&](CApiConnection& live) {
                              return capi::prepareOnConnection(live, sql);
                            });
}

}  // extern "C"
