// Test support: a client runtime with every trace off and the session
// environment on it, for tests of the logical connection, and its connect
// to the test server system.
#pragma once

#include <gtest/gtest.h>

#include "interfaces/orvex/impl/client_runtime/client_runtime.h"
#include "interfaces/orvex/impl/connection/connection.h"
#include "interfaces/orvex/impl/connection/environment.h"
#include "interfaces/orvex/impl/connection/testing/test_server_system.h"
#include "interfaces/orvex/impl/physicalconnection/testing/test_server_session.h"

namespace ORVEX::testing {

class SessionRuntime {
 public:
  SessionRuntime() : runtime(physicalConnectionTestSetup()) {
    environment = Session::Environment::make(runtime);
  }
  ~SessionRuntime() { Session::Environment::destroy(environment); }
  SessionRuntime(const SessionRuntime&) = delete;
  SessionRuntime& operator=(const SessionRuntime&) = delete;

  // A new connection of the environment; given back by release.
  Session::Connection& connection() {
    return *static_cast<Session::Connection*>(
        environment->getConnection(environment->getAllocator()));
  }
  void release(Session::Connection& connection) { environment->releaseConnection(&connection); }

  ClientRuntime runtime;
  Session::Environment* environment = nullptr;
};

// Connects `c` to the server list `hosts` as the test server system's user
// with `properties`.
inline ORVEX_Retcode connectAsSystemUser(Session::Connection& c, const std::string& hosts,
                                         const ConnectProperties& properties) {
  return c.connect(hosts.c_str(), EncodedString::NTS, kSystemUser, EncodedString::NTS,
                   kSystemPassword, EncodedString::NTS, ORVEX_StringEncodingType::Ascii,
                   properties);
}

}  // namespace ORVEX::testing
