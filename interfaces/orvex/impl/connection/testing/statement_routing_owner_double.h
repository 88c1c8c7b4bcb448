// A StatementRoutingOwner for tests: the settings are plain fields, the
// physical connections two maps (open ones by location, and the ones an
// open would give), the site map a std::map, the transaction a real record
// over TransactionOwnerDouble, and the error object a real one whose item
// traces into FakeErrorTraceRuntime. The calls that reach the neighbours
// are listed as words: "open 2/11 forced", "join 4 write", "xastart",
// "prefetch", "volume 11", "primary 1" (updatePrimaryConnection). A
// failed open records OPEN_FAILURE_CODE in the error object it was given.
//
// The topology operations behave as the topology component's do, reduced
// to these maps: getOrOpenConnection finds or opens, getConnectionForVolume
// takes the volume on site type 1 with distribution STATEMENT or ALL, else
// the primary, and getPrimaryConnection chooses `firstUsableId` outside a
// transaction when no primary is set.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/orvex/impl/logon_settings/connection_fields.h"
#include "interfaces/orvex/impl/connection/statement_routing_owner.h"
#include "interfaces/orvex/impl/logon_settings/testing/connection_test_objects.h"
#include "interfaces/orvex/impl/transactions/testing/transaction_owner_double.h"
#include "interfaces/orvex/impl/transactions/transaction_state.h"
#include "interfaces/orvex/impl/error/error.h"
#include "zqt/base/allocator.h"
#include "zqt/base/mt19937.h"

namespace ORVEX::testing {

class StatementRoutingOwnerDouble : public StatementRoutingOwner {
 public:
  using Key = std::pair<std::uint32_t, SiteType>;  // volume id, site type

  StatementRoutingOwnerDouble() {
    owner.transaction = &record;
    generator.seed(GENERATOR_SEED);
  }

  static constexpr std::uint64_t GENERATOR_SEED = 20261216;
  // The code a failed open records in the error object it was given.
  static constexpr std::int32_t OPEN_FAILURE_CODE = -10709;

  std::int32_t distributionMode() const noexcept override { return distribution; }
  std::int32_t systemReplicationProtocolVersion() const noexcept override { return replication; }
  std::int32_t partitionSelectStrategy() const noexcept override { return strategy; }
  std::int32_t isolationLevel() const noexcept override { return isolation; }
  SiteType anchorSiteType() const noexcept override { return anchorSite; }
  std::int32_t anchorConnectionId() const noexcept override { return anchorId; }
  Transaction& transaction() noexcept override { return record; }
  zqtc::mt19937& randomGenerator() noexcept override { return generator; }
  Error& error() noexcept override { return ownError; }
  const ConnectionItem& item() const noexcept override { return item_; }
  ConnectionTrace trace() const noexcept override { return ConnectionTrace(&runtime, this); }

  std::int32_t findOpenConnection(SiteTypeVolumeId location) noexcept override {
    const auto it = open.find(keyOf(location));
    return it == open.end() ? 0 : it->second;
  }
  std::int32_t openConnection(SiteTypeVolumeId location, Error& e, bool forceRouted) override {
    calls.push_back("open " + words(location) + (forceRouted ? " forced" : ""));
    const auto it = openable.find(keyOf(location));
    if (it == openable.end()) {
      static constexpr char MESSAGE[] = "cannot open";
      e.addError(OPEN_FAILURE_CODE, 1, 0, "", MESSAGE, sizeof MESSAGE - 1, 4);
      return 0;
    }
    open[it->first] = it->second;
    return it->second;
  }
  std::uint8_t siteIdOfConnection(std::int32_t id) const noexcept override {
    const auto it = siteVolumeOf.find(id);
    return it == siteVolumeOf.end() ? NO_SITE_ID : siteIdOf(it->second);
  }
  std::uint32_t volumeIdOfConnection(std::int32_t id) const noexcept override {
    const auto it = siteVolumeOf.find(id);
    return it == siteVolumeOf.end() ? NO_VOLUME_ID : volumeIdOf(it->second);
  }

  std::int32_t getPrimaryConnection() override {
    if (record.getState() == TransactionState::NONE && record.getPrimaryConnectionId() == 0) {
      updatePrimaryConnection(firstUsableId);
    }
    return record.getPrimaryConnectionId();
  }
  bool updatePrimaryConnection(std::int32_t id) override {
    calls.push_back("primary " + std::to_string(id));
    if (id == record.getPrimaryConnectionId()) return false;
    record.setPrimaryConnectionId(id);
    return true;
  }
  std::int32_t getOrOpenConnection(SiteTypeVolumeId location) override {
    const std::int32_t id = findOpenConnection(location);
    return id != 0 ? id : openConnection(location, ownError, false);
  }
  std::int32_t getConnectionForVolume(std::uint32_t volumeId) override {
    calls.push_back("volume " + std::to_string(volumeIdOf(volumeId)));
    if (distribution == DISTRIBUTION_STATEMENT || distribution == DISTRIBUTION_ALL) {
      const std::int32_t id = getOrOpenConnection({volumeIdOf(volumeId), SITE_TYPE_PRIMARY});
      if (id != 0) return joinToCurrentTransaction(id, false, ownError);
    }
    return getPrimaryConnection();
  }
  bool refreshedSiteType(std::uint8_t siteId, SiteType& type) override {
    calls.push_back("refresh");
    const auto it = siteMap.find(siteId);
    if (it == siteMap.end()) return false;
    type = it->second;
    return true;
  }

  std::int32_t joinToCurrentTransaction(std::int32_t id, bool isForWriteCommand, Error&) override {
    calls.push_back("join " + std::to_string(id) + (isForWriteCommand ? " write" : " read"));
    return joinFails.count(id) != 0 ? 0 : id;
  }
  bool xaStart(Error&) override {
    calls.push_back("xastart");
    if (!xaStartSucceeds) return false;
    static constexpr unsigned char XA_ID[] = {0x5A};
    record.setXATransactionId(record.getPrimaryConnectionId(), XA_ID, sizeof XA_ID);
    return true;
  }
  void cachePendingPrefetch() override { calls.push_back("prefetch"); }

  static Key keyOf(SiteTypeVolumeId location) { return {location.volumeId, location.siteType}; }
  static std::string words(SiteTypeVolumeId location) {
    return std::to_string(location.siteType) + "/" + std::to_string(location.volumeId);
  }

  std::int32_t distribution = DISTRIBUTION_STATEMENT;
  std::int32_t replication = 2;
  std::int32_t strategy = 2;
  std::int32_t isolation = 1;
  SiteType anchorSite = SITE_TYPE_PRIMARY;
  std::int32_t anchorId = 1;
  std::int32_t firstUsableId = 1;
  std::map<Key, std::int32_t> open;      // location -> open connection
  std::map<Key, std::int32_t> openable;  // location -> what an open gives
  std::map<std::int32_t, SiteVolumeId> siteVolumeOf;
  std::map<std::uint8_t, SiteType> siteMap;
  std::set<std::int32_t> joinFails;
  bool xaStartSucceeds = true;
  std::vector<std::string> calls;

  mutable FakeErrorTraceRuntime runtime;
  TransactionOwnerDouble owner;
  Transaction record{zqtc::allocator::get_default(), owner};
  zqtc::mt19937 generator;
  Error ownError{zqtc::allocator::get_default()};

 private:
  TracedConnectionItem item_{runtime};
};

}  // namespace ORVEX::testing
