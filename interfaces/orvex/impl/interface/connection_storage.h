// ORVEX::ConnectionStorage: what an ORVEX_Connection handle holds, on the
// implementation connection's allocator: the connection, the handle's
// embedded client-info and error handles, and the links of its
// environment's registry.
#pragma once

#include "interfaces/orvex/orvex_client_info.h"
#include "interfaces/orvex/orvex_error_handle.h"

class ORVEX_Connection;

namespace ORVEX {

class Connection;

struct ConnectionStorage {
  Connection* item = nullptr;  // never null once built
  ORVEX_Connection* owner = nullptr;
  ORVEX_ClientInfo clientInfo;            // filled by ORVEX_Connection::getClientInfo
  ORVEX_ErrorHndl error;                  // filled by ORVEX_ConnectionItem::error
  ConnectionStorage* previous = nullptr;  // the environment's registry
  ConnectionStorage* next = nullptr;
};

// The process-wide handle of the no-implementation path, pointed at the
// out-of-memory error object (again) by every call that takes the path.
ORVEX_ErrorHndl& noImplementationErrorHandle() noexcept;

// Process-wide: the no-implementation path (the shared error handle
// pointed at the out-of-memory object again).
void takeNoImplementationPath() noexcept;

}  // namespace ORVEX
