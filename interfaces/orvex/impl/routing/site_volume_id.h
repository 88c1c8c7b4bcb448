// The identities by which routing names the servers of a database system:
// the packed site and volume id the topology sends, the site type of a
// replicated system, the service a server runs, and the pair of volume id
// and site type that picks the physical connection for a statement.
//
// SiteVolumeId layout: site id in the top 8 bits, volume id in the low 24.
// A value is not valid when its volume bits are all ones or its site id is
// 255; a location that did not come from a topology holds 0xFFFFFFFF.
// Everything here is constexpr or a printer; any thread may use it.
#pragma once

#include <cstdint>

#include "zqt/base/iosfwd.h"

namespace ORVEX {

using SiteVolumeId = std::uint32_t;
inline constexpr SiteVolumeId NO_SITE_VOLUME_ID = 0xFFFFFFFF;
inline constexpr std::uint32_t NO_VOLUME_ID = 0xFFFFFF;
inline constexpr std::uint8_t NO_SITE_ID = 255;

constexpr std::uint8_t siteIdOf(SiteVolumeId id) noexcept {
  return static_cast<std::uint8_t>(id >> 24);
}
constexpr std::uint32_t volumeIdOf(SiteVolumeId id) noexcept { return id & NO_VOLUME_ID; }
constexpr bool isValidSiteVolumeId(SiteVolumeId id) noexcept {
  return volumeIdOf(id) != NO_VOLUME_ID && siteIdOf(id) != NO_SITE_ID;
}

// 0 no site, 1 primary, 2 secondary, 3 tertiary site of a replicated system.
using SiteType = std::int32_t;
inline constexpr SiteType SITE_TYPE_NONE = 0;
inline constexpr SiteType SITE_TYPE_PRIMARY = 1;
inline constexpr SiteType SITE_TYPE_SECONDARY = 2;
inline constexpr SiteType SITE_TYPE_TERTIARY = 3;

// The service a server runs; routing considers the index (3) and name (1)
// services only.
using ServiceType = std::int32_t;
inline constexpr ServiceType SERVICE_NAME = 1;
inline constexpr ServiceType SERVICE_INDEX = 3;
constexpr bool isRoutedService(ServiceType service) noexcept {
  return service == SERVICE_INDEX || service == SERVICE_NAME;
}

// The server a statement or row is routed to. Invalid with volume id
// 0xFFFFFF; the master lookups store a whole SiteVolumeId in volumeId.
struct SiteTypeVolumeId {
  std::uint32_t volumeId = NO_VOLUME_ID;
  SiteType siteType = SITE_TYPE_NONE;

  bool isValid() const noexcept { return volumeId != NO_VOLUME_ID; }
  friend bool operator==(const SiteTypeVolumeId&, const SiteTypeVolumeId&) = default;
};

// The connect property DISTRIBUTION as the ordering reads it.
enum class DistributionMode : std::int32_t { Off = 0, Connection = 1, Statement = 2, All = 3 };
// Connection distribution: CONNECTION or ALL.
constexpr bool hasConnectionDistribution(DistributionMode mode) noexcept {
  return mode == DistributionMode::Connection || mode == DistributionMode::All;
}

// ---- Trace printers ----

// "[NOT VALID]", or "SITE: " with the site id in a field of width 3,
// " VOLUME: " and the volume id.
zqtc::ostream& printSiteVolumeId(zqtc::ostream& out, SiteVolumeId id);
// "[NOT VALID]", or "SITE TYPE: ", the site type's name, " VOLUME: " and
// the volume id.
zqtc::ostream& operator<<(zqtc::ostream& out, const SiteTypeVolumeId& id);
// "[NO SITE]", "PRIMARY", "SECONDARY", "TERTIARY", else "[UNKNOWN]".
const char* siteTypeName(SiteType type) noexcept;

}  // namespace ORVEX
