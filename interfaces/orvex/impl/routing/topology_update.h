// A topology as a server sent it in a TOPOLOGY INFORMATION part (kind 15),
// read and checked before anything follows it.
//
// Part layout: the argument count is the number of lines; each line is an
// int16 option count and its options (id byte, type byte, value two bytes
// after the option). Values are read at the width their id implies:
//
// | id | option       | value                              | record field  |
// |----|--------------|------------------------------------|---------------|
// | 1  | Host         | int16 length and bytes             | host          |
// | 2  | Port         | int32                              | port          |
// | 3  | HostText     | int16 length and bytes             | hostText      |
// | 4  | HostNumber   | 64-bit IEEE real                   | hostNumber    |
// | 5  | SiteVolumeId | int32                              | siteVolumeId  |
// | 6  | Master       | byte, non-zero true                | master        |
// | 7  | Own          | byte: the server of this session   | own           |
// | 8  | Service      | int32                              | service       |
// | 10 | Standby      | byte                               | standby       |
// | 13 | SiteType     | int32                              | siteType      |
//
// Other ids are skipped. The host option may carry "host:port" (IPv6 in
// brackets), whose port replaces option 2; on a WebSocket connection it is
// "ws://host:port/path", split into host, port and WebSocket path.
//
// A topology is refused whole, with a DISTRIBUTION trace line at ERROR,
// when:
//
// | check                                                  | refusal               |
// |--------------------------------------------------------|-----------------------|
// | the part's lines or options cannot be stepped over     | MalformedPart         |
// | a host that does not parse, a port outside 1 to 65535  | InvalidHostOrPort     |
// | the own line's port is not the port the client used    | PortForwarding        |
// | the own line has no valid site/volume id               | InvalidOwnId          |
// | no line is the own one                                 | MissingOwnTopology    |
// | two lines have the same site/volume id and site type   | DuplicateId           |
// | no line is a master of service 3 or 1                  | NoMaster              |
//
// An accepted TopologyUpdate is the only input SystemInfo and the location
// manager take a topology from. Its texts point into the part: it must not
// outlive the reply.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/routing/location.h"
#include "zqt/base/allocator.h"
#include "zqt/base/vector.h"

namespace Communication::Protocol {
class Part;
}

namespace ORVEX {

class TraceRuntime;

enum class TopologyRefusal : std::int32_t {
  None = 0,
  MalformedPart,
  InvalidHostOrPort,
  PortForwarding,
  InvalidOwnId,
  MissingOwnTopology,
  DuplicateId,
  NoMaster,
};

// The reason text of a refusal ("INVALID TOPOLOGY HOST OR PORT", "PORT
// FORWARDING", ...); "" for None.
const char* topologyRefusalReason(TopologyRefusal refusal) noexcept;

// What the connection that received the part knows about it.
struct TopologyReceipt {
  std::uint16_t connectPort = 0;  // the port of the session's location
  bool webSocket = false;         // the session runs over a WebSocket
  TraceRuntime* runtime = nullptr;
};

class TopologyUpdate {
 public:
  explicit TopologyUpdate(zqtc::allocator& a) noexcept : records_(a) {}

  // Reads and checks the part (a view without part, or one of 0 lines,
  // gives an empty accepted topology). On a refusal the update is emptied.
  TopologyRefusal read(const Communication::Protocol::Part& part, const TopologyReceipt& receipt);

  const zqtc::vector<TopologyUpdateRecord>& records() const noexcept { return records_; }
  bool empty() const noexcept { return records_.empty(); }
  // The own line's identity.
  SiteVolumeId ownSiteVolumeId() const noexcept { return ownSiteVolumeId_; }
  SiteType ownSiteType() const noexcept { return ownSiteType_; }
  // Two or more distinct site ids among the lines of service 3 or 1 with a
  // valid id.
  bool isMultiSite() const noexcept { return siteCount_ >= 2; }
  // Those lines, divided by the number of their sites when there are two
  // or more.
  std::int32_t indexServerCount() const noexcept { return indexServerCount_; }

 private:
  TopologyRefusal refuse(TopologyRefusal refusal) noexcept;

  zqtc::vector<TopologyUpdateRecord> records_;
  SiteVolumeId ownSiteVolumeId_ = NO_SITE_VOLUME_ID;
  SiteType ownSiteType_ = SITE_TYPE_NONE;
  std::uint32_t siteCount_ = 0;
  std::int32_t indexServerCount_ = 0;
};

}  // namespace ORVEX
