// Test double of the choice of a physical connection for a statement
// (connection_routing.h): every choice is recorded ("select 2 locations
// update", "force site 3", "fallback from 4") and answers `routedId`, a
// fallback the script's primary (connection_script.h); the test of every
// physical connection answers what the test scripted.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "interfaces/orvex/impl/connection/connection_routing.h"
#include "interfaces/orvex/impl/connection/testing/connection_script.h"
#include "interfaces/orvex/impl/properties/client_info.h"

namespace ORVEX::Session::testing {

class RecordingConnectionRouting : public ConnectionRouting {
 public:
  explicit RecordingConnectionRouting(ConnectionScript& script)
      : clientInfo(script.allocator), script_(script) {}
  RecordingConnectionRouting(const RecordingConnectionRouting&) = delete;
  RecordingConnectionRouting& operator=(const RecordingConnectionRouting&) = delete;

  std::int32_t selectPhysicalConnection(StatementLocations locations, std::uint32_t&, bool update,
                                        Error&) override {
    return routed("select " + std::to_string(locations.size()) + " locations", update);
  }
  std::int32_t selectPhysicalConnection(SiteTypeVolumeId location, bool update, Error&) override {
    return routed("select volume " + std::to_string(location.volumeId), update);
  }
  bool getAllPhysicalConnections(ConnectionIdSet& ids, StatementLocations locations, bool update,
                                 Error&) override {
    ids.clear();
    ids.insert(routed("all " + std::to_string(locations.size()) + " locations", update));
    return true;
  }
  std::int32_t getOrUpdatePrimaryConnection(std::int32_t failedId, Error&) override {
    script_.record("fallback from " + std::to_string(failedId));
    return script_.primaryId;
  }
  void backOffHintRouting() noexcept override { script_.record("backOffHintRouting"); }
  std::int32_t selectPhysicalConnectionForceRouted(Error&, std::uint8_t siteId) override {
    script_.record("force site " + std::to_string(siteId));
    return routedId;
  }
  ORVEX_Retcode testAllPhysicalConnections(Error& target) noexcept override {
    return script_.answered(target, "testAll");
  }
  bool isRouteDirectExecute() const override { return routeDirectExecute; }
  ClientInfo& clientInformation() noexcept override { return clientInfo; }

  // ---- What the test sets and reads ----

  std::int32_t routedId = 1;
  bool routeDirectExecute = false;
  ClientInfo clientInfo;

 private:
  std::int32_t routed(std::string call, bool update) {
    script_.record(std::move(call) + (update ? " update" : ""));
    return routedId;
  }

  ConnectionScript& script_;
};

}  // namespace ORVEX::Session::testing
