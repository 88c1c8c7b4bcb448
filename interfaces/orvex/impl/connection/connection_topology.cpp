#include "interfaces/orvex/impl/connection/connection_topology.h"

#include "interfaces/orvex/impl/logon_settings/connection_fields.h"
#include "interfaces/orvex/impl/connection/connection_topology_owner.h"
#include "interfaces/orvex/impl/transactions/transaction_state.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/properties/connect_properties.h"
#include "interfaces/orvex/impl/properties/property_value_text.h"
#include "interfaces/orvex/impl/protocol/part.h"
#include "interfaces/orvex/impl/protocol/reply_segment.h"
#include "interfaces/orvex/impl/routing/location_manager.h"
#include "interfaces/orvex/impl/routing/routing_trace.h"
#include "interfaces/orvex/impl/routing/topology_update.h"
#include "interfaces/orvex/impl/trace/trace_context.h"
#include "interfaces/orvex/impl/trace/trace_level_word.h"
#include "zqt/base/ostream.h"

namespace ORVEX {
namespace {

constexpr const char* MISSING_OWN_TOPOLOGY = "SERVER INTERNAL ERROR - MISSING OWN TOPOLOGY";

bool isConnectionDistributionMode(std::int32_t mode) noexcept {
  return hasConnectionDistribution(static_cast<DistributionMode>(mode));
}

}  // namespace

ConnectionTopology::ConnectionTopology(ConnectionTopologyOwner& owner,
                                       LocationManager* locationManager, zqtc::allocator& a,
                                       HintRoutingBackoff::Clock clock) noexcept
    : owner_(&owner),
      locationManager_(locationManager),
      allocator_(&a),
      clock_(clock),
      systemInfo_(locationManager, a, owner.traceRuntime()),
      siteTypes_(a) {}

// ---- Topology ----

std::int32_t ConnectionTopology::updateTopology(const ReplySegment* segment,
                                                LocationHandle& sessionLocation,
                                                std::int32_t& indexServerCount,
                                                const EncodedString& dbsid) {
  const Communication::Protocol::Part none;
  return updateTopology(
      segment != nullptr ? segment->findPart(TOPOLOGY_INFORMATION_PART_KIND) : none,
      sessionLocation, indexServerCount, dbsid);
}

std::int32_t ConnectionTopology::updateTopology(const Communication::Protocol::Part& part,
                                                LocationHandle& sessionLocation,
                                                std::int32_t& indexServerCount,
                                                const EncodedString& dbsid) {
  if (owner_->fields().ignoreTopology) {
    writeRoutingTraceLine(owner_->traceRuntime(), TRACE_SHIFT_DEBUG, TRACE_LEVEL_INFO,
                          "IGNORING TOPOLOGY UPDATE");
    return 0;
  }
  indexServerCount = 0;
  if (!part.isValid() || part.getArgumentCount() <= 0) return 0;
  return doUpdateTopology(part, sessionLocation, indexServerCount, dbsid);
}

bool ConnectionTopology::wouldUpdate(const ReplySegment& segment) const {
  if (owner_->fields().ignoreTopology) return true;
  const Communication::Protocol::Part part = segment.findPart(TOPOLOGY_INFORMATION_PART_KIND);
  return part.isValid() && part.getArgumentCount() > 0;
}

std::int32_t ConnectionTopology::doUpdateTopology(const Communication::Protocol::Part& part,
                                                  LocationHandle& sessionLocation,
                                                  std::int32_t& indexServerCount,
                                                  const EncodedString& dbsid) {
  TraceRuntime* const runtime = owner_->traceRuntime();
  const bool connectionDistribution =
      isConnectionDistributionMode(owner_->fields().distributionMode);
  if (runtime != nullptr && traceLevelOf(runtime->getTraceFlags(), TRACE_SHIFT_DEBUG) != 0) {
    systemInfo_.traceTopology();
    if (connectionDistribution && locationManager_ != nullptr && locationManagerSystemId_ != 0) {
      locationManager_->traceTopology(locationManagerSystemId_);
    }
  }

  TopologyReceipt receipt;
  receipt.connectPort = sessionLocation ? sessionLocation->port() : 0;
  receipt.webSocket = !owner_->fields().webSocketUrl.isEmpty();
  receipt.runtime = runtime;
  TopologyUpdate update(*allocator_);
  const TopologyRefusal refusal = update.read(part, receipt);
  switch (refusal) {
    case TopologyRefusal::None:
      break;
    case TopologyRefusal::InvalidOwnId:
      // The connect fails with its own error; distribution stays as it is.
      return 1;
    case TopologyRefusal::MissingOwnTopology:
      return disableDistribution(MISSING_OWN_TOPOLOGY);
    default:
      return disableDistribution(topologyRefusalReason(refusal));
  }

  if (zqtc::ostream* out = beginRoutingTraceLine(runtime, TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG)) {
    try {
      *out << "CONNECTED TO: ";
      if (sessionLocation) *out << *sessionLocation;
      *out << "\n=== UPDATE RECORDS: (" << static_cast<std::uint64_t>(update.records().size())
           << ")";
      for (const TopologyUpdateRecord& record : update.records()) *out << '\n' << record;
    } catch (...) {
    }
    endRoutingTraceLine(*out);
  }

  applyTopology(update, sessionLocation, dbsid);
  indexServerCount = indexServerCount_;
  return 0;
}

void ConnectionTopology::applyTopology(const TopologyUpdate& update,
                                       LocationHandle& sessionLocation,
                                       const EncodedString& dbsid) {
  TraceRuntime* const runtime = owner_->traceRuntime();
  multiSite_ = update.isMultiSite();
  indexServerCount_ = update.indexServerCount();

  if (locationManager_ != nullptr &&
      isConnectionDistributionMode(owner_->fields().distributionMode)) {
    if (locationManagerSystemId_ == 0) {
      locationManagerSystemId_ = locationManager_->addSystem(sessionLocation);
    }
    locationManager_->setMultiSite(locationManagerSystemId_, multiSite_);
    if (!update.empty() && locationManager_->addOrUpdateTopology(locationManagerSystemId_, update,
                                                                 sessionLocation, &dbsid)) {
      locationManager_->traceTopology(locationManagerSystemId_);
    }
  }

  systemInfo_.setMultiSite(multiSite_);
  if (!update.empty() && systemInfo_.addOrUpdateTopology(update, sessionLocation)) {
    systemInfo_.traceTopology();
  }

  // The connection's copy of the site map, built as the system information
  // builds its own from the same records.
  const std::uint8_t oldSiteId =
      sessionLocation ? siteIdOf(sessionLocation->siteVolumeId()) : NO_SITE_ID;
  siteTypes_.clear();
  for (const TopologyUpdateRecord& record : update.records()) {
    siteTypes_[siteIdOf(record.siteVolumeId)] = record.siteType;
  }
  const SiteVolumeId own = update.ownSiteVolumeId();
  const auto ownType = siteTypes_.find(siteIdOf(own));
  LocationHandle found = systemInfo_.findLocation(
      {volumeIdOf(own), ownType != siteTypes_.end() ? ownType->second : SITE_TYPE_NONE});
  // Without a location for the own server the session keeps its own.
  if (found) sessionLocation = found;
  const std::uint8_t newSiteId =
      sessionLocation ? siteIdOf(sessionLocation->siteVolumeId()) : NO_SITE_ID;

  if (oldSiteId != NO_SITE_ID && oldSiteId != newSiteId) {
    writeRoutingTraceLine(runtime, TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO,
                          "SITE ID FOR PCONN CHANGED FROM ", static_cast<std::uint32_t>(oldSiteId),
                          " TO ", static_cast<std::uint32_t>(newSiteId),
                          " - CLOSE ALL HINT ROUTED");
    owner_->closeAllHintRouted();
  }

  const std::uint8_t secondary = systemInfo_.getSiteIdOfSiteType(SITE_TYPE_SECONDARY);
  if (secondary != secondarySiteId_) {
    writeRoutingTraceLine(runtime, TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO,
                          "SITE ID FOR SECONDARY CHANGED FROM ",
                          static_cast<std::uint32_t>(secondarySiteId_), " TO ",
                          static_cast<std::uint32_t>(secondary), " - CLOSE ALL HINT ROUTED");
    owner_->closeAllHintRouted();
    secondarySiteId_ = secondary;
  }
}

std::int32_t ConnectionTopology::disableDistribution(const char* reason) {
  ConnectionFields& fields = owner_->fields();
  fields.ignoreTopology = true;
  fields.distributionMode = DISTRIBUTION_OFF;
  ConnectProperties& properties = owner_->connectProperties();
  properties.setProperty("IGNORETOPOLOGY", "1");
  properties.setProperty("DISTRIBUTION", "OFF");
  if (reason == nullptr) return 0;
  const EncodedString* siteType = properties.findValue("SITETYPE", false);
  if (siteType == nullptr || (!PropertyValueText::equalsIgnoreCase(*siteType, "PRIMARY") &&
                              !PropertyValueText::equalsIgnoreCase(*siteType, "SECONDARY"))) {
    return 0;
  }
  owner_->error().setRuntimeError(owner_->item(), RuntimeError::SITE_TYPE_NOT_ALLOWED, reason);
  return 1;
}

// ---- Choice of physical connection ----

std::int32_t ConnectionTopology::getPrimaryConnection() {
  Transaction& transaction = owner_->transaction();
  if (transaction.getState() == TransactionState::NONE &&
      transaction.getPrimaryConnectionId() == 0) {
    updatePrimaryConnection(owner_->getFirstUsableConnectionId());
  }
  return transaction.getPrimaryConnectionId();
}

bool ConnectionTopology::updatePrimaryConnection(std::int32_t id) {
  owner_->cachePendingPrefetch();
  Transaction& transaction = owner_->transaction();
  if (id == transaction.getPrimaryConnectionId()) return false;
  transaction.assertNotHintRouted(id);
  transaction.setPrimaryConnectionId(id);
  owner_->setSessionContextNeededOnAll();
  return true;
}

bool ConnectionTopology::isPrimaryAnchor() const noexcept {
  const std::uint32_t anchor = owner_->fields().anchorSiteType;
  return anchor == static_cast<std::uint32_t>(SITE_TYPE_NONE) ||
         anchor == static_cast<std::uint32_t>(SITE_TYPE_PRIMARY);
}

std::int32_t ConnectionTopology::getOrOpenConnection(SiteTypeVolumeId id) {
  TraceRuntime* const runtime = owner_->traceRuntime();
  writeRoutingTraceLine(runtime, TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG, "siteTypeVolumeId=", id);
  const bool secondaryUnderPrimaryAnchor = isPrimaryAnchor() && id.siteType == SITE_TYPE_SECONDARY;
  if (secondaryUnderPrimaryAnchor && backoff_ && !backoff_->isRetryAllowed()) {
    writeRoutingTraceLine(runtime, TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR,
                          "The secondary site is not ready (recently was unreachable or failed "
                          "with a communication error),");
    writeRoutingTraceLine(runtime, TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR,
                          "falling back to the primary site ");
    return getConnectionForVolume(id.volumeId);
  }

  const std::int32_t lastAssigned = owner_->getLastAssignedConnectionId();
  std::int32_t connection = owner_->findConnectionIdForSite(id, multiSite_);
  if (connection == 0) {
    Error discarded(*allocator_);
    connection = owner_->openConnection(id, discarded, false);
  }
  // A failed open leaves no connection whose site type could differ.
  if (connection != 0 && owner_->getSiteTypeOfConnection(connection) != id.siteType) {
    owner_->closeAllHintRouted();
    if (connection > lastAssigned && !secondaryUnderPrimaryAnchor) {
      owner_->removeConnection(connection);
      return getPrimaryConnection();
    }
  }
  return connection;
}

std::int32_t ConnectionTopology::getMasterConnection() {
  if (systemInfo_.locations().empty()) return 0;
  const SiteTypeVolumeId master = systemInfo_.getMasterSiteVolumeId();
  return getOrOpenConnection(
      {volumeIdOf(master.volumeId), static_cast<SiteType>(owner_->fields().anchorSiteType)});
}

std::int32_t ConnectionTopology::getConnectionForVolume(std::uint32_t volumeId) {
  const std::int32_t mode = owner_->fields().distributionMode;
  if (mode == DISTRIBUTION_STATEMENT || mode == DISTRIBUTION_ALL) {
    const std::int32_t id = getOrOpenConnection({volumeIdOf(volumeId), SITE_TYPE_PRIMARY});
    if (id != 0) return owner_->joinToCurrentTransaction(id, false, owner_->error());
  }
  return getPrimaryConnection();
}

void ConnectionTopology::backOffHintRouting() noexcept {
  if (!backoff_) backoff_.emplace(owner_->connectProperties(), clock_);
  backoff_->onFailure();
}

// ---- Reset ----

void ConnectionTopology::resetSessionState() noexcept {
  systemInfo_.clear();
  locationManagerSystemId_ = 0;
  indexServerCount_ = 0;
}

}  // namespace ORVEX
