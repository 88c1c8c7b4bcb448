#include "capi/environment.h"

#include <mutex>

#include "capi/connection.h"
#include "capi/cursor.h"
#include "capi/owned_memory.h"
#include "interfaces/orvex/orvex_environment.h"
#include "interfaces/orvex/runtime_getters.h"
#include "platform/mutex.h"

namespace capi {

namespace {

// The default environment and its use count.
platform::Mutex defaultLock;
CApiEnvironment* defaultInstance = nullptr;
std::int64_t defaultUses = 0;

using Hold = std::lock_guard<Synchronization::SystemMutex>;

}  // namespace

CApiEnvironment* createEnvironment(zqtc::allocator& allocator) noexcept {
  CApiEnvironment* environment = makeOn<CApiEnvironment>(allocator);
  if (environment == nullptr) return nullptr;
  environment->allocator = &allocator;
  ORVEX::Runtime* runtime = nullptr;
  try {
    char text[1024];  // the runtime's error text, not used further
    runtime = ORVEX::GetClientRuntime(text, static_cast<int>(sizeof text));
  } catch (...) {
    runtime = nullptr;
  }
  if (runtime != nullptr) {
    environment->classEnvironment = makeOn<ORVEX_Environment>(allocator, runtime);
  }
  if (environment->classEnvironment == nullptr || environment->classEnvironment->isEmpty()) {
    destroyEnvironment(environment);
    return nullptr;
  }
  return environment;
}

void destroyEnvironment(CApiEnvironment*& environment) noexcept {
  if (environment == nullptr) return;
  zqtc::allocator& allocator = *environment->allocator;
  releaseAllConnections(*environment);
  destroyOn(allocator, environment->classEnvironment);
  destroyOn(allocator, environment);
}

CApiEnvironment* acquireDefault() noexcept {
  std::lock_guard<platform::Mutex> hold(defaultLock);
  ++defaultUses;
  if (defaultInstance == nullptr) {
    defaultInstance = createEnvironment(zqtc::allocator::get_malloc_allocator());
  }
  return defaultInstance;
}

void releaseDefault() noexcept {
  CApiEnvironment* ending = nullptr;
  {
    std::lock_guard<platform::Mutex> hold(defaultLock);
    if (defaultUses == 0) return;
    if (--defaultUses == 0) ending = std::exchange(defaultInstance, nullptr);
  }
  // Destroyed outside the lock: a diagnostic callback of a disconnect that
  // calls the interface again finds no default environment instead of a
  // held lock.
  destroyEnvironment(ending);
}

CApiEnvironment* defaultEnvironment() noexcept {
  std::lock_guard<platform::Mutex> hold(defaultLock);
  return defaultInstance;
}

CApiConnection* createConnection(CApiEnvironment& environment) noexcept {
  CApiConnection* connection = makeConnection(environment);
  if (connection == nullptr) return nullptr;
  Hold hold(environment.connectionsLock);
  connection->next = environment.connections;
  environment.connections = connection;
  return connection;
}

void releaseConnection(CApiEnvironment& environment, const void* handle) noexcept {
  CApiConnection* found = nullptr;
  {
    Hold hold(environment.connectionsLock);
    for (CApiConnection** link = &environment.connections; *link != nullptr;
         link = &(*link)->next) {
      if (*link == handle) {
        found = *link;
        *link = found->next;
        break;
      }
    }
  }
  // Closed outside the lock, so that calls on the other connections are
  // not held up by the disconnect: nobody finds the connection any more.
  destroyConnection(found);
}

void releaseAllConnections(CApiEnvironment& environment) noexcept {
  Hold hold(environment.connectionsLock);
  while (environment.connections != nullptr) {
    CApiConnection* connection = environment.connections;
    environment.connections = connection->next;
    destroyConnection(connection);
  }
}

CApiConnection* findConnection(CApiEnvironment& environment, const void* handle) noexcept {
  if (handle == nullptr) return nullptr;
  Hold hold(environment.connectionsLock);
  for (CApiConnection* c = environment.connections; c != nullptr; c = c->next) {
    if (c == handle) return c;
  }
  return nullptr;
}

void registerCursor(CApiEnvironment& environment, CApiConnection& connection,
                    CApiCursor& cursor) noexcept {
  {
    Hold hold(environment.cursorsLock);
    cursor.environmentNext = environment.cursors;
    environment.cursors = &cursor;
  }
  Hold hold(connection.cursorsLock);
  cursor.connection = &connection;
  cursor.connectionNext = connection.cursors;
  connection.cursors = &cursor;
}

void unregisterCursor(CApiEnvironment& environment, CApiCursor& cursor) noexcept {
  Hold hold(environment.cursorsLock);
  for (CApiCursor** link = &environment.cursors; *link != nullptr;
       link = &(*link)->environmentNext) {
    if (*link == &cursor) {
      *link = cursor.environmentNext;
      cursor.environmentNext = nullptr;
      return;
    }
  }
}

CApiCursor* findCursor(CApiEnvironment& environment, const void* handle) noexcept {
  if (handle == nullptr) return nullptr;
  Hold hold(environment.cursorsLock);
  for (CApiCursor* c = environment.cursors; c != nullptr; c = c->environmentNext) {
    if (c == handle) return c;
  }
  return nullptr;
}

void releaseCursor(CApiEnvironment& environment, const void* handle) noexcept {
  Hold hold(environment.cursorsLock);
  CApiCursor* cursor = findCursor(environment, handle);
  if (cursor == nullptr) return;
  Hold inner(cursor->connection->cursorsLock);
  destroyCursor(cursor);
}

}  // namespace capi
