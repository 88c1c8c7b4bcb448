// The choice of the physical connection that serves a statement: by the
// statement's locations (a partition strategy picks one), by one location,
// or by a site the application forced, always within the rules of the open
// transaction. Everything it needs of the logical connection goes through
// StatementRoutingOwner (statement_routing_owner.h).
//
// Choice by location set (selectPhysicalConnection with a set):
//
// | distribution          | replication | set       | first location | result            |
// |-----------------------|-------------|-----------|----------------|-------------------|
// | any                   | any         | empty     |                | primary           |
// | OFF or CONNECTION     | 0           | any       |                | primary           |
// | STATEMENT or ALL      | any         | not empty |                | strategy          |
// | OFF or CONNECTION     | not 0       | not empty | secondary (*)  | strategy          |
// | OFF or CONNECTION     | not 0       | not empty | other          | primary           |
//
// (*) with the anchor on site type 0 or 1. When that holds but the
// secondary site may not be used (canUseSecondarySite false), every
// strategy takes the same volume on the primary site (force-primary-site).
//
// Strategies (the location index is the caller's, 0xFFFFFFFF when none was
// chosen yet; n is the number of locations):
//
// | strategy    | index 0xFFFFFFFF | index < n          | other index | after     |
// |-------------|------------------|--------------------|-------------|-----------|
// | round robin | random draw      | that position      | 0           | +1 mod n  |
// | select one  | random draw      | that position      | random draw | unchanged |
// | first fit   | (not used)       |                    |             |           |
//
// First fit takes the first location with an open physical connection,
// else the first one that can be opened, else the primary connection.
// Each strategy ends by routing its candidate as one location.
//
// Routing of one location (selectPhysicalConnection with a location):
// primary connection when distribution is OFF or CONNECTION without
// active/active system, or for an invalid location; a secondary location
// that may not be used goes to the same volume on the primary site
// (getConnectionForVolume); otherwise, with distribution STATEMENT or ALL
// or for a secondary location, the physical connection for the location,
// joined to the current transaction (0 when the join fails), falling back
// to the primary connection when none could be had.
//
// Forced routing refuses (runtime error, result 0) in this order: no
// active/active system 173, a write transaction 171, isolation level 2 or
// 3 172, a site that the topology does not name or that cannot be reached
// 162. It joins nothing to the transaction.
//
// Every function runs under the connection's API mutex; the location index
// and the generator are guarded by it alone.
#pragma once

#include <cstdint>
#include <span>

#include "interfaces/orvex/impl/connection/statement_routing_owner.h"
#include "zqt/base/set.h"

namespace ORVEX {

// The location index of a statement that has not chosen one yet.
inline constexpr std::uint32_t NO_LOCATION_INDEX = 0xFFFFFFFF;

using StatementLocations = std::span<const SiteTypeVolumeId>;
using ConnectionIdSet = zqtc::set<std::int32_t>;

// The secondary site may serve a statement: an active/active system,
// isolation level 0 or 1, and no write transaction.
bool canUseSecondarySite(StatementRoutingOwner& connection) noexcept;

// The physical connection for a statement with `locations`; `locationIndex`
// is the statement's and is updated by the strategies. 0 when the join to
// the transaction failed (`error` says why).
std::int32_t selectPhysicalConnection(StatementRoutingOwner& connection,
                                      StatementLocations locations, std::uint32_t& locationIndex,
                                      bool isUpdateCommand, Error& error);
// The physical connection for one location, joined to the transaction
// (`isUpdateCommand` is its write flag). 0 when the join failed.
std::int32_t selectPhysicalConnection(StatementRoutingOwner& connection, SiteTypeVolumeId location,
                                      bool isUpdateCommand, Error& error);

// The strategies; with `forcePrimarySite` each candidate is its volume on
// the primary site. `locations` is not empty.
std::int32_t selectPhysicalConnectionRoundRobin(StatementRoutingOwner& connection,
                                                StatementLocations locations,
                                                std::uint32_t& locationIndex, bool isUpdateCommand,
                                                Error& error, bool forcePrimarySite);
std::int32_t selectPhysicalConnectionSelectOne(StatementRoutingOwner& connection,
                                               StatementLocations locations,
                                               std::uint32_t& locationIndex, bool isUpdateCommand,
                                               Error& error, bool forcePrimarySite);
std::int32_t selectPhysicalConnectionFirstFit(StatementRoutingOwner& connection,
                                              StatementLocations locations,
                                              std::uint32_t& locationIndex, bool isUpdateCommand,
                                              Error& error, bool forcePrimarySite);

// Every physical connection a statement with `locations` runs on, into
// `ids` (emptied first; equal ids collapse). With more than one location
// a distributed transaction is started when none is open (its failure is
// reported in the connection's own error object). False, with `ids`
// empty, when a location could not be routed or the start failed.
bool getAllPhysicalConnections(StatementRoutingOwner& connection, ConnectionIdSet& ids,
                               StatementLocations locations, bool isUpdateCommand, Error& error);

// After a request on `failedId` lost a non-anchor connection: the anchor
// becomes the primary when `failedId` was the primary; the result is the
// primary joined to the transaction as a read command.
std::int32_t getOrUpdatePrimaryConnection(StatementRoutingOwner& connection, std::int32_t failedId,
                                          Error& error);

// The physical connection on site `siteId` (never 255) for the volume of
// the primary connection, opened when needed; 0 with one runtime error in
// `error` when forced routing is refused.
std::int32_t selectPhysicalConnectionForceRouted(StatementRoutingOwner& connection, Error& error,
                                                 std::uint8_t siteId);

}  // namespace ORVEX
