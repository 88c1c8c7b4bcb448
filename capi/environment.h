// The environment of the flat interface (CApiEnvironment): the class
// environment over the client runtime, and the two registries every
// handle is checked against: the list of its connections and the list of
// every cursor made on any of them. The process has one default
// environment, which lives from its first acquisition until its use count
// returns to 0.
//
// Lock order, outermost first: the connections lock, the cursors lock, a
// connection's cursors lock, a connection's API lock, a connection's error
// lock. All are recursive. The default environment's pointer and use count
// are guarded by a process-wide mutex of their own, held only while they
// are read or changed.
#pragma once

#include <cstdint>

#include "basisclient/synchronization/system_mutex.h"
#include "zqt/base/allocator.h"

class ORVEX_Environment;
struct CApiConnection;
struct CApiCursor;

struct CApiEnvironment {
  ORVEX_Environment* classEnvironment = nullptr;  // owned
  zqtc::allocator* allocator = nullptr;            // not owned
  CApiConnection* connections = nullptr;           // newest first, through CApiConnection::next
  CApiCursor* cursors = nullptr;  // every cursor of every connection, newest first
  Synchronization::SystemMutex connectionsLock;  // guards connections
  Synchronization::SystemMutex cursorsLock;      // guards cursors
};

namespace capi {

// A new environment on `allocator` with its class environment over the
// process's client runtime; null when any part cannot be had.
CApiEnvironment* createEnvironment(zqtc::allocator& allocator) noexcept;
// Releases every connection (and with them their cursors), the class
// environment and the record; `environment` becomes null.
void destroyEnvironment(CApiEnvironment*& environment) noexcept;

// The default environment and its use count.
// Counts one use up and creates the environment when there is none (a
// failed creation leaves none); the environment, or null.
CApiEnvironment* acquireDefault() noexcept;
// Counts one use down; at exactly 0 the environment is destroyed. Below 0
// nothing further happens.
void releaseDefault() noexcept;
// The default environment, or null; no use is counted.
CApiEnvironment* defaultEnvironment() noexcept;

// A new connection inserted into the list; null when it cannot be made.
CApiConnection* createConnection(CApiEnvironment& environment) noexcept;
// Unlinks `handle` when it is a connection of the list, then closes and
// frees it; any other pointer is left alone.
void releaseConnection(CApiEnvironment& environment, const void* handle) noexcept;
void releaseAllConnections(CApiEnvironment& environment) noexcept;
// The connection `handle` stands for when it is in the list, else null.
CApiConnection* findConnection(CApiEnvironment& environment, const void* handle) noexcept;

// The cursor registry.
void registerCursor(CApiEnvironment& environment, CApiConnection& connection,
                    CApiCursor& cursor) noexcept;
void unregisterCursor(CApiEnvironment& environment, CApiCursor& cursor) noexcept;
// The cursor `handle` stands for when it is registered, else null.
CApiCursor* findCursor(CApiEnvironment& environment, const void* handle) noexcept;
// Destroys and frees `handle` when it is a registered cursor; else nothing.
void releaseCursor(CApiEnvironment& environment, const void* handle) noexcept;

}  // namespace capi
