// Test support: the test server (calder_testserver.serve) as a server that
// dies and comes back. kill() ends its process at once (SIGKILL: no reply,
// no goodbye, what its sessions left uncommitted gone); start() runs a new
// one on the same port with the same user database and SQL directory
// (--sql-directory), so that a client meets a server that went away, and,
// connecting again, the one that took its place, which holds what the
// first one committed. Users log on with SCRAMSHA256 verifiers (each
// password reaches the user tool through the environment). The event log
// of every run goes to one file that the test reads. Every wait is bounded.
#pragma once

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "interfaces/orvex/impl/transport/testing/test_server.h"

namespace ORVEX::testing {

class RestartableTestServer {
 public:
  // `options` go to every run beside the user database, the SQL directory
  // and the log.
  explicit RestartableTestServer(std::vector<std::string> options = {})
      : options_(std::move(options)) {}
  RestartableTestServer(const RestartableTestServer&) = delete;
  RestartableTestServer& operator=(const RestartableTestServer&) = delete;

  // A user of the user database, read by every later logon; false when the
  // user tool refused.
  bool addUser(const std::string& name, const std::string& password) {
    ::setenv("CALDER_RESTART_TEST_PASSWORD", password.c_str(), 1);
    int status = -1;
    runTestServerModule("users",
                        "add --db '" + directory_.file("users.sqlite") + "' --user '" + name +
                            "' --password-env CALDER_RESTART_TEST_PASSWORD --method SCRAMSHA256",
                        &status);
    ::unsetenv("CALDER_RESTART_TEST_PASSWORD");
    return status == 0;
  }

  // Starts the server: the first time on a free port, later on that port
  // again. A server that cannot take its port (another process of the
  // machine holds it for a moment) ends at once: it is started again until
  // `bound` has passed. False when none listened by then.
  bool start(std::chrono::milliseconds bound = std::chrono::seconds(30)) {
    std::vector<std::string> arguments = options_;
    arguments.insert(arguments.end(),
                     {"--user-db", directory_.file("users.sqlite"), "--sql-directory",
                      directory_.path(), "--log", directory_.file("events.jsonl")});
    if (port_ != 0) {
      arguments.push_back("--port");
      arguments.push_back(std::to_string(port_));
    }
    const auto until = std::chrono::steady_clock::now() + bound;
    do {
      process_ = std::make_unique<PeerProcess>("serve", serverArguments(arguments));
      if (process_->port() != 0 && (port_ == 0 || process_->port() == port_)) {
        port_ = process_->port();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (port_ != 0 && std::chrono::steady_clock::now() < until);
    return false;
  }
  // Ends the running server at once, as a crash would; reaped.
  void kill() {
    if (process_ == nullptr) return;
    if (process_->pid() > 0) ::kill(process_->pid(), SIGKILL);
    process_.reset();
  }

  std::uint16_t port() const { return port_; }
  // "127.0.0.1:PORT".
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  // What the running server wrote to its standard output and error.
  std::string output() const { return process_ == nullptr ? "" : process_->output(); }
  // The event log of every run, one JSON object a line.
  std::string events() const {
    return testing_support::readWholeFile(directory_.file("events.jsonl"));
  }
  // The events named `event` in the log.
  std::ptrdiff_t countEvents(const std::string& event) const {
    const std::string log = events();
    const std::regex line("\"event\": \"" + event + "\"");
    return std::distance(std::sregex_iterator(log.begin(), log.end(), line),
                         std::sregex_iterator());
  }
  // Waits at most `bound` until the log holds `count` events named `event`.
  bool waitForEvents(const std::string& event, std::ptrdiff_t count,
                     std::chrono::milliseconds bound = std::chrono::seconds(20)) const {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (countEvents(event) < count) {
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

 private:
  TemporaryDirectory directory_;  // users, SQL database, log; outlives every run
  std::vector<std::string> options_;
  std::unique_ptr<PeerProcess> process_;
  std::uint16_t port_ = 0;
};

}  // namespace ORVEX::testing
