// ORVEX::Session::StatementConnection: the logical connection as its
// statements, prepared statements, result sets and LOBs see it, the sum of
// the roles they hold (statement_roles.h): the connection as the home of
// its items (item_home.h), the requests (statement_requests.h), the
// transaction (transaction_view.h), the choice of the physical connection
// (connection_routing.h) and the settings they read
// (statement_settings_view.h). The logical connection implements it by
// forwarding to its own operations and is the only one that makes
// statements: it hands the statement factory its roles(), and each
// statement hands what it makes the roles that calls. Tests of the layers
// above use the role doubles of testing/ (recording_item_connection.h and
// recording_statement_connection.h gather them). Nothing above includes
// connection.h.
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

#include "interfaces/orvex/impl/connection/statement_roles.h"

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
