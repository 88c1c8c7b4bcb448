// ORVEX::ConnectionTopologyOwner: what the topology and the choice of
// physical connection (connection_topology.h) need of the logical
// connection that holds them.
//
// The logical connection implements it: the fields are its own, the set
// operations are those of its physical connection set, and the opening and
// joining of further physical connections are its own operations. Tests
// use testing/connection_topology_owner_double.h.
//
// Rules the implementations keep:
// * Every operation is called on the thread of the logical connection's
//   current call, under its locks; none waits for them.
// * Only openConnection, joinToCurrentTransaction and cachePendingPrefetch
//   may raise (what the connection's own operations raise).
// * A client connection id is 32-bit signed; 0 means none.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/routing/site_volume_id.h"

namespace ORVEX {

class ConnectProperties;
class ConnectionItem;
class Error;
class TraceRuntime;
class Transaction;
struct ConnectionFields;

class ConnectionTopologyOwner {
 public:
  virtual ~ConnectionTopologyOwner() = default;

  // ---- Fields of the logical connection ----

  // The transaction record: its state and its primary connection id.
  virtual Transaction& transaction() noexcept = 0;
  // IGNORETOPOLOGY, DISTRIBUTION, SITETYPE, HINTROUTINGBACKOFFMIN/MAX.
  virtual ConnectProperties& connectProperties() noexcept = 0;
  // distributionMode and ignoreTopology (read and written), anchorSiteType
  // and webSocketUrl (read).
  virtual ConnectionFields& fields() noexcept = 0;
  // The connection's error list and the item its runtime errors name.
  virtual Error& error() noexcept = 0;
  virtual const ConnectionItem& item() const noexcept = 0;
  // The runtime whose trace writer receives the DISTRIBUTION and DEBUG
  // lines; null traces nothing.
  virtual TraceRuntime* traceRuntime() noexcept = 0;

  // ---- The physical connection set ----

  virtual void closeAllHintRouted() noexcept = 0;
  // The lowest id that is neither superseded nor hint-routed; 0 when none.
  virtual std::int32_t getFirstUsableConnectionId() const noexcept = 0;
  virtual void setSessionContextNeededOnAll() noexcept = 0;
  // The id serving that volume and site type; 0 when none.
  virtual std::int32_t findConnectionIdForSite(SiteTypeVolumeId id,
                                               bool multiSite) const noexcept = 0;
  // Drops the id from the set; an unknown id does nothing.
  virtual void removeConnection(std::int32_t id) noexcept = 0;
  // The site type of the location of the physical connection `id`; 0 when
  // the id is unknown.
  virtual SiteType getSiteTypeOfConnection(std::int32_t id) const noexcept = 0;
  // The last client connection id the connection assigned; 0 before any.
  virtual std::int32_t getLastAssignedConnectionId() const noexcept = 0;

  // ---- Operations of the logical connection ----

  // Opens, logs on and adds a further physical connection for `id`: its
  // client connection id, or 0 with the reason in `error`.
  virtual std::int32_t openConnection(SiteTypeVolumeId id, Error& error, bool force) = 0;
  // Joins `id` to the current transaction: the id to use, 0 on failure with
  // the reason in `error`.
  virtual std::int32_t joinToCurrentTransaction(std::int32_t id, bool isForWriteCommand,
                                                Error& error) = 0;
  // Lets an outstanding result-set prefetch take in and cache its reply.
  virtual void cachePendingPrefetch() = 0;

 protected:
  ConnectionTopologyOwner() = default;
  ConnectionTopologyOwner(const ConnectionTopologyOwner&) = default;
  ConnectionTopologyOwner& operator=(const ConnectionTopologyOwner&) = default;
};

}  // namespace ORVEX
