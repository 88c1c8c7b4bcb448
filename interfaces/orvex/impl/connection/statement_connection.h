// ORVEX::Session::StatementConnection: the logical connection as its
// statements, prepared statements, result sets and LOBs see it, the sum of
// the roles they hold (statement_roles.h): the connection as the home of
// its items (item_home.h), the requests (statement_requests.h), the
// transaction (transaction_view.h), the choice of the physical connection
// (connection_routing.h) and the settings they read
// (statement_settings_view.h). The logical connection implements it by
// forwarding to its own operations, and the places that make statements
// take it and hand each item the roles it calls; tests of the layers above
// use the recording double of testing/recording_statement_connection.h.
// Nothing above includes connection.h.
//
// Rules the implementations keep:
// * Every operation runs on the thread of the application's current call
//   on the connection or on one of its items, under the connection's API
//   mutex; none takes that mutex itself. The exported statement list has a
//   mutex of its own (exported_statement_list.h).
// * Connection ids are signed 32-bit; 0 means none, and as the id of a
//   round trip it means the primary physical connection.
// * An operation that takes an error object records its reason there; the
//   request path also leaves a copy of a failed transfer's error in the
//   connection's own list (error()).
// * Only the operations not marked noexcept may raise: what the
//   transaction record raises (an invalid transaction state) and
//   zqtc::bad_alloc.
#pragma once

#include <cstdint>
#include <span>

#include "interfaces/orvex/impl/connection/client_key_administration.h"
#include "interfaces/orvex/impl/connection/connection_routing.h"
#include "interfaces/orvex/impl/connection/exported_statement_list.h"
#include "interfaces/orvex/impl/connection/item_home.h"
#include "interfaces/orvex/impl/connection/kept_columns.h"
#include "interfaces/orvex/impl/connection/outstanding_prefetch.h"
#include "interfaces/orvex/impl/connection/parse_info_cache.h"
#include "interfaces/orvex/impl/connection/server_object_release.h"
#include "interfaces/orvex/impl/connection/statement_requests.h"
#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/connection/statement_routing.h"
#include "interfaces/orvex/impl/connection/statement_settings_view.h"
#include "interfaces/orvex/impl/connection/transaction_view.h"
#include "interfaces/orvex/impl/logon_settings/connection_fields.h"
#include "interfaces/orvex/impl/trace/connection_trace.h"
#include "interfaces/orvex/impl/translators/column_cipher.h"
#include "interfaces/orvex/impl/translators/translator_item.h"
#include "interfaces/orvex/retcode.h"

namespace zqtc {
class allocator;
}

namespace ORVEX {
class ClientInfo;
class ConnectionItem;
class EncodedString;
class Error;
class PacketConnection;
class ReplyPacket;
class RequestPacket;
class TraceRuntime;
}  // namespace ORVEX

namespace ORVEX::Session {

// The item home comes first: its address is the connection's address as
// the trace lines of the items print it.
class StatementConnection : public ItemHome,
                            public StatementRequests,
                            public TransactionView,
                            public ConnectionRouting,
                            public StatementSettingsView {
 public:
  ~StatementConnection() override = default;

  // The roles a statement of the connection holds, as the statement
  // factory (statement_factory.h) and the key administration take them.
  StatementRoles roles() noexcept { return {{*this, *this, *this}, *this, *this}; }

 protected:
  StatementConnection() = default;
  StatementConnection(const StatementConnection&) = default;
  StatementConnection& operator=(const StatementConnection&) = default;
};

}  // namespace ORVEX::Session
