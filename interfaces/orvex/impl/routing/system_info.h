// SystemInfo: the client's picture of one database system, its servers
// (locations) in the order they were learned, refreshed from every
// accepted topology (topology_update.h).
//
// Every logical connection owns one of its own; the location manager owns
// one per known system, shared by the connections of an environment.
// SystemInfo has no lock: the location manager calls it under its systems
// lock, a connection calls its own copy under the connection's lock. The
// owner's unreachable list (location_manager.h) is the only shared state it
// reaches, through the owner's unreachable lock.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/routing/location.h"
#include "interfaces/orvex/impl/routing/site_volume_id.h"
#include "interfaces/orvex/impl/text/encoded_string.h"
#include "zqt/base/allocator.h"
#include "zqt/base/iosfwd.h"
#include "zqt/base/map.h"

namespace ORVEX {

class LocationManager;
class TopologyUpdate;
class TraceRuntime;

class SystemInfo {
 public:
  // An empty system; `owner` (may be null: no unreachable list) outlives it.
  SystemInfo(LocationManager* owner, zqtc::allocator& a, TraceRuntime* runtime = nullptr) noexcept;
  SystemInfo(const SystemInfo&) = delete;
  SystemInfo& operator=(const SystemInfo&) = delete;
  ~SystemInfo();

  // Releases every location and empties the site map; DBSID, multi-site
  // flag and rotation counter stay.
  void clear() noexcept;
  void setDBSID(const EncodedString& dbsid);
  const EncodedString& dbsid() const noexcept { return dbsid_; }

  // Takes an accepted topology: refreshes or adds one location per record
  // (key: the whole site/volume id and the site type), sets the network
  // host of the own location when the session was opened to a server-list
  // address (`current` has no valid id), and removes servers with a valid
  // id that left the topology. True when the system changed.
  bool addOrUpdateTopology(const TopologyUpdate& update, const LocationHandle& current);

  // The first master of `service` (while multi-site: on site type 0 or 1)
  // as {its whole site/volume id, its site type}; {0xFFFFFFFF, 0} when
  // none.
  SiteTypeVolumeId getMasterOfService(ServiceType service) const noexcept;
  // The master of service 3, else of service 1.
  SiteTypeVolumeId getMasterSiteVolumeId() const noexcept;
  // The first location of the volume id (low 24 bits compared) and site
  // type; empty when none.
  LocationHandle findLocation(SiteTypeVolumeId id) const noexcept;
  // The first location of the whole site/volume id; empty when none.
  LocationHandle findLocationBySiteVolumeId(SiteVolumeId id) const noexcept;
  // The site type of the first location whose host or network host equals
  // `host` without regard to ASCII case; 0 when none.
  SiteType getSiteTypeFromHost(const zqtc::string& host) const noexcept;
  // The lowest site id of the site map with that site type; 255 when none.
  std::uint8_t getSiteIdOfSiteType(SiteType type) const noexcept;

  // Reorders and completes the candidates against this system: unreachable
  // ones last, the master first when asked, missing servers added by the
  // rules of the connection's distribution, then rotated by the
  // round-robin counter with connection distribution (not with
  // masterFirst).
  void getLocations(LocationList& candidates, DistributionMode mode, SiteType siteType,
                    bool masterFirst);

  // The topology table ("TOPOLOGY OF SYSTEM ", the column heads, one line
  // per location, the owner's unreachable list).
  void printTopology(zqtc::ostream& out) const;
  // "Connection Topology:" and the table into the DISTRIBUTION trace when
  // it is on and the system has locations; else the line "Connection
  // Topology Not Found".
  void traceTopology() const;

  const LocationList& locations() const noexcept { return locations_; }
  bool isMultiSite() const noexcept { return multiSite_; }
  void setMultiSite(bool multiSite) noexcept { multiSite_ = multiSite; }
  std::uint32_t systemIndex() const noexcept { return systemIndex_; }
  void setSystemIndex(std::uint32_t index) noexcept { systemIndex_ = index; }

 private:
  bool updateTopology(const TopologyUpdateRecord& record);
  bool isUnreachable(const HostPort& address) const;

  zqtc::allocator* allocator_;
  TraceRuntime* runtime_;
  LocationList locations_;
  std::uint32_t roundRobinIndex_ = 0;
  LocationManager* owner_;
  std::uint32_t systemIndex_ = 0;
  bool multiSite_ = false;
  zqtc::map<std::uint8_t, SiteType> siteMap_;
  EncodedString dbsid_;
};

}  // namespace ORVEX
