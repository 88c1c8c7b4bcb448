// Test support: a logical connection of its own session runtime and a
// test server system (by default one member, "a", the master) started for it, with
// the connect properties and system switches given; requests carrying a
// command of the test server go through the connection's sqlaexecute.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/orvex/impl/connection/testing/session_runtime.h"
#include "interfaces/orvex/impl/connection/testing/test_server_commands.h"
#include "interfaces/orvex/impl/connection/testing/test_server_system.h"

namespace ORVEX::testing {

class ConnectedSystemConnection {
 public:
  using Settings = std::initializer_list<std::pair<const char*, const char*>>;

  // `members` as TestServerSystem takes them; the connection connects to
  // "a".
  explicit ConnectedSystemConnection(Settings settings = {},
                                     const std::vector<std::string>& systemOptions = {},
                                     const std::vector<std::string>& members = {"a,master"})
      : system_(members, systemOptions), c(s_.connection()), properties_(c.getAllocator()) {
    for (const auto& [name, value] : settings) properties_.setProperty(name, value);
  }
  // The reply gives its buffer back to the connection before it goes.
  ~ConnectedSystemConnection() {
    reply.release();
    s_.release(c);
  }
  ConnectedSystemConnection(const ConnectedSystemConnection&) = delete;
  ConnectedSystemConnection& operator=(const ConnectedSystemConnection&) = delete;

  ORVEX_Retcode connect() {
    const std::string hosts = system_.hostList({"a"});
    return c.connect(hosts.c_str(), EncodedString::NTS, kSystemUser, EncodedString::NTS,
                     kSystemPassword, EncodedString::NTS, ORVEX_StringEncodingType::Ascii,
                     properties_);
  }
  // A new session: the connection closed (DISCONNECT) and, once member "a"
  // has no session left, connected again.
  ORVEX_Retcode connectAnew() {
    c.close(ORVEX::Connection::CloseMode::DISCONNECT);
    if (!system_.waitForOpenSessions("a", 0)) return ORVEX_NOT_OK;
    return connect();
  }
  // sqlaexecute of an EXECUTEDIRECT of `command` on `id` with `flags`,
  // auto-commit as given; the reply in `reply`, the errors in `error`.
  ORVEX_Retcode execute(const std::string& command, std::uint32_t flags = 0, std::int32_t id = 0,
                        bool autoCommit = false) {
    RequestPacket request(nullptr, c.getAllocator());
    if (!buildCommandRequest(c, request, error, command, autoCommit)) return ORVEX_NOT_OK;
    reply.release();
    return c.sqlaexecute(id, request, reply, flags, error, false, true);
  }
  const TestServerSystem& system() const { return system_; }
  TestServerSystem& system() { return system_; }
  // The client runtime of the connection (its trace settings).
  ClientRuntime& runtime() { return s_.runtime; }
  // The servers go away: every later connect of `c` fails.
  void stopSystem() { system_.stop(); }

 private:
  TestServerSystem system_;
  SessionRuntime s_;

 public:
  Session::Connection& c;
  Error error{c.getAllocator()};
  ReplyPacket reply;

 private:
  ConnectProperties properties_;
};

}  // namespace ORVEX::testing
