// ORVEX::PhysicalConnectionOwner: what a physical connection needs of the
// logical connection that owns it. The logical connection implements it;
// tests use testing/physical_connection_owner_double.h.
//
// Rules the implementations keep:
// * Every operation is called on the thread that runs the logical
//   connection's current call, under the physical connection's mutex; none
//   waits for that mutex.
// * No operation raises.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/error/connection_item.h"

namespace ORVEX {

class ConnectProperties;
class Error;
class RequestPacket;
class Location;

// What the open of a secondary or hint-routed session sends of another
// session of the same logical connection.
struct SessionOfConnection {
  std::int32_t serverConnectionId = -1;
  std::int64_t sessionId = 0;
  const char* host = "";  // zero-terminated, valid while the session lives
  std::int32_t port = 0;
};

class PhysicalConnectionOwner : public ConnectionItem {
 public:
  // The connect properties of the logical connection; the open sends a copy.
  virtual const ConnectProperties& getConnectProperties() const noexcept = 0;
  // Gives `packet` a buffer of `size` bytes (0: the connection's packet
  // size); 0, or 1 with the reason on `error`.
  virtual std::int32_t getRequestPacket(RequestPacket& packet, Error& error,
                                        std::uint64_t size) noexcept = 0;
  // A client info value (APPLICATION, APPLICATIONUSER), null when absent.
  virtual const char* getClientInfoValue(const char* name) const noexcept = 0;
  // The anchor and the primary physical connection ids (0: none).
  virtual std::int32_t getAnchorConnectionId() const noexcept = 0;
  virtual std::int32_t getPrimaryConnectionId() const noexcept = 0;
  // The session with client connection id `id`: false when it is not in
  // the set or no longer alive.
  virtual bool findSession(std::int32_t id, SessionOfConnection& out) const noexcept = 0;
  // The server's connect option: session context on secondary sessions.
  virtual bool supportsSessionContextOnSecondary() const noexcept = 0;
  // Tells the location manager that `location` became reachable or not.
  virtual void locationReachabilityChanged(const Location& location, bool reachable) noexcept = 0;

 protected:
  PhysicalConnectionOwner() = default;
};

}  // namespace ORVEX
