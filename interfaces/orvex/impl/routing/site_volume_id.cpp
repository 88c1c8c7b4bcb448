#include "interfaces/orvex/impl/routing/site_volume_id.h"

#include "zqt/base/ostream.h"

namespace ORVEX {

zqtc::ostream& printSiteVolumeId(zqtc::ostream& out, SiteVolumeId id) {
  if (!isValidSiteVolumeId(id)) return out << "[NOT VALID]";
  out << "SITE: ";
  out.width(3);
  return out << static_cast<std::uint32_t>(siteIdOf(id)) << " VOLUME: " << volumeIdOf(id);
}

zqtc::ostream& operator<<(zqtc::ostream& out, const SiteTypeVolumeId& id) {
  if (!id.isValid()) return out << "[NOT VALID]";
  return out << "SITE TYPE: " << siteTypeName(id.siteType) << " VOLUME: " << id.volumeId;
}

const char* siteTypeName(SiteType type) noexcept {
  switch (type) {
    case SITE_TYPE_NONE:
      return "[NO SITE]";
    case SITE_TYPE_PRIMARY:
      return "PRIMARY";
    case SITE_TYPE_SECONDARY:
      return "SECONDARY";
    case SITE_TYPE_TERTIARY:
      return "TERTIARY";
    default:
      return "[UNKNOWN]";
  }
}

}  // namespace ORVEX
