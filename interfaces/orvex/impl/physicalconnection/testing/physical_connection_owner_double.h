// Test support: a logical connection as far as a physical connection uses
// it (PhysicalConnectionOwner), with its state set field by field. Request
// buffers come from the protocol's FakePacketConnection; reachability
// changes and the sessions of the set are recorded in plain containers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/orvex/impl/physicalconnection/physical_connection_owner.h"
#include "interfaces/orvex/impl/properties/connect_properties.h"
#include "interfaces/orvex/impl/protocol/testing/packet_connection_doubles.h"
#include "interfaces/orvex/impl/routing/location.h"
#include "interfaces/orvex/impl/transport/host_address.h"
#include "zqt/base/allocator.h"

namespace ORVEX::testing {

class PhysicalConnectionOwnerDouble final : public PhysicalConnectionOwner {
 public:
  explicit PhysicalConnectionOwnerDouble(ErrorTraceRuntime* runtime = nullptr)
      : runtime_(runtime), properties(zqtc::allocator::get_default()) {}

  ErrorTraceRuntime* getErrorTraceRuntime() const noexcept override { return runtime_; }
  const ConnectProperties& getConnectProperties() const noexcept override { return properties; }
  std::int32_t getRequestPacket(RequestPacket& packet, Error& error,
                                std::uint64_t size) noexcept override {
    requestedSizes.push_back(size);
    return packets.getRequestPacket(packet, error, size);
  }
  const char* getClientInfoValue(const char* name) const noexcept override {
    const auto it = clientInfo.find(name);
    return it == clientInfo.end() ? nullptr : it->second.c_str();
  }
  std::int32_t getAnchorConnectionId() const noexcept override { return anchorId; }
  std::int32_t getPrimaryConnectionId() const noexcept override { return primaryId; }
  bool findSession(std::int32_t id, SessionOfConnection& out) const noexcept override {
    const auto it = sessions.find(id);
    if (it == sessions.end()) return false;
    out = it->second.first;
    out.host = it->second.second.c_str();
    return true;
  }
  bool supportsSessionContextOnSecondary() const noexcept override { return contextOnSecondary; }
  void locationReachabilityChanged(const Location& location, bool reachable) noexcept override {
    zqtc::string address;
    support::formatHostAndPort(location.host().data(), location.host().size(), location.port(),
                               address);
    reachability.emplace_back(std::string(address.data(), address.size()), reachable);
  }

  // A live session of the set with `id`.
  void addSession(std::int32_t id, std::int32_t serverConnectionId, std::int64_t sessionId,
                  const std::string& host, std::int32_t port) {
    SessionOfConnection s;
    s.serverConnectionId = serverConnectionId;
    s.sessionId = sessionId;
    s.port = port;
    sessions[id] = {s, host};
  }

 private:
  ErrorTraceRuntime* runtime_;

 public:
  ConnectProperties properties;
  FakePacketConnection packets;
  std::vector<std::uint64_t> requestedSizes;
  std::map<std::string, std::string> clientInfo;
  std::int32_t anchorId = 0;
  std::int32_t primaryId = 0;
  std::map<std::int32_t, std::pair<SessionOfConnection, std::string>> sessions;
  bool contextOnSecondary = false;
  std::vector<std::pair<std::string, bool>> reachability;  // address, reachable
};

}  // namespace ORVEX::testing
