// Test support: a test server system of the members given, and a logical
// connection of its own session runtime connected to member "a" (the
// anchor), to which a test adds a second physical connection. The
// connection is released before the system stops.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/connection/testing/session_runtime.h"
#include "interfaces/orvex/impl/connection/testing/test_server_system.h"

namespace ORVEX::testing {

class TwoSessionConnection {
 public:
  explicit TwoSessionConnection(const std::vector<std::string>& members,
                                const std::vector<std::string>& systemOptions = {})
      : system(members, systemOptions), c(s_.connection()) {
    if (!system.started()) {
      failure = "the system did not start: " + system.output();
    } else if (connectAsSystemUser(c, system.hostList({"a"}),
                                   ConnectProperties(c.getAllocator())) != ORVEX_OK) {
      failure = std::string("connect: ") + c.error().getErrorText();
    } else {
      anchor = c.getAnchorConnectionId();
    }
  }
  ~TwoSessionConnection() { s_.release(c); }
  TwoSessionConnection(const TwoSessionConnection&) = delete;
  TwoSessionConnection& operator=(const TwoSessionConnection&) = delete;

  // Opens the second physical connection for `target`: false (with
  // `failure` set) unless a session other than the anchor serves it.
  bool openSecond(SiteTypeVolumeId target) {
    second = c.openConnection(target, c.error(), false);
    if (second != 0 && second != anchor) return true;
    failure = std::string("second session: ") + c.error().getErrorText();
    return false;
  }

  TestServerSystem system;
  // Empty while the connection and its sessions stand, else what failed.
  std::string failure;

 private:
  SessionRuntime s_;

 public:
  Session::Connection& c;
  std::int32_t anchor = 0;
  std::int32_t second = 0;
};

}  // namespace ORVEX::testing
