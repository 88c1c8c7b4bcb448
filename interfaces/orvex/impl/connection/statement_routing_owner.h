// ORVEX::StatementRoutingOwner: what the choice of the physical connection
// for a statement (statement_routing.h) needs of its logical connection.
//
// The logical connection implements it: the settings are its fields, the
// lookups and opens are its physical connection set's and its topology's,
// the joins are its transaction's. Tests supply a double
// (testing/statement_routing_owner_double.h).
//
// Rules the implementations keep:
// * Every operation is called on the thread of the statement's call, under
//   the connection's API mutex; none takes a lock of its own.
// * Connection ids are 32-bit signed, 0 means none. An operation that
//   gives an id gives 0 when it found or opened nothing; where it takes an
//   error object it records its reason there.
// * Only openConnection, joinToCurrentTransaction, xaStart and the
//   topology operations may raise (what the transaction record raises, out
//   of memory); the choice lets it reach its caller.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/trace/connection_trace.h"
#include "interfaces/orvex/impl/routing/site_volume_id.h"

namespace zqtc {
class mt19937;
}

namespace ORVEX {

class ConnectionItem;
class Error;
class Transaction;

// PARTITIONSELECTSTRATEGY as the connect property check stores it.
inline constexpr std::int32_t PARTITION_SELECT_FIRST_FIT = 1;
inline constexpr std::int32_t PARTITION_SELECT_ROUND_ROBIN = 2;
inline constexpr std::int32_t PARTITION_SELECT_ONE = 3;

class StatementRoutingOwner {
 public:
  virtual ~StatementRoutingOwner() = default;

  // ---- Settings of the logical connection ----

  // DISTRIBUTION_OFF, _CONNECTION, _STATEMENT or _ALL (connection_fields.h).
  virtual std::int32_t distributionMode() const noexcept = 0;
  // 0: the system has no active/active read-enabled secondary site.
  virtual std::int32_t systemReplicationProtocolVersion() const noexcept = 0;
  // PARTITION_SELECT_...; any other value is taken as first fit.
  virtual std::int32_t partitionSelectStrategy() const noexcept = 0;
  // 1 read committed, 2 repeatable read, 3 serializable (0 is allowed).
  virtual std::int32_t isolationLevel() const noexcept = 0;
  // The anchor's site type and connection id, as the physical connection
  // set keeps them.
  virtual SiteType anchorSiteType() const noexcept = 0;
  virtual std::int32_t anchorConnectionId() const noexcept = 0;
  // The connection's transaction record.
  virtual Transaction& transaction() noexcept = 0;
  // The connection's own generator, seeded when it was constructed; only
  // the strategies draw from it.
  virtual zqtc::mt19937& randomGenerator() noexcept = 0;
  // The connection's own error object (the XA start of a multi-location
  // statement reports there) and the item its runtime errors name.
  virtual Error& error() noexcept = 0;
  virtual const ConnectionItem& item() const noexcept = 0;
  // The connection's category trace (DISTRIBUTION lines).
  virtual ConnectionTrace trace() const noexcept = 0;

  // ---- Physical connections ----

  // PhysicalConnectionSet::findOpenConnection: the open physical
  // connection for `location`, 0 when none.
  virtual std::int32_t findOpenConnection(SiteTypeVolumeId location) noexcept = 0;
  // Connection::openConnection: opens and logs on a further physical
  // connection for `location` (forceRouted: for forced routing); 0 with the
  // reason in `error`.
  virtual std::int32_t openConnection(SiteTypeVolumeId location, Error& error,
                                      bool forceRouted) = 0;
  // The site id (high 8 bits) and the volume id (low 24 bits) of the
  // location of physical connection `id`; 255 and 0xFFFFFF when unknown.
  virtual std::uint8_t siteIdOfConnection(std::int32_t id) const noexcept = 0;
  virtual std::uint32_t volumeIdOfConnection(std::int32_t id) const noexcept = 0;

  // ---- The topology component ----

  // The transaction's primary connection, chosen first when none is set
  // outside a transaction.
  virtual std::int32_t getPrimaryConnection() = 0;
  // Makes `id` the primary connection; true when the primary changed.
  virtual bool updatePrimaryConnection(std::int32_t id) = 0;
  // The open physical connection for `location`, opened when none is; 0
  // when nothing could be opened (its reason is discarded).
  virtual std::int32_t getOrOpenConnection(SiteTypeVolumeId location) = 0;
  // The same volume on the primary site, joined to the transaction as a
  // read command, with distribution STATEMENT or ALL; else, and when that
  // gives nothing, the primary connection.
  virtual std::int32_t getConnectionForVolume(std::uint32_t volumeId) = 0;
  // The connection's copy of the topology's site map (site id to site
  // type), refreshed from its system information first: true with `type`
  // set when `siteId` is in it.
  virtual bool refreshedSiteType(std::uint8_t siteId, SiteType& type) = 0;

  // ---- The transaction ----

  // Connection::joinToCurrentTransaction (transaction_joins.h): the id to
  // use, 0 with the reason in `error`.
  virtual std::int32_t joinToCurrentTransaction(std::int32_t id, bool isForWriteCommand,
                                                Error& error) = 0;
  // Connection::xaStart: opens the distributed transaction on the primary
  // connection; false with the reason in `error`.
  virtual bool xaStart(Error& error) = 0;
  // Lets a pending result-set prefetch take in its outstanding reply.
  virtual void cachePendingPrefetch() = 0;

 protected:
  StatementRoutingOwner() = default;
  StatementRoutingOwner(const StatementRoutingOwner&) = default;
  StatementRoutingOwner& operator=(const StatementRoutingOwner&) = default;
};

}  // namespace ORVEX
