#include "interfaces/orvex/impl/routing/location_manager.h"

#include "interfaces/orvex/impl/routing/routing_trace.h"
#include "interfaces/orvex/impl/routing/system_info.h"
#include "interfaces/orvex/impl/routing/topology_update.h"
#include "interfaces/orvex/impl/text/encoded_string.h"
#include "interfaces/orvex/impl/trace/text_printers.h"
#include "interfaces/orvex/impl/trace/trace_context.h"
#include "interfaces/orvex/impl/trace/trace_level_word.h"
#include "interfaces/orvex/impl/transport/host_address.h"
#include "zqt/base/ostream.h"

namespace ORVEX {
namespace {

using SpinGuard = std::lock_guard<Synchronization::SpinLock>;

constexpr bool isServerListBlank(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isAllBlank(const char* text, std::size_t length) noexcept {
  for (std::size_t i = 0; i < length; ++i) {
    if (!isServerListBlank(text[i])) return false;
  }
  return true;
}

struct TraceText {
  const char* data;
  std::size_t length;
};
zqtc::ostream& operator<<(zqtc::ostream& out, const TraceText& text) {
  if (text.length != 0) out.write(text.data, static_cast<zqtc::streamsize>(text.length));
  return out;
}

void traceLocationList(TraceRuntime* runtime, const char* title, const LocationList& list) {
  if (zqtc::ostream* out = beginRoutingTraceLine(runtime, TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG)) {
    *out << title;
    for (const LocationHandle& location : list) {
      *out << "\nl=" << static_cast<const void*>(location.get());
    }
    endRoutingTraceLine(*out);
  }
}

}  // namespace

LocationManager::LocationManager(zqtc::allocator& a, TraceRuntime* runtime) noexcept
    : runtime_(runtime), allocator_(&a), addressMap_(a), systems_(a), unreachable_(a) {}

LocationManager::~LocationManager() {
  for (SystemInfo* system : systems_) {
    system->~SystemInfo();
    zqtc::allocator::deallocate(*allocator_, system);
  }
}

bool LocationManager::parseLocations(LocationList& out, const char* text, std::size_t length) {
  writeRoutingTraceLine(runtime_, TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG,
                        "location=", TraceText{text, length});
  bool appended = false;
  std::size_t at = 0;
  while (at < length) {
    std::size_t end = at;
    while (end < length && text[end] != ';' && text[end] != ',') ++end;
    const std::size_t entryLength = end - at;
    if (entryLength != 1) {
      if (addLocationToList(out, text + at, entryLength)) {
        appended = true;
      } else if (!isAllBlank(text + at, entryLength)) {
        return false;
      }
    }
    at = end;
    if (at < length) {
      ++at;  // the separator
      while (at < length && isServerListBlank(text[at])) ++at;
    }
  }
  return appended;
}

bool LocationManager::parseLocations(LocationList& out, const EncodedString& serverList) {
  zqtc::string text(*allocator_);
  serverList.appendTo(text, ORVEX_StringEncodingType::UTF8);
  return parseLocations(out, text.data(), text.size());
}

bool LocationManager::addLocationToList(LocationList& out, const char* entry, std::size_t length) {
  const char* host = nullptr;
  std::size_t hostLength = 0;
  std::int32_t port = 0;
  const bool parsed =
      length != 0 && support::splitHostAndPort(entry, length, host, hostLength, port);
  if (parsed && entry[0] != '/' && hostLength != 0) {
    if (port >= 1 && port <= 65535) {
      out.push_back(makeLocation(*allocator_, host, hostLength, static_cast<std::uint16_t>(port)));
      return true;
    }
    writeRoutingTraceLine(
        runtime_, TRACE_SHIFT_SQL, TRACE_LEVEL_ERROR,
        "Invalid location address (no port specified):  ", TraceText{entry, length});
    return false;
  }
  writeRoutingTraceLine(runtime_, TRACE_SHIFT_SQL, TRACE_LEVEL_ERROR,
                        "Invalid location address: ", TraceText{entry, length});
  return false;
}

SystemInfo* LocationManager::systemAt(std::uint32_t index) const noexcept {
  if (index == 0 || index > systems_.size()) return nullptr;
  return systems_[index - 1];
}

std::uint32_t LocationManager::addSystem(const LocationHandle& location) {
  std::uint32_t index = 0;
  {
    SpinGuard systems(systemsLock_);
    SystemInfo* system = zqtc::new_object<SystemInfo>(*allocator_, this, *allocator_, runtime_);
    try {
      systems_.push_back(system);
    } catch (...) {
      system->~SystemInfo();
      zqtc::allocator::deallocate(*allocator_, system);
      throw;
    }
    index = static_cast<std::uint32_t>(systems_.size());
    system->setSystemIndex(index);
    if (location) {
      SpinGuard addresses(addressMapLock_);
      addressMap_.try_emplace(location->address(), index);
    }
  }
  if (runtime_ != nullptr && traceLevelOf(runtime_->getTraceFlags(), TRACE_SHIFT_DEBUG) != 0) {
    traceTopology(index);
  }
  return index;
}

std::uint32_t LocationManager::getSystemIndex(const LocationList& list) {
  std::uint32_t index = 0;
  {
    SpinGuard addresses(addressMapLock_);
    for (const LocationHandle& location : list) {
      if (!location) continue;
      const auto found = addressMap_.find(location->address());
      if (found != addressMap_.end()) {
        index = found->second;
        break;
      }
    }
  }
  writeRoutingTraceLine(runtime_, TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG, "systemIndex=", index);
  return index;
}

void LocationManager::setMultiSite(std::uint32_t index, bool multiSite) {
  withSystem(index, [multiSite](SystemInfo& system) { system.setMultiSite(multiSite); });
}

SiteTypeVolumeId LocationManager::getMasterSiteVolumeId(std::uint32_t index) {
  SiteTypeVolumeId master;
  withSystem(index, [&master](SystemInfo& system) { master = system.getMasterSiteVolumeId(); });
  return master;
}

bool LocationManager::getLocationsList(std::uint32_t index, const EncodedString& serverList,
                                       LocationList& out, DistributionMode mode) {
  zqtc::string text(*allocator_);
  serverList.appendTo(text, ORVEX_StringEncodingType::Ascii);
  writeRoutingTraceLine(runtime_, TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG, "systemIndex=", index,
                        "\npreferredHost=", text);
  SpinGuard systems(systemsLock_);
  if (!parseLocations(out, text.data(), text.size()) && !text.empty()) return false;
  SystemInfo* system = systemAt(index);
  if (system == nullptr) return false;
  SiteType siteType = SITE_TYPE_NONE;
  if (!out.empty() && out.front()) {
    const Location& first = *out.front();
    siteType = system->getSiteTypeFromHost(first.networkHost().empty() ? first.host()
                                                                       : first.networkHost());
  }
  system->getLocations(out, mode, siteType, false);
  return true;
}

bool LocationManager::addOrUpdateTopology(std::uint32_t index, const TopologyUpdate& update,
                                          const LocationHandle& current,
                                          const EncodedString* dbsid) {
  SpinGuard systems(systemsLock_);
  {
    SystemInfo* system = systemAt(index);
    if (system == nullptr) return false;
    if (dbsid != nullptr && !dbsid->isEmpty()) {
      if (system->locations().empty()) {
        system->setDBSID(*dbsid);
      } else if (!dbsid->equals(system->dbsid())) {
        if (zqtc::ostream* out =
                beginRoutingTraceLine(runtime_, TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR)) {
          *out << "Received DBSID:";
          printEncodedString(*out, *dbsid);
          *out << " does not match with existing topology DBSID:";
          printEncodedString(*out, system->dbsid());
          endRoutingTraceLine(*out);
        }
        system->clear();
        return true;
      }
    }
    return system->addOrUpdateTopology(update, current);
  }
}

void LocationManager::clearTopology(std::uint32_t index) {
  withSystem(index, [](SystemInfo& system) {
    if (!system.locations().empty()) system.clear();
  });
}

void LocationManager::reorderUnreachableLocations(LocationList& list) {
  traceLocationList(runtime_, "in order list of locations passed in:", list);
  LocationList ordered(*allocator_);
  LocationList moved(*allocator_);
  for (const LocationHandle& location : list) {
    if (location && isUnreachable(location->address())) {
      location->setReachable(false);
      if (zqtc::ostream* out =
              beginRoutingTraceLine(runtime_, TRACE_SHIFT_DEBUG, TRACE_LEVEL_WARNING)) {
        *out << "moving unreachable location " << static_cast<const void*>(location.get())
             << " with site/volume id: ";
        printSiteVolumeId(*out, location->siteVolumeId());
        *out << " to end of location list";
        endRoutingTraceLine(*out);
      }
      moved.push_back(location);
    } else {
      ordered.push_back(location);
    }
  }
  if (moved.empty()) return;
  ordered.insert(ordered.end(), moved.begin(), moved.end());
  list.swap(ordered);
  traceLocationList(runtime_, "in order list of locations returned:", list);
}

void LocationManager::addUnreachable(const HostPort& address) {
  SpinGuard unreachable(unreachableLock_);
  for (const HostPort& entry : unreachable_) {
    if (entry == address) return;
  }
  writeRoutingTraceLine(runtime_, TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG, "Adding unreachable ",
                        address);
  unreachable_.push_back(HostPort{zqtc::string(address.host, *allocator_), address.port});
}

void LocationManager::removeUnreachable(const HostPort& address) {
  SpinGuard unreachable(unreachableLock_);
  for (auto entry = unreachable_.begin(); entry != unreachable_.end(); ++entry) {
    if (*entry == address) {
      writeRoutingTraceLine(runtime_, TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG, "Removing unreachable ",
                            address);
      unreachable_.erase(entry);
      return;
    }
  }
}

bool LocationManager::isUnreachable(const HostPort& address) {
  SpinGuard unreachable(unreachableLock_);
  for (const HostPort& entry : unreachable_) {
    if (entry == address) return true;
  }
  return false;
}

void LocationManager::traceUnreachable(zqtc::ostream& out) {
  SpinGuard unreachable(unreachableLock_);
  if (unreachable_.empty()) return;
  out << "Unreachable locations: ";
  for (const HostPort& entry : unreachable_) out << entry << ' ';
  out << '\n';
}

void LocationManager::dumpTopology(zqtc::ostream& out, std::uint32_t index) {
  SpinGuard systems(systemsLock_);
  if (index == 0 || index > systems_.size()) return;
  SystemInfo* system = systems_[index - 1];
  if (system != nullptr && !system->locations().empty()) {
    writeRoutingTraceLine(runtime_, TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG,
                          "System Index Based Topology:");
    system->printTopology(out);
  } else {
    writeRoutingTraceLine(runtime_, TRACE_SHIFT_DEBUG, TRACE_LEVEL_ERROR,
                          "System Index Based Topology Not Found");
  }
}

void LocationManager::traceTopology(std::uint32_t index) {
  zqtc::ostream* out = beginRoutingTraceLine(runtime_, TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR);
  if (out == nullptr) return;
  dumpTopology(*out, index);
  out->flush();
}

}  // namespace ORVEX
