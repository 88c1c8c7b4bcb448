#include "interfaces/orvex/impl/routing/system_info.h"

#include "basisclient/text.h"
#include "interfaces/orvex/impl/protocol/vocabulary_print.h"
#include "interfaces/orvex/impl/routing/location_manager.h"
#include "interfaces/orvex/impl/routing/routing_trace.h"
#include "interfaces/orvex/impl/routing/topology_update.h"
#include "interfaces/orvex/impl/trace/trace_level_word.h"
#include "zqt/base/ostream.h"

namespace ORVEX {
namespace {

bool sameHostIgnoringCase(const zqtc::string& a, const zqtc::string& b) noexcept {
  return a.size() == b.size() && Basis::memcasecmp(a.data(), b.data(), a.size()) == 0;
}

const void* identityOf(const LocationHandle& location) noexcept {
  return static_cast<const void*>(location.get());
}

void traceCandidates(TraceRuntime* runtime, const char* title, const LocationList& list) {
  if (zqtc::ostream* out = beginRoutingTraceLine(runtime, TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG)) {
    *out << title;
    for (const LocationHandle& location : list) *out << "\nl=" << identityOf(location);
    endRoutingTraceLine(*out);
  }
}

}  // namespace

SystemInfo::SystemInfo(LocationManager* owner, zqtc::allocator& a, TraceRuntime* runtime) noexcept
    : allocator_(&a), runtime_(runtime), locations_(a), owner_(owner), siteMap_(a), dbsid_(a) {}

SystemInfo::~SystemInfo() { clear(); }

void SystemInfo::clear() noexcept {
  locations_.clear();
  siteMap_.clear();
}

void SystemInfo::setDBSID(const EncodedString& dbsid) {
  dbsid_.set(dbsid.isNull() ? nullptr : dbsid.buffer(), dbsid.byteLength(), dbsid.encoding());
}

bool SystemInfo::isUnreachable(const HostPort& address) const {
  return owner_ != nullptr && owner_->isUnreachable(address);
}

bool SystemInfo::updateTopology(const TopologyUpdateRecord& record) {
  for (const LocationHandle& location : locations_) {
    if (location->siteVolumeId() == record.siteVolumeId &&
        location->siteType() == record.siteType) {
      return location->update(record);
    }
  }
  LocationHandle added;
  try {
    added = makeLocation(*allocator_, record);
  } catch (...) {
    if (zqtc::ostream* out =
            beginRoutingTraceLine(runtime_, TRACE_SHIFT_DEBUG, TRACE_LEVEL_FATAL)) {
      *out << "Out of Memory while updating topology with site/volume id ";
      printSiteVolumeId(*out, record.siteVolumeId);
      endRoutingTraceLine(*out);
    }
    throw;
  }
  if (record.standby && owner_ != nullptr) owner_->addUnreachable(added->address());
  locations_.push_back(added);
  return true;
}

bool SystemInfo::addOrUpdateTopology(const TopologyUpdate& update, const LocationHandle& current) {
  if (update.empty()) return false;
  siteMap_.clear();
  bool changed = false;
  for (const TopologyUpdateRecord& record : update.records()) {
    siteMap_[siteIdOf(record.siteVolumeId)] = record.siteType;
    changed = updateTopology(record) || changed;
  }
  if (current && !isValidSiteVolumeId(current->siteVolumeId())) {
    for (const LocationHandle& location : locations_) {
      if (location->siteVolumeId() == update.ownSiteVolumeId() &&
          location->siteType() == update.ownSiteType()) {
        location->setNetworkHost(current->host());
        break;
      }
    }
  }
  // Servers with a valid id that no record names any more leave the
  // system; the one removed is the location that left, whatever other
  // location shares its id and service.
  for (std::size_t i = 0; i < locations_.size();) {
    const Location& location = *locations_[i];
    bool named = !isValidSiteVolumeId(location.siteVolumeId());
    for (const TopologyUpdateRecord& record : update.records()) {
      if (named) break;
      named = record.siteVolumeId == location.siteVolumeId() &&
              record.siteType == location.siteType() && record.service == location.service();
    }
    if (named) {
      ++i;
    } else {
      locations_.erase(locations_.begin() + static_cast<std::ptrdiff_t>(i));
      changed = true;
    }
  }
  return changed;
}

SiteTypeVolumeId SystemInfo::getMasterOfService(ServiceType service) const noexcept {
  for (const LocationHandle& location : locations_) {
    if (location->service() != service || !location->isMaster()) continue;
    if (multiSite_ && location->siteType() != SITE_TYPE_NONE &&
        location->siteType() != SITE_TYPE_PRIMARY) {
      continue;
    }
    return {location->siteVolumeId(), location->siteType()};
  }
  return {NO_SITE_VOLUME_ID, SITE_TYPE_NONE};
}

SiteTypeVolumeId SystemInfo::getMasterSiteVolumeId() const noexcept {
  const SiteTypeVolumeId index = getMasterOfService(SERVICE_INDEX);
  if (isValidSiteVolumeId(index.volumeId)) return index;
  return getMasterOfService(SERVICE_NAME);
}

LocationHandle SystemInfo::findLocation(SiteTypeVolumeId id) const noexcept {
  for (const LocationHandle& location : locations_) {
    if (volumeIdOf(location->siteVolumeId()) == id.volumeId &&
        location->siteType() == id.siteType) {
      return location;
    }
  }
  return {};
}

LocationHandle SystemInfo::findLocationBySiteVolumeId(SiteVolumeId id) const noexcept {
  for (const LocationHandle& location : locations_) {
    if (location->siteVolumeId() == id) return location;
  }
  return {};
}

SiteType SystemInfo::getSiteTypeFromHost(const zqtc::string& host) const noexcept {
  for (const LocationHandle& location : locations_) {
    if (sameHostIgnoringCase(location->host(), host) ||
        sameHostIgnoringCase(location->networkHost(), host)) {
      return location->siteType();
    }
  }
  return SITE_TYPE_NONE;
}

std::uint8_t SystemInfo::getSiteIdOfSiteType(SiteType type) const noexcept {
  for (const auto& [siteId, siteType] : siteMap_) {
    if (siteType == type) return siteId;
  }
  return NO_SITE_ID;
}

void SystemInfo::getLocations(LocationList& candidates, DistributionMode mode, SiteType siteType,
                              bool masterFirst) {
  traceCandidates(runtime_, "locations passed in:", candidates);
  const bool connectionDistribution = hasConnectionDistribution(mode);
  LocationList unreachable(*allocator_);
  for (const LocationHandle& known : locations_) {
    Location& f = *known;
    auto s = candidates.begin();
    for (; s != candidates.end(); ++s) {
      if ((*s)->address() == f.address() || f.matchesAddress((*s)->address())) break;
    }
    if (s != candidates.end()) {
      if (isUnreachable((*s)->address())) f.setReachable(false);
      (*s)->setReachable(f.isReachable());
      if (!f.isReachable()) {
        writeRoutingTraceLine(runtime_, TRACE_SHIFT_DEBUG, TRACE_LEVEL_WARNING,
                              "moving unreachable location ", identityOf(*s), " to end ");
        unreachable.push_back(*s);
        candidates.erase(s);
      } else if (f.isMaster() && masterFirst) {
        writeRoutingTraceLine(runtime_, TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG,
                              "moving master location ", identityOf(*s),
                              " to begining for Corvid mode ");
        LocationHandle master = *s;
        candidates.erase(s);
        candidates.insert(candidates.begin(), master);
      }
      continue;
    }
    const bool added =
        (connectionDistribution || masterFirst) && (siteType != SITE_TYPE_NONE || !multiSite_) &&
        (connectionDistribution || f.isMaster() || f.isStandby()) && isRoutedService(f.service()) &&
        (siteType == SITE_TYPE_NONE || siteType == f.siteType());
    if (!added) continue;
    if (!f.isReachable()) {
      writeRoutingTraceLine(runtime_, TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG,
                            "adding additional unreachable location ", identityOf(known),
                            " to unreachableLocationsToAdd");
      unreachable.push_back(known);
    } else if (f.isMaster() && masterFirst) {
      writeRoutingTraceLine(runtime_, TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG,
                            "adding master location ", identityOf(known),
                            " to begining for Corvid mode ");
      candidates.insert(candidates.begin(), known);
    } else {
      writeRoutingTraceLine(runtime_, TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG,
                            "adding additional reachable location ", identityOf(known), " to end");
      candidates.push_back(known);
    }
  }

  LocationList ordered(*allocator_);
  LocationList moved(*allocator_);
  for (const LocationHandle& candidate : candidates) {
    if (candidate && (!candidate->isReachable() || isUnreachable(candidate->address()))) {
      if (zqtc::ostream* out =
              beginRoutingTraceLine(runtime_, TRACE_SHIFT_DEBUG, TRACE_LEVEL_WARNING)) {
        *out << "moving unreachable location " << identityOf(candidate) << " with site/volume id: ";
        printSiteVolumeId(*out, candidate->siteVolumeId());
        *out << " to end of location list";
        endRoutingTraceLine(*out);
      }
      moved.push_back(candidate);
    } else {
      ordered.push_back(candidate);
    }
  }
  ordered.insert(ordered.end(), moved.begin(), moved.end());
  ordered.insert(ordered.end(), unreachable.begin(), unreachable.end());

  const std::size_t n = ordered.size();
  if (!masterFirst && connectionDistribution && n >= 2) {
    std::size_t c = roundRobinIndex_ < n ? roundRobinIndex_ : 0;
    if (ordered[c] && ordered[c]->isStandby()) c = c + 1 >= n ? 0 : c + 1;
    candidates.clear();
    candidates.insert(candidates.end(), ordered.begin() + static_cast<std::ptrdiff_t>(c),
                      ordered.end());
    candidates.insert(candidates.end(), ordered.begin(),
                      ordered.begin() + static_cast<std::ptrdiff_t>(c));
    roundRobinIndex_ = static_cast<std::uint32_t>(c + 1);
  } else {
    candidates.swap(ordered);
  }
  traceCandidates(runtime_, "locations returned:", candidates);
}

void SystemInfo::printTopology(zqtc::ostream& out) const {
  out << "\nTOPOLOGY OF SYSTEM \n"
         "Mirrix SITE VOLUME ID M S SQLPORT SERVICE HOSTNAME (NETWORK HOST)\n";
  for (int i = 0; i < 118; ++i) out << '-';
  out << '\n';
  for (const LocationHandle& handle : locations_) {
    if (!handle) {
      out << " invalid entry found\n";
      continue;
    }
    const Location& location = *handle;
    const SiteType type = location.siteType();
    out.width(4);
    out << (type == SITE_TYPE_NONE ? "N " : type == SITE_TYPE_PRIMARY ? "P " : "S ");
    const SiteVolumeId id = location.siteVolumeId();
    if (siteIdOf(id) == NO_SITE_ID) {
      out << "XXXX ";
    } else {
      out.width(4);
      out << static_cast<std::uint32_t>(siteIdOf(id)) << ' ';
    }
    if (volumeIdOf(id) == NO_VOLUME_ID) {
      out << "XXXXXXXXX ";
    } else {
      out.width(9);
      out << volumeIdOf(id) << ' ';
    }
    out << (location.isMaster() ? "X " : "  ") << (location.isStandby() ? "X " : "  ");
    out.width(7);
    out << static_cast<std::uint32_t>(location.port()) << ' ';
    out.width(7);
    Communication::Protocol::printServiceType(out, location.service());
    out << ' ';
    if (!location.webSocketPath().empty()) {
      out << "ws://" << location.address() << location.webSocketPath();
    } else {
      out << location.host();
    }
    if (!location.networkHost().empty()) out << '(' << location.networkHost() << ')';
    out << ' ' << identityOf(handle) << '\n';
  }
  if (owner_ != nullptr) owner_->traceUnreachable(out);
  out << '\n';
}

void SystemInfo::traceTopology() const {
  zqtc::ostream* out =
      locations_.empty()
          ? nullptr
          : beginRoutingTraceLine(runtime_, TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR);
  if (out == nullptr) {
    writeRoutingTraceLine(runtime_, TRACE_SHIFT_DEBUG, TRACE_LEVEL_ERROR,
                          "Connection Topology Not Found");
    return;
  }
  writeRoutingTraceLine(runtime_, TRACE_SHIFT_DEBUG, TRACE_LEVEL_INFO, "Connection Topology:");
  printTopology(*out);
  out->flush();
}

}  // namespace ORVEX
