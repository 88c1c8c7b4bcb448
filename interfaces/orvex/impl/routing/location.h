// One server of a database system (a location), the address that keys
// servers (HostPort), and the record a topology line is read into.
//
// Ownership: a Location lives in a handle block of its allocator
// (zqtc::handle: a 64-bit count and the allocator in front of the object)
// and is shared by every holder of a LocationHandle: a system's topology,
// candidate lists and physical connections. A refresh changes the shared
// object in place. The reachable flag is an atomic byte, since physical
// connections and the candidate ordering write it without a lock; every
// other field changes only under the lock of the SystemInfo that holds
// the location (the location manager's systems lock, or the connection's
// lock for its own copy).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "interfaces/orvex/impl/routing/site_volume_id.h"
#include "zqt/base/handle.h"
#include "zqt/base/iosfwd.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace ORVEX {

class EncodedString;

// An address: equal when ports and host bytes are equal; ordered by port,
// then by the host bytes, then by the host length.
struct HostPort {
  zqtc::string host;
  std::uint16_t port = 0;

  friend bool operator==(const HostPort& a, const HostPort& b) noexcept {
    return a.port == b.port && a.host.size() == b.host.size() &&
           std::memcmp(a.host.data(), b.host.data(), a.host.size()) == 0;
  }
  friend bool operator<(const HostPort& a, const HostPort& b) noexcept;
};

// The host-and-port text of the address (brackets around an IPv6 host,
// ":" and the port for ports 1 to 65535).
zqtc::ostream& operator<<(zqtc::ostream& out, const HostPort& address);

// A text inside the reply that a topology record was read from.
struct TopologyText {
  const char* data = nullptr;
  std::uint32_t length = 0;
};

// One line of a TOPOLOGY INFORMATION part; the texts point into the reply
// and the record lives only while the reply is processed.
struct TopologyUpdateRecord {
  SiteVolumeId siteVolumeId = NO_SITE_VOLUME_ID;
  SiteType siteType = SITE_TYPE_NONE;
  TopologyText host;
  std::int32_t port = 0;
  TopologyText hostText;
  bool master = false;
  bool standby = false;
  double hostNumber = 1.0;
  ServiceType service = SERVICE_INDEX;
  bool own = false;
  TopologyText webSocketPath;
};

// Seven lines: "TOPOLOGY UPDATE RECORD", host, port, site/volume id,
// master, standby, own.
zqtc::ostream& operator<<(zqtc::ostream& out, const TopologyUpdateRecord& record);

class Location {
 public:
  // A server-list entry: reachable, service 3, no site/volume id, host
  // lower-cased.
  Location(const char* host, std::size_t hostLength, std::uint16_t port, zqtc::allocator& a);
  // A topology line (reachable unless it is a standby).
  Location(const TopologyUpdateRecord& record, zqtc::allocator& a);
  Location(const Location&) = delete;
  Location& operator=(const Location&) = delete;

  // Takes a refreshed record of the same server: true when the host bytes,
  // host text, master, host number, port or WebSocket path differ (nothing
  // changes otherwise). The id and site type never change; a changed host
  // (after lower-casing) or port empties networkHost.
  bool update(const TopologyUpdateRecord& record);
  // Ports equal and `address`'s host equal to host or networkHost.
  bool matchesAddress(const HostPort& address) const noexcept;
  // The address the client connects to: networkHost when set, else host,
  // with the port; as ASCII.
  void getAddress(EncodedString& out) const;
  // The same with host.
  void getHostAddress(EncodedString& out) const;

  const zqtc::string& host() const noexcept { return address_.host; }
  std::uint16_t port() const noexcept { return address_.port; }
  const HostPort& address() const noexcept { return address_; }
  const zqtc::string& networkHost() const noexcept { return networkHost_; }
  void setNetworkHost(const zqtc::string& host) { networkHost_ = host; }
  const zqtc::string& webSocketPath() const noexcept { return webSocketPath_; }
  const zqtc::string& hostText() const noexcept { return hostText_; }
  bool isReachable() const noexcept { return reachable_.load(std::memory_order_relaxed); }
  void setReachable(bool reachable) noexcept {
    reachable_.store(reachable, std::memory_order_relaxed);
  }
  bool isMaster() const noexcept { return master_; }
  bool isStandby() const noexcept { return standby_; }
  double hostNumber() const noexcept { return hostNumber_; }
  ServiceType service() const noexcept { return service_; }
  SiteVolumeId siteVolumeId() const noexcept { return siteVolumeId_; }
  SiteType siteType() const noexcept { return siteType_; }

 private:
  zqtc::string hostText_;
  std::atomic<bool> reachable_{true};
  bool master_ = false;
  bool standby_ = false;
  double hostNumber_ = 1.0;
  ServiceType service_ = SERVICE_INDEX;
  SiteVolumeId siteVolumeId_ = NO_SITE_VOLUME_ID;
  SiteType siteType_ = SITE_TYPE_NONE;
  HostPort address_;  // host lower-cased
  zqtc::string networkHost_;
  zqtc::string webSocketPath_;
};

using LocationHandle = zqtc::handle<Location>;
using LocationList = zqtc::vector<LocationHandle>;

// A new location in a handle block of `a`.
template <class... Args>
LocationHandle makeLocation(zqtc::allocator& a, Args&&... args) {
  LocationHandle handle;
  handle.create(a, std::forward<Args>(args)..., a);
  return handle;
}

// "ws://" address and path for WebSocket locations, else the address;
// then " [networkHost]" when it is set.
zqtc::ostream& operator<<(zqtc::ostream& out, const Location& location);
// The locations separated by ", "; "NULL" for an empty handle.
zqtc::ostream& operator<<(zqtc::ostream& out, const LocationList& list);

}  // namespace ORVEX
