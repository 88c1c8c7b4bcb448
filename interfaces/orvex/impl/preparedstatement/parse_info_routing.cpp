// The routing information of a parse information: the TABLE LOCATION part
// and the partitioning tree of the PARTITION INFO parts (layouts in
// docs/wire-protocol.md, "Partition information and table location").
#include <algorithm>

#include "interfaces/orvex/impl/preparedstatement/parse_info.h"
#include "interfaces/orvex/impl/protocol/part.h"

namespace ORVEX {

namespace {

bool before(const SiteTypeVolumeId& a, const SiteTypeVolumeId& b) noexcept {
  return PartitioningTree::locationKey(a) < PartitioningTree::locationKey(b);
}

}  // namespace

void ParseInfo::addTableLocations(const Communication::Protocol::Part& part) {
  const std::int32_t count = part.getArgumentCount();
  for (std::int32_t i = 0; i < count; ++i) {
    const auto offset = static_cast<std::uint32_t>(i) * 4;
    if (offset + 4 > part.getReadableLength()) break;
    const auto id = static_cast<SiteVolumeId>(part.getInt4(offset));
    tableLocations_.push_back({volumeIdOf(id), routing_.siteTypeOfSite(siteIdOf(id))});
  }
  collectLocations();
}

void ParseInfo::addPartitionInformation(const Communication::Protocol::Part& part,
                                        const PartitioningStatement& statement, bool first) {
  if (first) partitioning_.clear();
  partitioning_.addPartingNode(part, statement, connection_.home.traceRuntime());
  collectLocations();
}

void ParseInfo::clearPartitioning() noexcept {
  partitioning_.clear();
  tableLocations_.clear();
  locations_.clear();
}

void ParseInfo::collectLocations() {
  locations_.clear();
  for (const std::uint64_t key : partitioning_.locationKeys()) {
    locations_.push_back(PartitioningTree::locationOfKey(key));
  }
  for (const SiteTypeVolumeId& id : tableLocations_) {
    if (std::find(locations_.begin(), locations_.end(), id) == locations_.end()) {
      locations_.push_back(id);
    }
  }
  std::sort(locations_.begin(), locations_.end(), before);
}

}  // namespace ORVEX
