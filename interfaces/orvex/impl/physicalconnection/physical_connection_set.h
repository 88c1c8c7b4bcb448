// ORVEX::PhysicalConnectionSet: the physical connections of one logical
// connection, keyed by their client connection id, with the anchor (the
// session of the logon, which the session context of further sessions
// names) and the site map that says which connection serves a pair of
// volume id and site type.
//
// Roles of the connections it holds:
// * anchor: added with addAnchorConnection; forgotten only by closeAll.
// * secondary: added with addConnection and found again through the site
//   map (findConnectionIdForSite).
// * hint-routed: built with the hint-routed flag; never the first usable
//   one, closed together by closeAllHintRouted.
// * superseded: its (volume id, site type) was taken over by a newer
//   connection; still found by its id, never the first usable one.
// The primary connection id is not kept here but by the logical
// connection, which takes getFirstUsableConnectionId as its lazy choice.
//
// Ownership and rules this class keeps:
// * The set holds one strong reference (SharedReference, which converts to
//   PhysicalConnectionHandle) per connection, on the logical connection's
//   allocator. Dropping an entry releases that reference only after the
//   entry has left the map; the connection's destructor (which closes it
//   with its statistics trace) runs when that was the last reference, and
//   otherwise the connection stays open for its other holders (cancel,
//   abort, the idle ping).
// * The site map holds at most one entry per (volume id, site type). Its
//   entries may name ids that were removed since; every lookup skips them.
// * No lock of its own: the thread that runs the logical connection's
//   current call uses it under that connection's locks. Only the counts of
//   the references are atomic.
// * Nothing reports an error: unknown ids give an empty reference, 0, 255
//   or 0xFFFFFF. A map insert without memory raises zqtc::bad_alloc and
//   leaves that map as it was. An empty reference is never added.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/physicalconnection/physical_connection.h"
#include "interfaces/orvex/impl/protocol/shared_reference.h"
#include "interfaces/orvex/impl/routing/site_volume_id.h"
#include "zqt/base/allocator.h"
#include "zqt/base/map.h"

namespace ORVEX {

class TraceRuntime;

class PhysicalConnectionSet {
 public:
  using Reference = SharedReference<PhysicalConnection>;

  // Empty, no anchor. `runtime` (its trace writer) and `allocator` outlive
  // the set.
  PhysicalConnectionSet(TraceRuntime& runtime, zqtc::allocator& allocator) noexcept;
  // closeAll.
  ~PhysicalConnectionSet();
  PhysicalConnectionSet(const PhysicalConnectionSet&) = delete;
  PhysicalConnectionSet& operator=(const PhysicalConnectionSet&) = delete;

  // Adds `connection` under its client connection id, replacing (and
  // releasing) what that id held. The connection then serves its
  // location's (volume id, site type): one that served it before and is
  // still in the set is marked superseded, unless it is `connection`
  // itself. Distribution trace at INFO.
  void addConnection(const Reference& connection);
  // Makes `connection` the anchor (an anchor already set is replaced, with
  // an internal-error trace line), then addConnection.
  void addAnchorConnection(const Reference& connection);
  // A new strong reference, empty when `clientConnectionId` is unknown.
  Reference findConnection(std::int32_t clientConnectionId) const noexcept;
  // The id serving `site`, 0 when none. An exact entry decides alone (0
  // when its connection was removed). Without one: with `multiSite` (the
  // topology named two site ids or more) site types 0 and 1 stand in for
  // each other and other types find nothing; without `multiSite` the first
  // entry of the volume on any site type that is still in the set.
  std::int32_t findConnectionIdForSite(const SiteTypeVolumeId& site, bool multiSite) const noexcept;
  // Drops the entry of `clientConnectionId` (nothing when unknown); the
  // site map keeps its entries.
  void removeConnection(std::int32_t clientConnectionId) noexcept;
  // Forgets the anchor and drops every entry, with the trace line.
  void closeAll() noexcept;
  // Drops the hint-routed connections (a trace line each) and, unless the
  // anchor is on a SECONDARY site, the SECONDARY entries of the site map.
  void closeAllHintRouted() noexcept;

  bool isAnyConnected() const noexcept;
  bool isAnyCompressed() const noexcept;
  // The request builder then sends the session context, or the client
  // information, with the next request on every connection.
  void setSessionContextNeededOnAll() noexcept;
  void setClientInfoNeededOnAll() noexcept;
  // The lowest id whose connection is neither superseded nor hint-routed;
  // 0 when none.
  std::int32_t getFirstUsableConnectionId() const noexcept;
  // The site id (255) and the volume id (0xFFFFFF) of the location of a
  // connection (the values in brackets when the id is unknown).
  std::uint8_t getSiteIdOfConnection(std::int32_t clientConnectionId) const noexcept;
  std::uint32_t getVolumeIdOfConnection(std::int32_t clientConnectionId) const noexcept;

  std::int32_t getAnchorConnectionId() const noexcept { return anchorId_; }
  SiteVolumeId getAnchorSiteVolumeId() const noexcept { return anchorSiteVolumeId_; }
  SiteType getAnchorSiteType() const noexcept { return anchorSiteType_; }
  std::size_t size() const noexcept { return connections_.size(); }
  // Adds every client connection id to the set `ids` (insert of an int32).
  // Raises what the insert raises (zqtc::bad_alloc).
  template <class IdSet>
  void collectConnectionIds(IdSet& ids) const {
    for (const auto& entry : connections_) ids.insert(entry.first);
  }

  // The smallest connection id above `after` (0: the first), 0 when none;
  // walks the ids in ascending order.
  std::int32_t nextConnectionId(std::int32_t after) const noexcept;
  // The set trace: " PHYSICAL CONNECTION SET TRACE", the anchor id and its
  // site/volume id, the number of connections, then per connection in
  // ascending id order "  ------" and its trace block.
  void trace(zqtc::ostream& out) const noexcept;
  // The trace block of one physical connection.
  static void traceConnection(zqtc::ostream& out, const PhysicalConnection& connection);

 private:
  // Site-map order: volume id (unsigned), then site type (signed).
  struct SiteOrder {
    bool operator()(const SiteTypeVolumeId& a, const SiteTypeVolumeId& b) const noexcept {
      return a.volumeId != b.volumeId ? a.volumeId < b.volumeId : a.siteType < b.siteType;
    }
  };
  using Connections = zqtc::map<std::int32_t, Reference>;
  using SiteMap = zqtc::map<SiteTypeVolumeId, std::int32_t, SiteOrder>;

  // The connection of `clientConnectionId`, null when unknown.
  PhysicalConnection* connectionOf(std::int32_t clientConnectionId) const noexcept;
  // The id of the entry of `site` when that id is still in the set, else 0.
  std::int32_t liveIdAt(SiteMap::const_iterator site) const noexcept;

  TraceRuntime* runtime_;
  Connections connections_;
  std::int32_t anchorId_ = 0;
  SiteVolumeId anchorSiteVolumeId_ = NO_SITE_VOLUME_ID;
  SiteType anchorSiteType_ = SITE_TYPE_NONE;
  SiteMap siteMap_;
};

}  // namespace ORVEX
