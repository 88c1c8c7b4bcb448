#include "interfaces/orvex/impl/connection/site_type_name.h"

namespace ORVEX {

const char* siteTypeName(std::int32_t siteType) noexcept {
  switch (siteType) {
    case 0:
      return "[NO SITE]";
    case 1:
      return "PRIMARY";
    case 2:
      return "SECONDARY";
    case 3:
      return "TERTIARY";
    default:
      return "[UNKNOWN]";
  }
}

}  // namespace ORVEX
