// ORVEX::ClientFactory, the runtime's factory of transport objects: host
// name resolution for the sockets, and the idle-ping worker and its work
// items. Tests derive from it to resolve host names into the addresses
// they choose.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/protocol/packet_connection.h"
#include "platform/socket.h"
#include "zqt/base/vector.h"

namespace zqtc {
class allocator;
}

namespace ORVEX {

class IdlePing;
class IdleThread;

// The addresses one lookup gave, in the resolver's order, on the
// allocator of the lookup.
using AddrInfoList = zqtc::vector<platform::socket_address>;

class ClientFactory {
 public:
  virtual ~ClientFactory() = default;

  // Resolves `host` with the service text `service` (a port in decimal)
  // for TCP stream sockets of `family` into `out` (emptied first, on its
  // own allocator). A failure of the resolver raises
  // ERR_NETWORK_HOSTNAME_LOOKUP_ERROR with host, gairc (the resolver's
  // code) and gaimsg (its text, at most 1024 bytes, without line breaks).
  virtual void lookupHost(const char* host, const char* service, platform::address_family family,
                          AddrInfoList& out);
  // An idle-ping worker thread on `allocator`; null when there is no memory.
  // The caller owns it (destroy it through the allocator).
  virtual IdleThread* createIdleThread(zqtc::allocator& allocator) noexcept;
  // An idle-ping work item for `connection` on `allocator`; null when there
  // is no memory.
  virtual IdlePing* createIdlePing(const PhysicalConnectionHandle& connection,
                                   std::int64_t intervalSeconds, bool pingDuringRequest,
                                   zqtc::allocator& allocator) noexcept;

  // The factory of the default runtime; never destroyed.
  static ClientFactory& system() noexcept;
};

}  // namespace ORVEX
