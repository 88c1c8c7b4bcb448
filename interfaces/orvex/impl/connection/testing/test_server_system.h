// Test support: the test server as a system of several servers
// (calder_testserver.system, testserver/README.md), each member given as a
// --member switch, with the user "logon-user" / "logon-password" in its
// user database (a SCRAM verifier only; the password reaches the user tool
// through the environment), and its event log readable by the test. Bounded: the system starts
// within 20 s and lives at most two minutes.
#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/orvex/impl/physicalconnection/testing/real_logon_test_server.h"
#include "interfaces/orvex/impl/transport/testing/test_server.h"

namespace ORVEX::testing {

inline constexpr char kSystemUser[] = "logon-user";
inline constexpr char kSystemPassword[] = "logon-password";

class TestServerSystem {
 public:
  // `members`: the values of the --member switches ("a,master,volume=1").
  explicit TestServerSystem(const std::vector<std::string>& members,
                            const std::vector<std::string>& options = {}) {
    users_.add(RealLogonUser{kSystemUser, kSystemPassword, "SCRAMSHA256"});
    // Members answer that they run arrays completely, as servers do.
    std::vector<std::string> arguments = {"--user-db",    users_.path(),
                                          "--log",        directory_.file("events.jsonl"),
                                          "--capability", "CompleteArrayExecution"};
    for (const std::string& member : members) {
      arguments.push_back("--member");
      arguments.push_back(member);
    }
    arguments.insert(arguments.end(), options.begin(), options.end());
    process_ = std::make_unique<PeerProcess>("system", serverArguments(arguments),
                                             std::chrono::seconds(20), "--ports-file");
  }

  // The port of member `name`; 0 when the system did not start or has no
  // such member.
  std::uint16_t port(const std::string& name) const {
    const std::regex entry("\"" + name + "\": ([0-9]+)");
    std::smatch match;
    const std::string text = process_->portFileText();
    return std::regex_search(text, match, entry)
               ? static_cast<std::uint16_t>(std::stoul(match[1].str()))
               : 0;
  }
  bool started() const { return !process_->portFileText().empty(); }
  // Ends every member at once (bounded); the event log stays readable.
  void stop() { process_->stop(); }
  // Gives the system's user another password: a later logon with the old
  // one is refused (code 10). False when the user tool refused.
  bool setPassword(const std::string& password) {
    return users_.add(RealLogonUser{kSystemUser, password, "SCRAMSHA256"});
  }
  // A further user in the user database (its verifier of `method`), read
  // by every later logon. False when the user tool refused.
  bool addUser(const std::string& name, const std::string& password,
               const std::string& method = "SCRAMSHA256") {
    return users_.add(RealLogonUser{name, password, method});
  }
  // A `ticket` of `method` (JWT, SAML) standing for the database user
  // `user`, read by every later logon. False when the user tool refused.
  bool addTicket(const std::string& method, const std::string& user, const std::string& ticket) {
    return users_.addTicket(method, user, ticket);
  }
  // "127.0.0.1:PORT" of each member, joined by ";".
  std::string hostList(std::initializer_list<const char*> names) const {
    std::string list;
    for (const char* name : names) {
      if (!list.empty()) list += ';';
      list += "127.0.0.1:" + std::to_string(port(name));
    }
    return list;
  }
  // The requests member `name` received so far.
  std::ptrdiff_t requests(const std::string& name) const { return countEvents("request", name); }
  // The sessions of member `name` that a client opened and has not closed
  // yet, as its event log tells (accepted minus closed connections).
  std::ptrdiff_t openSessions(const std::string& name) const {
    return countEvents("accept", name) - countEvents("closed", name);
  }
  // Waits at most `bound` for `name` to hold `sessions` open sessions.
  bool waitForOpenSessions(const std::string& name, std::ptrdiff_t sessions,
                           std::chrono::milliseconds bound = std::chrono::seconds(5)) const {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (openSessions(name) != sessions) {
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }
  std::string output() const { return process_->output(); }
  // The event log's lines of `event` of member `name`.
  std::ptrdiff_t countEvents(const char* event, const std::string& name) const {
    const std::string log = events();
    const std::regex line("\"event\": \"" + std::string(event) + "\"[^\\n]*\"member\": \"" + name +
                          "\"");
    return std::distance(std::sregex_iterator(log.begin(), log.end(), line),
                         std::sregex_iterator());
  }
  // The event log, one JSON object a line.
  std::string events() const { return testing_support::readWholeFile(directory_.file("events.jsonl")); }

 private:
  RealLogonUserDatabase users_;
  TemporaryDirectory directory_;
  std::unique_ptr<PeerProcess> process_;
};

}  // namespace ORVEX::testing
