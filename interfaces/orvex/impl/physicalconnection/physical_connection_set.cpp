#include "interfaces/orvex/impl/physicalconnection/physical_connection_set.h"

#include <utility>

#include "interfaces/orvex/impl/physicalconnection/session_trace_lines.h"
#include "interfaces/orvex/impl/trace/id_printers.h"
#include "interfaces/orvex/impl/trace/trace_level_word.h"
#include "zqt/base/ostream.h"

namespace ORVEX {

namespace {

SiteVolumeId siteVolumeIdOfConnection(const PhysicalConnection& connection) noexcept {
  return static_cast<SiteVolumeId>(connection.getSiteVolumeId());
}

}  // namespace

PhysicalConnectionSet::PhysicalConnectionSet(TraceRuntime& runtime,
                                             zqtc::allocator& allocator) noexcept
    : runtime_(&runtime), connections_(allocator), siteMap_(allocator) {}

PhysicalConnectionSet::~PhysicalConnectionSet() { closeAll(); }

PhysicalConnection* PhysicalConnectionSet::connectionOf(
    std::int32_t clientConnectionId) const noexcept {
  const auto entry = connections_.find(clientConnectionId);
  return entry == connections_.end() ? nullptr : entry->second.get();
}

std::int32_t PhysicalConnectionSet::liveIdAt(SiteMap::const_iterator site) const noexcept {
  return connections_.contains(site->second) ? site->second : 0;
}

void PhysicalConnectionSet::addConnection(const Reference& connection) {
  if (!connection) return;
  const std::int32_t id = connection->getConnectionId();
  const auto added = connections_.try_emplace(id, connection);
  if (!added.second) added.first->second = connection;
  const SiteVolumeId siteVolumeId = siteVolumeIdOfConnection(*connection);
  const SiteTypeVolumeId key{volumeIdOf(siteVolumeId), connection->getSiteType()};
  if (zqtc::ostream* out =
          sessionTraceLine(*runtime_, TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO)) {
    *out << "ADDING PHYSICAL CONNECTION TO PHYSICAL CONNECTION SET\n  SITE TYPE: "
         << siteTypeName(key.siteType)
         << "\n  SITE: " << static_cast<std::uint32_t>(siteIdOf(siteVolumeId))
         << "\n  VOLUME: " << key.volumeId << "\n  CLIENT CONNECTION ID: " << id;
    endSessionTraceLine(*out);
  }
  const auto served = siteMap_.try_emplace(key, id);
  if (served.second) return;
  // A connection that is added again keeps serving its site: only another
  // one is taken over.
  if (served.first->second != id) {
    if (PhysicalConnection* previous = connectionOf(served.first->second)) {
      previous->setSuperseded();
    }
  }
  served.first->second = id;
}

void PhysicalConnectionSet::addAnchorConnection(const Reference& connection) {
  if (!connection) return;
  if (anchorId_ != 0) {
    if (zqtc::ostream* out = sessionErrorLine(*runtime_, TRACE_SHIFT_DISTRIBUTION)) {
      *out << "INTERNAL ERROR: ADDING ANCHOR CONNECTION; REPLACING EXISTING ANCHOR!";
      endSessionTraceLine(*out);
    }
  } else if (zqtc::ostream* out =
                 sessionTraceLine(*runtime_, TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO)) {
    *out << "ADDING ANCHOR CONNECTION";
    endSessionTraceLine(*out);
  }
  anchorId_ = connection->getConnectionId();
  anchorSiteVolumeId_ = siteVolumeIdOfConnection(*connection);
  anchorSiteType_ = connection->getSiteType();
  addConnection(connection);
}

PhysicalConnectionSet::Reference PhysicalConnectionSet::findConnection(
    std::int32_t clientConnectionId) const noexcept {
  const auto entry = connections_.find(clientConnectionId);
  return entry == connections_.end() ? Reference() : entry->second;
}

std::int32_t PhysicalConnectionSet::findConnectionIdForSite(const SiteTypeVolumeId& site,
                                                            bool multiSite) const noexcept {
  const auto exact = siteMap_.find(site);
  if (exact != siteMap_.end()) return liveIdAt(exact);
  if (multiSite) {
    if (site.siteType != SITE_TYPE_NONE && site.siteType != SITE_TYPE_PRIMARY) return 0;
    const SiteTypeVolumeId other{volumeIdOf(site.volumeId), site.siteType == SITE_TYPE_NONE
                                                                ? SITE_TYPE_PRIMARY
                                                                : SITE_TYPE_NONE};
    const auto standIn = siteMap_.find(other);
    return standIn == siteMap_.end() ? 0 : liveIdAt(standIn);
  }
  for (auto entry = siteMap_.begin(); entry != siteMap_.end(); ++entry) {
    if (entry->first.volumeId == site.volumeId && liveIdAt(entry) != 0) return entry->second;
  }
  return 0;
}

void PhysicalConnectionSet::removeConnection(std::int32_t clientConnectionId) noexcept {
  const auto entry = connections_.find(clientConnectionId);
  if (entry == connections_.end()) return;
  const Reference dropped = std::move(entry->second);
  connections_.erase(entry);
}

void PhysicalConnectionSet::closeAll() noexcept {
  anchorId_ = 0;
  anchorSiteVolumeId_ = NO_SITE_VOLUME_ID;
  anchorSiteType_ = SITE_TYPE_NONE;
  if (zqtc::ostream* out =
          sessionTraceLine(*runtime_, TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO)) {
    *out << "::CLOSE ALL PHYSICAL CONNECTIONS ";
    printCurrentTime(*out);
    endSessionTraceLine(*out);
  }
  siteMap_.clear();
  // The set is empty before the first destructor runs.
  const Connections dropped = std::move(connections_);
  connections_.clear();
}

void PhysicalConnectionSet::closeAllHintRouted() noexcept {
  if (zqtc::ostream* out =
          sessionTraceLine(*runtime_, TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO)) {
    *out << "::CLOSE ALL HINT ROUTED PHYSICAL CONNECTIONS ";
    printCurrentTime(*out);
    endSessionTraceLine(*out);
  }
  for (auto entry = connections_.begin(); entry != connections_.end();) {
    if (!entry->second || !entry->second->isHintRouted()) {
      ++entry;
      continue;
    }
    if (zqtc::ostream* out = sessionErrorLine(*runtime_, TRACE_SHIFT_DISTRIBUTION)) {
      *out << "CLOSING SERVER CONNECTION ID: " << entry->second->getServerConnectionId();
      endSessionTraceLine(*out);
    }
    const Reference dropped = std::move(entry->second);
    entry = connections_.erase(entry);
  }
  if (anchorSiteType_ == SITE_TYPE_SECONDARY) return;
  for (auto entry = siteMap_.begin(); entry != siteMap_.end();) {
    if (entry->first.siteType == SITE_TYPE_SECONDARY && entry->second != 0) {
      entry = siteMap_.erase(entry);
    } else {
      ++entry;
    }
  }
}

bool PhysicalConnectionSet::isAnyConnected() const noexcept {
  for (const auto& entry : connections_) {
    if (entry.second && entry.second->isConnected()) return true;
  }
  return false;
}

bool PhysicalConnectionSet::isAnyCompressed() const noexcept {
  for (const auto& entry : connections_) {
    if (entry.second && entry.second->isCompressionEnabled()) return true;
  }
  return false;
}

void PhysicalConnectionSet::setSessionContextNeededOnAll() noexcept {
  for (const auto& entry : connections_) {
    if (entry.second) entry.second->setSessionContextPending();
  }
}

void PhysicalConnectionSet::setClientInfoNeededOnAll() noexcept {
  for (const auto& entry : connections_) {
    if (entry.second) entry.second->setClientInfoChanged();
  }
}

std::int32_t PhysicalConnectionSet::getFirstUsableConnectionId() const noexcept {
  for (const auto& entry : connections_) {
    const PhysicalConnection* connection = entry.second.get();
    if (connection != nullptr && !connection->isSuperseded() && !connection->isHintRouted()) {
      return entry.first;
    }
  }
  return 0;
}

std::uint8_t PhysicalConnectionSet::getSiteIdOfConnection(
    std::int32_t clientConnectionId) const noexcept {
  const PhysicalConnection* connection = connectionOf(clientConnectionId);
  return connection == nullptr ? NO_SITE_ID : siteIdOf(siteVolumeIdOfConnection(*connection));
}

std::uint32_t PhysicalConnectionSet::getVolumeIdOfConnection(
    std::int32_t clientConnectionId) const noexcept {
  const PhysicalConnection* connection = connectionOf(clientConnectionId);
  return connection == nullptr ? NO_VOLUME_ID : volumeIdOf(siteVolumeIdOfConnection(*connection));
}

}  // namespace ORVEX
