// The physical connection of a single execution by the partition of its
// row: the partitioning tree of the prepare reply evaluated for the first
// bound row. Routing is an optimisation only: a row whose partition the
// tree cannot tell (a value supplied at execute, a NULL the tree does not
// place, an unknown key type) keeps the statement's own choice, and the
// server's answer decides.
#include "interfaces/orvex/impl/connection/statement_connection.h"
#include "interfaces/orvex/impl/preparedstatement/prepared_statement.h"
#include "interfaces/orvex/impl/preparedstatement/prepared_statement_partition_keys.h"
#include "zqt/base/exception.h"
#include "zqt/base/string.h"

namespace ORVEX {

std::int32_t PreparedStatement::connectionOfFirstRowPartition(bool& failed) noexcept {
  failed = false;
  if (parseInfo_ == nullptr) return 0;
  PartitioningTree& tree = parseInfo_->partitioning();
  const std::int32_t method = tree.rootMethod();
  if (method < PARTITION_HASH || method > PARTITION_RANGE_UNSPLIT) return 0;
  // Every input parameter must be bound: an unbound one is the execution's
  // own error, reported where it checks the bindings.
  for (std::uint32_t i = 1; i <= parseInfo_->parameters().size(); ++i) {
    const Conversion::Parameter* b = getParameterBinding(i);
    if (parseInfo_->isInputParameter(i) && (b == nullptr || b->hostType == 0)) return 0;
  }
  Session::StatementConnection& c = connection();
  SiteTypeVolumeId site;
  bool localOnly = false;
  try {
    zqtc::string text(c.getAllocator());
    const PreparedStatementKeys keys(*this);
    if (tree.decidePartition(site, keys, 0, bindingType_, text, localOnly, c.traceRuntime()) != 0) {
      return 0;
    }
  } catch (const zqtc::exception&) {
    return 0;  // without memory for the key text the row is not routed
  }
  const std::int32_t id =
      c.selectPhysicalConnection(site, parseInfo_->isUpdateCommand(), itemErrors());
  failed = id == 0;
  return id;
}

}  // namespace ORVEX
