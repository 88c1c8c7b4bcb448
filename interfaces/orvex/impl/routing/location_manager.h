// LocationManager: the environment's one registry of database systems for
// all its connections. It parses server lists into candidate locations,
// keeps one SystemInfo per system a connection learned the topology of
// (index = position + 1; 0 is no system; systems are never removed), maps
// the address a system was first reached at to its index, keeps the
// environment-wide list of unreachable addresses (no time stamps: an
// address leaves only when an open to it succeeds), and orders candidates.
//
// Threads: connections on any thread share the manager. Three spin locks
// (not re-entrant) guard it: systemsLock (systems and every SystemInfo in
// them), addressMapLock and unreachableLock. Order: systemsLock before
// either of the others; addressMapLock and unreachableLock are never held
// together, and neither is held while systemsLock is taken. Every
// operation releases what it took before it returns or raises.
//
// The library orvex_routing (interfaces/orvex/impl/routing/) holds the system topology: locations,
// site and volume ids, TOPOLOGY INFORMATION parts read and checked before use (a host or port that
// does not parse, port forwarding, a missing or invalid own line, duplicate ids, no master: the
// whole topology is refused with a trace line), SystemInfo; the location manager (server lists,
// candidate ordering, the environment-wide unreachable list, three spin locks); the hint-routing
// back-off with an injectable clock (uses orvex_transport for the host-and-port texts).
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "basisclient/synchronization/spin_lock.h"
#include "interfaces/orvex/impl/routing/location.h"
#include "interfaces/orvex/impl/routing/site_volume_id.h"
#include "zqt/base/allocator.h"
#include "zqt/base/iosfwd.h"
#include "zqt/base/map.h"
#include "zqt/base/vector.h"

namespace ORVEX {

class EncodedString;
class SystemInfo;
class TopologyUpdate;
class TraceRuntime;

class LocationManager {
 public:
  // Containers on `a`; trace lines through `runtime` (may be null).
  explicit LocationManager(zqtc::allocator& a, TraceRuntime* runtime = nullptr) noexcept;
  LocationManager(const LocationManager&) = delete;
  LocationManager& operator=(const LocationManager&) = delete;
  ~LocationManager();

  // ---- Server lists ----

  // Appends one location per entry of the server list: entries end at ";"
  // or ","; blanks after a separator are skipped; an entry of one
  // character and empty or all-blank entries are passed over. An entry
  // that is not "host:port" (IPv6 in brackets, port 1 to 65535) stops the
  // parse with false (the locations before it stay). True when at least
  // one location was appended.
  bool parseLocations(LocationList& out, const char* text, std::size_t length);
  // The same for a server list in any encoding (converted to UTF-8).
  bool parseLocations(LocationList& out, const EncodedString& serverList);
  // One entry; false (with a SQL trace line) when it is not a valid
  // "host:port".
  bool addLocationToList(LocationList& out, const char* entry, std::size_t length);

  // ---- Systems ----

  // A new system reached at `location`; its address keys the system unless
  // another system has it already. Returns the new index.
  std::uint32_t addSystem(const LocationHandle& location);
  // The system the first known address of the list leads to; 0 when none.
  std::uint32_t getSystemIndex(const LocationList& list);
  // Sets the multi-site flag of the system; nothing for an invalid index.
  void setMultiSite(std::uint32_t index, bool multiSite);
  // The system's master; {0xFFFFFF, 0} for an invalid index.
  SiteTypeVolumeId getMasterSiteVolumeId(std::uint32_t index);
  // The ordered candidates for a connection to a known system: the server
  // list parsed into `out`, then ordered against the system (site type of
  // the first candidate's host, masterFirst false). False when the list
  // does not parse (and is not empty) or the index is invalid.
  bool getLocationsList(std::uint32_t index, const EncodedString& serverList, LocationList& out,
                        DistributionMode mode);
  // Takes an accepted topology for the system. A non-empty `dbsid` is
  // stored when the system is empty; one that differs from the stored one
  // empties the system instead (true, records not taken). True when the
  // system changed; false for an invalid index.
  bool addOrUpdateTopology(std::uint32_t index, const TopologyUpdate& update,
                           const LocationHandle& current, const EncodedString* dbsid);
  // Empties the system when it has locations.
  void clearTopology(std::uint32_t index);
  // Runs `work` (callable with SystemInfo&) on the system under the systems
  // lock; false for an invalid index.
  template <class Work>
  bool withSystem(std::uint32_t index, Work&& work);

  // ---- Unreachable addresses ----

  // Moves candidates whose address is unreachable to the end (marked
  // unreachable), keeping their order.
  void reorderUnreachableLocations(LocationList& list);
  void addUnreachable(const HostPort& address);
  void removeUnreachable(const HostPort& address);
  bool isUnreachable(const HostPort& address);

  // ---- Trace ----

  // "Unreachable locations: " and each address followed by a blank, when
  // the list is not empty.
  void traceUnreachable(zqtc::ostream& out);
  // The system's topology table (SystemInfo::printTopology).
  void dumpTopology(zqtc::ostream& out, std::uint32_t index);
  // dumpTopology into the DISTRIBUTION trace when it is on.
  void traceTopology(std::uint32_t index);

  zqtc::allocator& allocator() const noexcept { return *allocator_; }

 private:
  // The system of a valid index, else null; under systemsLock.
  SystemInfo* systemAt(std::uint32_t index) const noexcept;

  TraceRuntime* runtime_;
  zqtc::allocator* allocator_;
  zqtc::map<HostPort, std::uint32_t> addressMap_;
  zqtc::vector<SystemInfo*> systems_;  // owned
  zqtc::vector<HostPort> unreachable_;
  Synchronization::SpinLock addressMapLock_;
  Synchronization::SpinLock systemsLock_;
  Synchronization::SpinLock unreachableLock_;
};

template <class Work>
bool LocationManager::withSystem(std::uint32_t index, Work&& work) {
  std::lock_guard<Synchronization::SpinLock> hold(systemsLock_);
  SystemInfo* system = systemAt(index);
  if (system == nullptr) return false;
  work(*system);
  return true;
}

}  // namespace ORVEX
