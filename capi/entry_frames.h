// The frames of the exported C functions. Each finds its handle in the
// default environment's registries first: a handle that is not there (null,
// released, of an environment that has ended, any other pointer) gives the
// function's failure value at once, and nothing is touched. Then the
// connection's error is cleared (unless the function only reads it) and
// the operation runs; an exception never leaves it: it is recorded on the
// connection and the failure value returned.
//
// The library capi (capi/) holds clientlib, the flat C interface over the exported class interface
// (interfaces/orvex/*.h) and the shared library libclientlib that exports it alone (clientlib.map):
// the public C header (include/calder/clientlib.h), the default environment with its registries of
// connections and cursors that every handle is checked against, the connect text and the connection
// operations, the error record and the diagnostic callback, value types and descriptions, cursors
// (execution, parameters, batches, data at execute, fetch, column values, further results).
#pragma once

#include "capi/connection.h"
#include "capi/cursor.h"
#include "capi/environment.h"
#include "capi/error_record.h"

namespace capi {

// Records the exception being handled on `connection`.
void recordException(CApiConnection& connection) noexcept;

// The connection of the default environment that `handle` stands for, or
// null.
inline CApiConnection* liveConnection(const void* handle) noexcept {
  CApiEnvironment* environment = defaultEnvironment();
  return environment != nullptr ? findConnection(*environment, handle) : nullptr;
}

inline CApiCursor* liveCursor(const void* handle) noexcept {
  CApiEnvironment* environment = defaultEnvironment();
  return environment != nullptr ? findCursor(*environment, handle) : nullptr;
}

template <class Result, class Call>
Result onConnection(const void* handle, Result failure, Call call) noexcept {
  CApiConnection* connection = liveConnection(handle);
  if (connection == nullptr) return failure;
  clearError(*connection);
  try {
    return call(*connection);
  } catch (...) {
    recordException(*connection);
    return failure;
  }
}

// The same without clearing the error: the getters of the error record.
template <class Result, class Call>
Result readingConnection(const void* handle, Result failure, Call call) noexcept {
  CApiConnection* connection = liveConnection(handle);
  if (connection == nullptr) return failure;
  return call(*connection);
}

template <class Result, class Call>
Result onCursor(const void* handle, Result failure, Call call) noexcept {
  CApiCursor* cursor = liveCursor(handle);
  if (cursor == nullptr) return failure;
  CApiConnection& connection = *cursor->connection;
  clearError(connection);
  try {
    return call(*cursor);
  } catch (...) {
    recordException(connection);
    return failure;
  }
}

}  // namespace capi
