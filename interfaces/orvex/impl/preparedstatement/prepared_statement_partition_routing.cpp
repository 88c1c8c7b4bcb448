// The physical connection of a single execution: the server that holds the
// partition of its row, by the partitioning tree of the prepare reply
// evaluated for the first bound row; where the tree places nothing, the
// servers that hold the table (its table location), chosen among as the
// connection's strategy says. Routing is an optimisation only: a row of a
// partitioned table whose partition the tree cannot tell (a value supplied
// at execute, an unknown key type) stays with the statement's own choice
// unless the whole table lies on one server, and the server's answer
// decides.
#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/preparedstatement/prepared_statement.h"
#include "interfaces/orvex/impl/preparedstatement/prepared_statement_partition_keys.h"
#include "interfaces/orvex/impl/properties/client_info.h"
#include "zqt/base/exception.h"
#include "zqt/base/string.h"

namespace ORVEX {

bool PreparedStatement::decideFirstRowPartition(SiteTypeVolumeId& site) noexcept {
  PartitioningTree& tree = parseInfo_->partitioning();
  // Every input parameter must be bound: an unbound one is the execution's
  // own error, reported where it checks the bindings.
  for (std::uint32_t i = 1; i <= parseInfo_->parameters().size(); ++i) {
    const Conversion::Parameter* b = getParameterBinding(i);
    if (parseInfo_->isInputParameter(i) && (b == nullptr || b->hostType == 0)) return false;
  }
  const Session::StatementRoles& c = connection();
  bool localOnly = false;
  try {
    zqtc::string text(c.home.getAllocator());
    const PreparedStatementKeys keys(*this);
    return tree.decidePartition(site, keys, 0, bindingType_, text, localOnly,
                                c.home.traceRuntime()) == 0;
  } catch (const zqtc::exception&) {
    return false;  // without memory for the key text the row is not routed
  }
}

std::int32_t PreparedStatement::routeOfFirstRow(bool& failed) noexcept {
  failed = false;
  if (parseInfo_ == nullptr) return 0;
  const Session::StatementRoles& c = connection();
  // A site the application forced: the statement runs where that put it.
  if (c.routing.clientInformation().getForceRouteToSite() != ClientInfo::NO_FORCED_SITE) return 0;
  ParseInfo& info = *parseInfo_;
  const std::int32_t method = info.partitioning().rootMethod();
  const bool partitioned = method >= PARTITION_HASH && method <= PARTITION_RANGE_UNSPLIT;
  std::int32_t id = 0;
  try {
    if (partitioned) {
      SiteTypeVolumeId site;
      if (decideFirstRowPartition(site)) {
        id = c.routing.selectPhysicalConnection(site, info.isUpdateCommand(), itemErrors());
        failed = id == 0;
        return id;
      }
      if (info.locations().size() != 1) return 0;
    }
    if (info.locations().empty()) return 0;
    id = c.routing.selectPhysicalConnection(
        StatementLocations(info.locations().data(), info.locations().size()), info.locationIndex(),
        info.isUpdateCommand(), itemErrors());
  } catch (const zqtc::exception& e) {
    itemErrors().setFromException(*this, e, RuntimeError::UNHANDLED_EXCEPTION);
    id = 0;
  }
  failed = id == 0;
  return id;
}

}  // namespace ORVEX
