// ORVEX::ServerLocation: the server location a physical connection is
// opened to, as far as the physical connection uses it: host, port, an
// optional WebSocket URL, the site type and whether the location is known
// to be reachable. The connection keeps its own copy.
#pragma once

#include <cstdint>
#include <string>

namespace ORVEX {

struct ServerLocation {
  std::string host;
  std::uint16_t port = 0;
  std::string webSocketUrl;  // empty: a plain socket
  std::int32_t siteType = 0;
  std::int32_t siteVolumeId = -1;  // -1 until known
  bool reachable = true;

  // The address text: the host without surrounding white space, in
  // brackets when it holds a colon and does not begin with "[", then ":"
  // and the port when that is 1 to 65535.
  std::string address() const;
};

}  // namespace ORVEX
