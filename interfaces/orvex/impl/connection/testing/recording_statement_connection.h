// Test support: the doubles of the roles a statement holds
// (statement_roles.h: the item roles of recording_item_connection.h, the
// transaction and the routing) on one connection script, for the tests of
// statements, prepared statements, batches and key operations. The calls of
// every role are recorded in one list, in order; what each double records
// and answers is in its header.
#pragma once

#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/connection/testing/recording_connection_routing.h"
#include "interfaces/orvex/impl/connection/testing/recording_item_connection.h"
#include "interfaces/orvex/impl/connection/testing/recording_transaction_view.h"
#include "zqt/base/allocator.h"

namespace ORVEX::Session::testing {

class RecordingStatementConnection : public RecordingItemConnection,
                                     public RecordingTransactionView,
                                     public RecordingConnectionRouting {
 public:
  RecordingStatementConnection()
      : RecordingStatementConnection(zqtc::allocator::get_malloc_allocator()) {}
  // Everything on `a` (a counting allocator shows what is left).
  explicit RecordingStatementConnection(zqtc::allocator& a)
      : RecordingItemConnection(a),
        RecordingTransactionView(static_cast<ConnectionScript&>(*this)),
        RecordingConnectionRouting(static_cast<ConnectionScript&>(*this)) {}

  StatementRoles roles() noexcept { return {{*this, *this, *this}, *this, *this}; }
};

}  // namespace ORVEX::Session::testing
