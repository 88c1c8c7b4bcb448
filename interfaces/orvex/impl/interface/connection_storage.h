// ORVEX::ConnectionItemStorage: what an ORVEX_ConnectionItem handle holds,
// on its implementation item's allocator: the item and the handle's
// embedded error handle. ORVEX::ConnectionStorage is the storage of an
// ORVEX_Connection: the implementation connection, the embedded
// client-info handle, the links of its environment's registry and the
// registry of the connection's statement handles.
//
// The storage never destroys its item: the item's owner (environment,
// connection, statement) does, after the handle is gone.
#pragma once

#include "interfaces/orvex/impl/interface/statement_registry.h"
#include "interfaces/orvex/orvex_client_info.h"
#include "interfaces/orvex/orvex_error_handle.h"

class ORVEX_Connection;

namespace ORVEX {

class Connection;
class Error;

struct ConnectionItemStorage {
  ConnectionItemStorage() = default;
  ConnectionItemStorage(const ConnectionItemStorage&) = delete;
  ConnectionItemStorage& operator=(const ConnectionItemStorage&) = delete;
  virtual ~ConnectionItemStorage() = default;

  // False while the storage has no item (never once built).
  virtual bool hasItem() const noexcept = 0;
  // The item's error object as the application reads it (the item traces
  // the look); only with an item.
  virtual Error& applicationCheckError() noexcept = 0;
  // Clears the item's error; only with an item.
  virtual void clearItemError() noexcept = 0;

  ORVEX_ErrorHndl error;  // filled by ORVEX_ConnectionItem::error
};

struct ConnectionStorage final : ConnectionItemStorage {
  bool hasItem() const noexcept override { return item != nullptr; }
  Error& applicationCheckError() noexcept override;
  void clearItemError() noexcept override;

  Connection* item = nullptr;  // never null once built
  ORVEX_Connection* owner = nullptr;
  ORVEX_ClientInfo clientInfo;            // filled by ORVEX_Connection::getClientInfo
  ConnectionStorage* previous = nullptr;  // the environment's registry
  ConnectionStorage* next = nullptr;
  StatementRegistry statements;  // the connection's statement handles
};

// The process-wide handle of the no-implementation path, pointed at the
// out-of-memory error object (again) by every call that takes the path.
ORVEX_ErrorHndl& noImplementationErrorHandle() noexcept;

// Process-wide: the no-implementation path (the shared error handle
// pointed at the out-of-memory object again).
void takeNoImplementationPath() noexcept;

// Releases every statement handle still in the registry of `storage`
// (under the connection's API mutex): each handle is destroyed with what
// it holds and its statement given back to the connection. Called before
// the storage ends.
void releaseRegisteredStatements(ConnectionStorage& storage) noexcept;

}  // namespace ORVEX
