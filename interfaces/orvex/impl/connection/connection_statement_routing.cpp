// The choice of the physical connection for a statement on the logical
// connection: StatementRoutingSide lends the connection's settings, its
// physical connection set, its topology and its transaction to the choice
// of statement_routing.h, one side per call; the primary connection a
// statement runs on without locations comes from the topology.
#include "interfaces/orvex/impl/connection/connection.h"

namespace ORVEX::Session {

// The parts of the connection the choice reads and changes.
struct RoutingParts {
  const ConnectionFields& fields;
  const ConnectionSettings& settings;
  PhysicalConnectionSet& set;
  ConnectionTopology& topology;
  Transaction& transaction;
  zqtc::mt19937& random;
};

// Holds nothing of its own: the connection lends it its parts.
class StatementRoutingSide final : public StatementRoutingOwner {
 public:
  StatementRoutingSide(Connection& c, const RoutingParts& parts) noexcept : c_(c), p_(parts) {}

  std::int32_t distributionMode() const noexcept override { return p_.fields.distributionMode; }
  std::int32_t systemReplicationProtocolVersion() const noexcept override {
    return p_.fields.systemReplicationProtocolVersion;
  }
  std::int32_t partitionSelectStrategy() const noexcept override {
    return p_.fields.partitionSelectStrategy;
  }
  std::int32_t isolationLevel() const noexcept override { return p_.settings.isolationLevel; }
  SiteType anchorSiteType() const noexcept override { return p_.set.getAnchorSiteType(); }
  std::int32_t anchorConnectionId() const noexcept override {
    return p_.set.getAnchorConnectionId();
  }
  Transaction& transaction() noexcept override { return p_.transaction; }
  zqtc::mt19937& randomGenerator() noexcept override { return p_.random; }
  Error& error() noexcept override { return c_.itemErrors(); }
  const ConnectionItem& item() const noexcept override { return c_.asItem(); }
  ConnectionTrace trace() const noexcept override { return c_.connectionTrace(); }

  // Site types 0 and PRIMARY stand for each other while the topology names
  // several sites, as for the topology's own lookups.
  std::int32_t findOpenConnection(SiteTypeVolumeId location) noexcept override {
    return p_.set.findConnectionIdForSite(location, p_.topology.isMultiSite());
  }
  std::int32_t openConnection(SiteTypeVolumeId location, Error& error, bool forceRouted) override {
    return c_.openConnection(location, error, forceRouted);
  }
  std::uint8_t siteIdOfConnection(std::int32_t id) const noexcept override {
    return p_.set.getSiteIdOfConnection(id);
  }
  std::uint32_t volumeIdOfConnection(std::int32_t id) const noexcept override {
    return p_.set.getVolumeIdOfConnection(id);
  }

  std::int32_t getPrimaryConnection() override { return p_.topology.getPrimaryConnection(); }
  bool updatePrimaryConnection(std::int32_t id) override {
    return p_.topology.updatePrimaryConnection(id);
  }
  std::int32_t getOrOpenConnection(SiteTypeVolumeId location) override {
    return p_.topology.getOrOpenConnection(location);
  }
  std::int32_t getConnectionForVolume(std::uint32_t volumeId) override {
    return p_.topology.getConnectionForVolume(volumeId);
  }
  // The topology keeps its site map in step with its system information:
  // both are rebuilt from the records of every accepted topology.
  bool refreshedSiteType(std::uint8_t siteId, SiteType& type) override {
    const auto& sites = p_.topology.siteTypeMap();
    const auto found = sites.find(siteId);
    if (found == sites.end()) return false;
    type = found->second;
    return true;
  }

  std::int32_t joinToCurrentTransaction(std::int32_t id, bool isForWriteCommand,
                                        Error& error) override {
    return c_.joinToCurrentTransaction(id, isForWriteCommand, error);
  }
  // The implicit XA START of a statement that needs a distributed
  // transaction; its errors go to the list the choice passes here.
  bool xaStart(Error& error) override { return c_.xaStart(error) == ORVEX_OK; }
  void cachePendingPrefetch() override { c_.cachePendingPrefetch(); }

 private:
  Connection& c_;
  RoutingParts p_;
};

std::int32_t Connection::selectPhysicalConnection(StatementLocations locations,
                                                  std::uint32_t& locationIndex,
                                                  bool isUpdateCommand, Error& error) {
  StatementRoutingSide side(*this, {fields_, settings_, set_, topology_, transaction_, random_});
  return ORVEX::selectPhysicalConnection(side, locations, locationIndex, isUpdateCommand, error);
}

std::int32_t Connection::selectPhysicalConnection(SiteTypeVolumeId location, bool isUpdateCommand,
                                                  Error& error) {
  StatementRoutingSide side(*this, {fields_, settings_, set_, topology_, transaction_, random_});
  return ORVEX::selectPhysicalConnection(side, location, isUpdateCommand, error);
}

bool Connection::getAllPhysicalConnections(ConnectionIdSet& ids, StatementLocations locations,
                                           bool isUpdateCommand, Error& error) {
  StatementRoutingSide side(*this, {fields_, settings_, set_, topology_, transaction_, random_});
  return ORVEX::getAllPhysicalConnections(side, ids, locations, isUpdateCommand, error);
}

SiteType Connection::siteTypeOfSite(std::uint8_t siteId) const noexcept {
  const auto& sites = topology_.siteTypeMap();
  const auto found = sites.find(siteId);
  return found == sites.end() ? SITE_TYPE_NONE : found->second;
}

std::int32_t Connection::getOrUpdatePrimaryConnection(std::int32_t failedId, Error& error) {
  StatementRoutingSide side(*this, {fields_, settings_, set_, topology_, transaction_, random_});
  return ORVEX::getOrUpdatePrimaryConnection(side, failedId, error);
}

std::int32_t Connection::selectPhysicalConnectionForceRouted(Error& error, std::uint8_t siteId) {
  StatementRoutingSide side(*this, {fields_, settings_, set_, topology_, transaction_, random_});
  return ORVEX::selectPhysicalConnectionForceRouted(side, error, siteId);
}

std::int32_t Connection::primaryConnectionForStatement() {
  return topology_.getPrimaryConnection();
}

}  // namespace ORVEX::Session
