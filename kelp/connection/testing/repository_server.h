// Test support: the test server with its repository (testserver/README.md,
// "The repository procedure"), started for one test with the user
// DEVELOPER in its user database (a SCRAM verifier; the password reaches
// the user tool through the environment, never a command line), and a
// fixture that opens a workspace and logs on to it through the parameters
// the tool reads. Bounded: the server starts within 60 s, ends with the
// test (SIGTERM, then SIGKILL after 5 s, and its standard input closed) and
// lives at most two minutes. A test skips when the server's Python
// packages are missing.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/connection/connection.h"
#include "kelp/objects/testing/open_workspace.h"
#include "testing_support/temporary_directory.h"
#include "testing_support/test_server.h"

namespace kelp_testing {

inline constexpr char kRepositoryUser[] = "developer";
inline constexpr char kRepositoryPassword[] = "repository-test-password";

// Why the repository tests cannot run here, or "".
inline std::string repositoryServerMissing() {
  return testing_support::testServerMissing("repository/dispatch.py");
}

class RepositoryServer {
 public:
  // theOptions: further switches of the server (testserver/README.md).
  explicit RepositoryServer(const std::vector<std::string>& theOptions = {}) {
    const std::string users = itsDirectory.file("users.sqlite");
    ::setenv("KELP_TEST_REPOSITORY_PASSWORD", kRepositoryPassword, 1);
    const std::string add = "PYTHONPATH='" + testing_support::testServerDirectory() +
                            "' PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -m "
                            "calder_testserver.users add --db '" +
                            users +
                            "' --user DEVELOPER --password-env KELP_TEST_REPOSITORY_PASSWORD "
                            "--method SCRAMSHA256 >/dev/null 2>&1";
    const int added = std::system(add.c_str());
    ::unsetenv("KELP_TEST_REPOSITORY_PASSWORD");
    if (added != 0) return;
    std::vector<std::string> anArguments = {"--user-db", users, "--log",
                                            itsDirectory.file("events.jsonl"), "--lifetime",
                                            "120"};
    anArguments.insert(anArguments.end(), theOptions.begin(), theOptions.end());
    itsProcess = std::make_unique<testing_support::PeerProcess>("serve", anArguments,
                                                                std::chrono::seconds(60));
  }
  RepositoryServer(const RepositoryServer&) = delete;
  RepositoryServer& operator=(const RepositoryServer&) = delete;

  std::uint16_t port() const { return itsProcess != nullptr ? itsProcess->port() : 0; }
  std::string hostName() const { return "127.0.0.1:" + std::to_string(port()); }
  std::string output() const { return itsProcess != nullptr ? itsProcess->output() : ""; }
  // The server's event log, one JSON object a line.
  std::string events() const {
    return testing_support::readWholeFile(itsDirectory.file("events.jsonl"));
  }

 private:
  // Declared first: the server's user database and log lie in it.
  testing_support::TemporaryDirectory itsDirectory;
  std::unique_ptr<testing_support::PeerProcess> itsProcess;
};

// An open workspace "ws" and a server of its own; logOn sets host, user and
// password as the command line would and connects.
class RepositoryServerTest : public OpenWorkSpaceTest {
 protected:
  void SetUp() override {
    OpenWorkSpaceTest::SetUp();
    const std::string missing = repositoryServerMissing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    itsServer = std::make_unique<RepositoryServer>(serverOptions());
    ASSERT_NE(itsServer->port(), 0) << itsServer->output();
  }
  void TearDown() override {
    if (!RepositoryAccess::Connection::isClosed()) RepositoryAccess::Connection::get().disconnect();
    itsServer.reset();
    OpenWorkSpaceTest::TearDown();
  }

  // Further switches of this fixture's server.
  virtual std::vector<std::string> serverOptions() const { return {}; }

  // The logon parameters of the server's user.
  void setLogon() const {
    setParameterValue(parameters::hostName(), zqtc::string(itsServer->hostName().c_str()));
    setParameterValue(parameters::userName(), zqtc::string(kRepositoryUser));
    setParameterValue(parameters::passWord(), zqtc::string(kRepositoryPassword));
  }
  void logOn() const {
    setLogon();
    RepositoryAccess::Connection::connect();
  }

  std::unique_ptr<RepositoryServer> itsServer;
};

}  // namespace kelp_testing
