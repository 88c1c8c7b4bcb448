#include "interfaces/orvex/impl/connection/statement_routing.h"

#include "interfaces/orvex/impl/logon_settings/connection_fields.h"
#include "interfaces/orvex/impl/transactions/transaction_state.h"
#include "interfaces/orvex/impl/error/connection_item.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/trace/error_trace_runtime.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "zqt/base/mt19937.h"
#include "zqt/base/ostream.h"

namespace ORVEX {

namespace {

bool hasStatementDistribution(const StatementRoutingOwner& connection) noexcept {
  const std::int32_t mode = connection.distributionMode();
  return mode == DISTRIBUTION_STATEMENT || mode == DISTRIBUTION_ALL;
}

// Distribution OFF or CONNECTION on a system without active/active
// secondary site: nothing is routed.
bool isRoutingOff(const StatementRoutingOwner& connection) noexcept {
  return !hasStatementDistribution(connection) &&
         connection.systemReplicationProtocolVersion() == 0;
}

// The anchor is on the primary site or on none, and `siteType` is the
// secondary site.
bool isSecondaryOfAnchor(const StatementRoutingOwner& connection, SiteType siteType) noexcept {
  const SiteType anchor = connection.anchorSiteType();
  return (anchor == SITE_TYPE_NONE || anchor == SITE_TYPE_PRIMARY) &&
         siteType == SITE_TYPE_SECONDARY;
}

SiteTypeVolumeId candidateOf(SiteTypeVolumeId location, bool forcePrimarySite) noexcept {
  if (!forcePrimarySite) return location;
  return {volumeIdOf(location.volumeId), SITE_TYPE_PRIMARY};
}

// A position in [0, n) from the connection's generator; n is not 0 (an
// empty location set never reaches a strategy).
std::uint32_t drawPosition(StatementRoutingOwner& connection, std::size_t n) noexcept {
  return static_cast<std::uint32_t>(connection.randomGenerator()() % n);
}

void traceArguments(MethodTraceScope& trace, std::uint32_t locationIndex, bool isUpdateCommand) {
  if (zqtc::ostream* out = trace.stream(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG)) {
    *out << "locationIndex=" << locationIndex << "\nisUpdateCommand=" << isUpdateCommand << '\n';
  }
}

TraceRuntime* methodTraceRuntime(const StatementRoutingOwner& connection) noexcept {
  return connection.item().getErrorTraceRuntime();
}

}  // namespace

bool canUseSecondarySite(StatementRoutingOwner& connection) noexcept {
  const std::int32_t isolation = connection.isolationLevel();
  return connection.systemReplicationProtocolVersion() != 0 && (isolation == 0 || isolation == 1) &&
         connection.transaction().getState() != TransactionState::WRITE;
}

std::int32_t selectPhysicalConnection(StatementRoutingOwner& connection,
                                      StatementLocations locations, std::uint32_t& locationIndex,
                                      bool isUpdateCommand, Error& error) {
  MethodTraceScope trace(methodTraceRuntime(connection), "Connection::selectPhysicalConnection");
  traceArguments(trace, locationIndex, isUpdateCommand);
  if (isRoutingOff(connection) || locations.empty()) {
    return trace.returns(connection.getPrimaryConnection());
  }
  const bool secondaryFirst = isSecondaryOfAnchor(connection, locations.front().siteType);
  const bool forcePrimarySite = secondaryFirst && !canUseSecondarySite(connection);
  if (!hasStatementDistribution(connection) && !secondaryFirst) {
    return trace.returns(connection.getPrimaryConnection());
  }
  std::int32_t id = 0;
  switch (connection.partitionSelectStrategy()) {
    case PARTITION_SELECT_ROUND_ROBIN:
      id = selectPhysicalConnectionRoundRobin(connection, locations, locationIndex, isUpdateCommand,
                                              error, forcePrimarySite);
      break;
    case PARTITION_SELECT_ONE:
      id = selectPhysicalConnectionSelectOne(connection, locations, locationIndex, isUpdateCommand,
                                             error, forcePrimarySite);
      break;
    default:
      id = selectPhysicalConnectionFirstFit(connection, locations, locationIndex, isUpdateCommand,
                                            error, forcePrimarySite);
      break;
  }
  return trace.returns(id);
}

std::int32_t selectPhysicalConnection(StatementRoutingOwner& connection, SiteTypeVolumeId location,
                                      bool isUpdateCommand, Error& error) {
  MethodTraceScope trace(methodTraceRuntime(connection), "Connection::selectPhysicalConnection");
  if (zqtc::ostream* out = trace.stream(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG)) {
    *out << "siteTypeVolumeId=" << location << "\nisUpdateCommand=" << isUpdateCommand << '\n';
  }
  // A location whose volume bits are all ones names no server, whatever
  // its site byte says.
  if (isRoutingOff(connection) || volumeIdOf(location.volumeId) == NO_VOLUME_ID) {
    return trace.returns(connection.getPrimaryConnection());
  }
  const bool secondary = isSecondaryOfAnchor(connection, location.siteType);
  if (secondary && !canUseSecondarySite(connection)) {
    return trace.returns(connection.getConnectionForVolume(location.volumeId));
  }
  if (hasStatementDistribution(connection) || secondary) {
    const std::int32_t id = connection.getOrOpenConnection(location);
    if (id != 0) {
      return trace.returns(connection.joinToCurrentTransaction(id, isUpdateCommand, error));
    }
  }
  return trace.returns(connection.getPrimaryConnection());
}

std::int32_t selectPhysicalConnectionRoundRobin(StatementRoutingOwner& connection,
                                                StatementLocations locations,
                                                std::uint32_t& locationIndex, bool isUpdateCommand,
                                                Error& error, bool forcePrimarySite) {
  MethodTraceScope trace(methodTraceRuntime(connection),
                         "Connection::selectPhysicalConnectionRoundRobin");
  traceArguments(trace, locationIndex, isUpdateCommand);
  const std::size_t n = locations.size();
  if (locationIndex == NO_LOCATION_INDEX) {
    locationIndex = drawPosition(connection, n);
  } else if (locationIndex >= n) {
    // An index left from a larger set starts over.
    locationIndex = 0;
  }
  const SiteTypeVolumeId candidate = candidateOf(locations[locationIndex], forcePrimarySite);
  if (++locationIndex == n) locationIndex = 0;
  return trace.returns(selectPhysicalConnection(connection, candidate, isUpdateCommand, error));
}

std::int32_t selectPhysicalConnectionSelectOne(StatementRoutingOwner& connection,
                                               StatementLocations locations,
                                               std::uint32_t& locationIndex, bool isUpdateCommand,
                                               Error& error, bool forcePrimarySite) {
  MethodTraceScope trace(methodTraceRuntime(connection),
                         "Connection::selectPhysicalConnectionSelectOne");
  traceArguments(trace, locationIndex, isUpdateCommand);
  if (locationIndex >= locations.size()) locationIndex = drawPosition(connection, locations.size());
  const SiteTypeVolumeId candidate = candidateOf(locations[locationIndex], forcePrimarySite);
  return trace.returns(selectPhysicalConnection(connection, candidate, isUpdateCommand, error));
}

std::int32_t selectPhysicalConnectionFirstFit(StatementRoutingOwner& connection,
                                              StatementLocations locations,
                                              std::uint32_t& locationIndex, bool isUpdateCommand,
                                              Error& error, bool forcePrimarySite) {
  MethodTraceScope trace(methodTraceRuntime(connection),
                         "Connection::selectPhysicalConnectionFirstFit");
  traceArguments(trace, locationIndex, isUpdateCommand);
  for (const SiteTypeVolumeId location : locations) {
    const SiteTypeVolumeId candidate = candidateOf(location, forcePrimarySite);
    if (connection.findOpenConnection(candidate) != 0) {
      return trace.returns(selectPhysicalConnection(connection, candidate, isUpdateCommand, error));
    }
  }
  for (const SiteTypeVolumeId location : locations) {
    const SiteTypeVolumeId candidate = candidateOf(location, forcePrimarySite);
    if (connection.openConnection(candidate, error, false) != 0) {
      return trace.returns(selectPhysicalConnection(connection, candidate, isUpdateCommand, error));
    }
  }
  return trace.returns(connection.getPrimaryConnection());
}

bool getAllPhysicalConnections(StatementRoutingOwner& connection, ConnectionIdSet& ids,
                               StatementLocations locations, bool isUpdateCommand, Error& error) {
  MethodTraceScope trace(methodTraceRuntime(connection), "Connection::getAllPhysicalConnections");
  ids.clear();
  if (!hasStatementDistribution(connection) || locations.empty()) {
    ids.insert(connection.getPrimaryConnection());
    return trace.returns(true);
  }
  connection.cachePendingPrefetch();
  std::int32_t id = selectPhysicalConnection(connection, locations.front(), isUpdateCommand, error);
  if (id == 0) return trace.returns(false);
  ids.insert(id);
  if (locations.size() > 1 && connection.transaction().getXATransactionId().empty() &&
      !connection.xaStart(connection.error())) {
    ids.clear();
    return trace.returns(false);
  }
  for (const SiteTypeVolumeId location : locations.subspan(1)) {
    id = selectPhysicalConnection(connection, location, isUpdateCommand, error);
    if (id == 0) {
      ids.clear();
      return trace.returns(false);
    }
    ids.insert(id);
  }
  return trace.returns(true);
}

std::int32_t getOrUpdatePrimaryConnection(StatementRoutingOwner& connection, std::int32_t failedId,
                                          Error& error) {
  MethodTraceScope trace(methodTraceRuntime(connection),
                         "Connection::getOrUpdatePrimaryConnection");
  Transaction& transaction = connection.transaction();
  if (failedId == transaction.getPrimaryConnectionId()) {
    connection.updatePrimaryConnection(connection.anchorConnectionId());
  }
  return trace.returns(
      connection.joinToCurrentTransaction(transaction.getPrimaryConnectionId(), false, error));
}

std::int32_t selectPhysicalConnectionForceRouted(StatementRoutingOwner& connection, Error& error,
                                                 std::uint8_t siteId) {
  MethodTraceScope trace(methodTraceRuntime(connection),
                         "Connection::selectPhysicalConnectionForceRouted");
  if (zqtc::ostream* out = trace.stream(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG)) {
    *out << "siteId=" << static_cast<std::uint32_t>(siteId) << '\n';
  }
  const ConnectionItem& item = connection.item();
  if (connection.systemReplicationProtocolVersion() == 0) {
    error.setRuntimeError(item, RuntimeError::FORCE_ROUTING_NOT_ACTIVE_ACTIVE);
    return trace.returns(std::int32_t{0});
  }
  if (connection.transaction().getState() == TransactionState::WRITE) {
    error.setRuntimeError(item, RuntimeError::FORCE_ROUTING_IN_TRANSACTION);
    return trace.returns(std::int32_t{0});
  }
  const std::int32_t isolation = connection.isolationLevel();
  if (isolation != 0 && isolation != 1) {
    error.setRuntimeError(item, RuntimeError::FORCE_ROUTING_ISOLATION_LEVEL);
    return trace.returns(std::int32_t{0});
  }
  SiteType siteType = SITE_TYPE_NONE;
  if (!connection.refreshedSiteType(siteId, siteType)) {
    error.setRuntimeError(item, RuntimeError::FORCE_ROUTING_INVALID_SITE);
    return trace.returns(std::int32_t{0});
  }
  const std::int32_t primary = connection.getPrimaryConnection();
  const SiteTypeVolumeId candidate{connection.volumeIdOfConnection(primary), siteType};
  std::int32_t id = 0;
  if ((siteType == SITE_TYPE_PRIMARY || siteType == SITE_TYPE_SECONDARY) &&
      siteType == connection.anchorSiteType()) {
    id = primary;
  } else {
    id = connection.findOpenConnection(candidate);
    if (id == 0) {
      // The refusal is the one error of a failed forced routing: what the
      // open itself recorded stays out of the caller's error object.
      Error openError(error);
      openError.clear();
      const std::int32_t opened = connection.openConnection(candidate, openError, true);
      if (opened != 0 && connection.siteIdOfConnection(opened) == siteId) id = opened;
    }
    if (id == 0) error.setRuntimeError(item, RuntimeError::FORCE_ROUTING_INVALID_SITE);
  }
  const ConnectionTrace lines = connection.trace();
  lines.line(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO, "  CONNECTION FOR FORCE ROUTED: ");
  lines.line(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO,
             "  SITE ID             : ", static_cast<std::uint32_t>(siteId));
  lines.line(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO, "  SITE TYPE VOLUME ID : ", candidate);
  lines.line(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO, "  CONNECTION ID       : ", id);
  return trace.returns(id);
}

}  // namespace ORVEX
