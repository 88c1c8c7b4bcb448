// Test support: routing-layer locations for physical connections that
// tests build by hand, on the default allocator (they may outlive the
// runtime of a test).
#pragma once

#include <cstdint>
#include <cstring>

#include "interfaces/orvex/impl/routing/location.h"
#include "zqt/base/allocator.h"

namespace ORVEX::testing {

// A server-list location: `host` (lower-cased) and `port`, reachable, no
// site/volume id.
inline LocationHandle hostLocation(const char* host, std::uint16_t port) {
  return makeLocation(zqtc::allocator::get_default(), host, std::strlen(host), port);
}

// A topology location of `siteVolumeId` and `siteType` on "db1:30015".
inline LocationHandle siteLocation(SiteVolumeId siteVolumeId, SiteType siteType) {
  TopologyUpdateRecord record;
  record.siteVolumeId = siteVolumeId;
  record.siteType = siteType;
  record.host = {"db1", 3};
  record.port = 30015;
  return makeLocation(zqtc::allocator::get_default(), record);
}

}  // namespace ORVEX::testing
