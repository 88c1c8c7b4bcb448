// A ConnectionTopologyOwner for tests: the connection's objects
// (ConnectionTestObjects: properties, fields, error list, a trace runtime
// writing into a string), a transaction record, and a physical connection
// set of plain entries: id -> site type and hint-routed flag, and an exact
// (volume id, site type) -> id site map. The set operations and the
// connection's operations are listed as words ("closeAllHintRouted",
// "sessionContext", "remove 9", "open 7/1", "join 4", "prefetch").
// openConnection adds a connection of site type `openedSiteType` under the
// next id, or fails (0) while `openSucceeds` is false.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/orvex/impl/connection/connection_topology_owner.h"
#include "interfaces/orvex/impl/logon_settings/testing/connection_test_objects.h"
#include "interfaces/orvex/impl/transactions/testing/transaction_owner_double.h"
#include "interfaces/orvex/impl/transactions/transaction_state.h"

namespace ORVEX::testing {

class ConnectionTopologyOwnerDouble : public ConnectionTopologyOwner {
 public:
  struct Session {
    SiteType siteType = SITE_TYPE_NONE;
    bool hintRouted = false;
  };

  ConnectionTopologyOwnerDouble() { transactionOwner.transaction = &record; }

  Transaction& transaction() noexcept override { return record; }
  ConnectProperties& connectProperties() noexcept override { return objects.properties; }
  ConnectionFields& fields() noexcept override { return objects.fields; }
  Error& error() noexcept override { return objects.error; }
  const ConnectionItem& item() const noexcept override { return objects.item; }
  TraceRuntime* traceRuntime() noexcept override { return &objects.runtime; }

  void closeAllHintRouted() noexcept override {
    calls.push_back("closeAllHintRouted");
    for (auto it = sessions.begin(); it != sessions.end();) {
      it = it->second.hintRouted ? sessions.erase(it) : std::next(it);
    }
  }
  std::int32_t getFirstUsableConnectionId() const noexcept override {
    for (const auto& [id, session] : sessions) {
      if (!session.hintRouted) return id;
    }
    return 0;
  }
  void setSessionContextNeededOnAll() noexcept override { calls.push_back("sessionContext"); }
  std::int32_t findConnectionIdForSite(SiteTypeVolumeId id, bool) const noexcept override {
    const auto it = sites.find({id.volumeId, id.siteType});
    return it != sites.end() && sessions.count(it->second) != 0 ? it->second : 0;
  }
  void removeConnection(std::int32_t id) noexcept override {
    calls.push_back("remove " + std::to_string(id));
    sessions.erase(id);
  }
  SiteType getSiteTypeOfConnection(std::int32_t id) const noexcept override {
    const auto it = sessions.find(id);
    return it != sessions.end() ? it->second.siteType : SITE_TYPE_NONE;
  }
  std::int32_t getLastAssignedConnectionId() const noexcept override { return lastAssignedId; }

  std::int32_t openConnection(SiteTypeVolumeId id, Error&, bool) override {
    calls.push_back("open " + std::to_string(id.volumeId) + "/" + std::to_string(id.siteType));
    if (!openSucceeds) return 0;
    const std::int32_t opened = ++lastAssignedId;
    sessions[opened] = {openedSiteType, false};
    sites[{id.volumeId, openedSiteType}] = opened;
    return opened;
  }
  std::int32_t joinToCurrentTransaction(std::int32_t id, bool, Error&) override {
    calls.push_back("join " + std::to_string(id));
    return id;
  }
  void cachePendingPrefetch() override { calls.push_back("prefetch"); }

  // Adds a connection under the next id, serving (volume id, site type).
  std::int32_t addSession(std::uint32_t volumeId, SiteType siteType, bool hintRouted = false) {
    const std::int32_t id = ++lastAssignedId;
    sessions[id] = {siteType, hintRouted};
    sites[{volumeId, siteType}] = id;
    return id;
  }
  // How often `call` was made.
  std::size_t count(const std::string& call) const {
    std::size_t n = 0;
    for (const std::string& c : calls) n += c == call;
    return n;
  }

  ConnectionTestObjects objects;
  TransactionOwnerDouble transactionOwner;
  Transaction record{zqtc::allocator::get_default(), transactionOwner};
  std::map<std::int32_t, Session> sessions;
  std::map<std::pair<std::uint32_t, SiteType>, std::int32_t> sites;
  std::int32_t lastAssignedId = 0;
  bool openSucceeds = true;
  SiteType openedSiteType = SITE_TYPE_PRIMARY;
  std::vector<std::string> calls;
};

}  // namespace ORVEX::testing
