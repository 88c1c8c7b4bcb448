// ORVEX::ConnectionTopology: a logical connection's view of the server's
// topology and its choice of the physical connection that serves a
// request.
//
// It keeps the connection's own SystemInfo (with the environment's location
// manager as owner), the map of site ids to site types and the multi-site
// flag of the last accepted topology, the site id of the SECONDARY site
// (255 when none), the index server count, the connection's system id in
// the location manager (0 until registered) and the hint-routing back-off
// (absent until the first failure).
//
// Topology updates: every CONNECT reply and every reply with a TOPOLOGY
// INFORMATION part (kind 15) is read through TopologyUpdate. A refused
// topology disables distribution for good (ignoreTopology set,
// distributionMode OFF, IGNORETOPOLOGY=1 and DISTRIBUTION=OFF in the
// connect properties); with SITETYPE PRIMARY or SECONDARY that fails the
// update with runtime error 209. A change of the own site id or of the
// SECONDARY site id closes every hint-routed physical connection.
//
// Everything else comes through ConnectionTopologyOwner. No lock: used
// under the logical connection's locks. The location manager has its own.
#pragma once

#include <cstdint>
#include <optional>

#include "interfaces/orvex/impl/routing/hint_routing_backoff.h"
#include "interfaces/orvex/impl/routing/location.h"
#include "interfaces/orvex/impl/routing/site_volume_id.h"
#include "interfaces/orvex/impl/routing/system_info.h"
#include "zqt/base/allocator.h"
#include "zqt/base/map.h"

namespace Communication::Protocol {
class Part;
}

namespace ORVEX {

class ConnectionTopologyOwner;
class EncodedString;
class LocationManager;
class ReplySegment;
class TopologyUpdate;

// The part kind of TOPOLOGY INFORMATION.
inline constexpr std::uint8_t TOPOLOGY_INFORMATION_PART_KIND = 15;

class ConnectionTopology {
 public:
  // `owner` and `locationManager` (may be null: no process-wide
  // registration) outlive the topology; maps live on `a`. `clock` is the
  // back-off's clock (null: the wall clock).
  ConnectionTopology(ConnectionTopologyOwner& owner, LocationManager* locationManager,
                     zqtc::allocator& a, HintRoutingBackoff::Clock clock = nullptr) noexcept;
  ConnectionTopology(const ConnectionTopology&) = delete;
  ConnectionTopology& operator=(const ConnectionTopology&) = delete;

  // ---- Topology ----

  // The topology of a reply received on the physical connection whose
  // location is `sessionLocation` (replaced by the topology's location of
  // the own server). 0 when applied or ignored; non-zero when the update
  // fails (the caller fails the connect). Ignored while ignoreTopology is
  // set (`indexServerCount` then untouched); otherwise `indexServerCount`
  // is set to 0 and, for an accepted topology, to its count. A null
  // segment, one without part 15 or a part of 0 lines change nothing.
  std::int32_t updateTopology(const ReplySegment* segment, LocationHandle& sessionLocation,
                              std::int32_t& indexServerCount, const EncodedString& dbsid);
  // The same for the part itself (a view without part reads as none).
  std::int32_t updateTopology(const Communication::Protocol::Part& part,
                              LocationHandle& sessionLocation, std::int32_t& indexServerCount,
                              const EncodedString& dbsid);
  // Whether updateTopology of `segment` would do anything: a topology part
  // with lines, or ignoreTopology set (its trace line). Most replies carry
  // none, and their callers need not take the lock an update takes.
  bool wouldUpdate(const ReplySegment& segment) const;
  // Turns distribution off. With a reason and SITETYPE PRIMARY or
  // SECONDARY: runtime error 209 with the reason, and 1; else 0.
  std::int32_t disableDistribution(const char* reason);

  // ---- Choice of physical connection ----

  // The primary id, chosen as the first usable connection when there is
  // no transaction and none is set; 0 when none.
  std::int32_t getPrimaryConnection();
  // Makes `id` the primary (after any outstanding prefetch reply was
  // cached); true when the primary changed, then every session gets the
  // new session context with its next request.
  bool updatePrimaryConnection(std::int32_t id);
  // The connection for the volume and site type, opened when none serves
  // it; 0 when none could be had. While the secondary site backs off, a
  // SECONDARY request under a PRIMARY (or no) anchor falls back to the
  // volume's PRIMARY connection.
  std::int32_t getOrOpenConnection(SiteTypeVolumeId id);
  // The connection to the master; 0 while the topology is unknown.
  std::int32_t getMasterConnection();
  // The volume's PRIMARY-site connection joined to the current transaction
  // with STATEMENT or ALL distribution; otherwise, or when it cannot be
  // had, the primary connection.
  std::int32_t getConnectionForVolume(std::uint32_t volumeId);
  // Records a failed hint-routed attempt (the back-off is made on first
  // use from HINTROUTINGBACKOFFMIN and HINTROUTINGBACKOFFMAX).
  void backOffHintRouting() noexcept;

  // ---- Reset ----

  // The topology part of the connection's session-state reset: the system
  // information cleared, index server count and location manager system
  // id 0.
  void resetSessionState() noexcept;

  // ---- State ----

  const SystemInfo& systemInfo() const noexcept { return systemInfo_; }
  SystemInfo& systemInfo() noexcept { return systemInfo_; }
  const zqtc::map<std::uint8_t, SiteType>& siteTypeMap() const noexcept { return siteTypes_; }
  bool isMultiSite() const noexcept { return multiSite_; }
  std::uint8_t secondarySiteId() const noexcept { return secondarySiteId_; }
  std::int32_t indexServerCount() const noexcept { return indexServerCount_; }
  std::uint32_t locationManagerSystemId() const noexcept { return locationManagerSystemId_; }
  // Null until the first failure.
  const HintRoutingBackoff* hintRoutingBackoff() const noexcept {
    return backoff_ ? &*backoff_ : nullptr;
  }
  HintRoutingBackoff* hintRoutingBackoff() noexcept { return backoff_ ? &*backoff_ : nullptr; }

 private:
  std::int32_t doUpdateTopology(const Communication::Protocol::Part& part,
                                LocationHandle& sessionLocation, std::int32_t& indexServerCount,
                                const EncodedString& dbsid);
  // Takes an accepted topology into the location manager, the system
  // information and the connection.
  void applyTopology(const TopologyUpdate& update, LocationHandle& sessionLocation,
                     const EncodedString& dbsid);
  bool isPrimaryAnchor() const noexcept;

  ConnectionTopologyOwner* owner_;
  LocationManager* locationManager_;
  zqtc::allocator* allocator_;
  HintRoutingBackoff::Clock clock_;
  SystemInfo systemInfo_;
  zqtc::map<std::uint8_t, SiteType> siteTypes_;
  bool multiSite_ = false;
  std::uint8_t secondarySiteId_ = NO_SITE_ID;
  std::int32_t indexServerCount_ = 0;
  std::uint32_t locationManagerSystemId_ = 0;
  std::optional<HintRoutingBackoff> backoff_;
};

}  // namespace ORVEX
