// ORVEX::Session::ItemRoles and StatementRoles: the roles of one logical
// connection (statement_connection.h) that an item holds, as references to
// the connection's parts that play them. An item made by a statement (a
// result set and its fetches, a parse information, the LOBs kept alive)
// lives on the connection, sends on server objects it already has and
// reads the settings; a statement also starts transactions and chooses the
// physical connection of its executions.
//
// Rules these keep: every role outlives the items that hold it (the
// connection outlives its statements and everything they own); the
// references are bound when the item is made and never change.
#pragma once

#include "interfaces/orvex/impl/connection/connection_routing.h"
#include "interfaces/orvex/impl/connection/item_home.h"
#include "interfaces/orvex/impl/connection/statement_requests.h"
#include "interfaces/orvex/impl/connection/statement_settings_view.h"
#include "interfaces/orvex/impl/connection/transaction_view.h"

namespace ORVEX::Session {

struct ItemRoles {
  ItemHome& home;
  StatementRequests& requests;
  const StatementSettingsView& settings;
};

struct StatementRoles : ItemRoles {
  TransactionView& transaction;
  ConnectionRouting& routing;
};

}  // namespace ORVEX::Session
