// Test support: the test server with its repository (testserver/README.md,
// "The repository procedure"), started for one test with the user
// DEVELOPER in its user database (a SCRAM verifier; the password reaches
// the user tool through the environment, never a command line), and a
// fixture that opens a workspace and logs on to it through the parameters
// the tool reads. Bounded: the server starts within 20 s, ends with the
// test (SIGTERM, then SIGKILL after 5 s, and its standard input closed) and
// lives at most two minutes. A test skips when the server's Python
// packages are missing.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/connection/connection.h"
#include "kelp/objects/testing/open_workspace.h"
#include "platform/testing/temporary_directory_and_umask.h"

namespace kelp_testing {

inline constexpr char kRepositoryUser[] = "developer";
inline constexpr char kRepositoryPassword[] = "repository-test-password";

inline std::string testServerDirectory() {
  const char* set = std::getenv("CALDER_TESTSERVER_DIR");
  return set != nullptr && *set != '\0' ? std::string(set)
                                        : std::string(CALDER_SOURCE_DIR) + "/testserver";
}

// Why the repository tests cannot run here, or "".
inline std::string repositoryServerMissing() {
  struct stat info;
  if (stat((testServerDirectory() + "/calder_testserver/repository/dispatch.py").c_str(), &info) !=
      0)
    return "the test server's repository is not in " + testServerDirectory();
  if (std::system("/usr/bin/python3 -c 'import lz4.block' >/dev/null 2>&1") != 0)
    return "python3-lz4 is not installed (scripts/setup)";
  return "";
}

class RepositoryServer {
 public:
  // theOptions: further switches of the server (testserver/README.md).
  explicit RepositoryServer(const std::vector<std::string>& theOptions = {}) {
    const std::string users = itsDirectory.file("users.sqlite");
    ::setenv("KELP_TEST_REPOSITORY_PASSWORD", kRepositoryPassword, 1);
    const std::string add = "PYTHONPATH='" + testServerDirectory() +
                            "' PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -m "
                            "calder_testserver.users add --db '" +
                            users +
                            "' --user DEVELOPER --password-env KELP_TEST_REPOSITORY_PASSWORD "
                            "--method SCRAMSHA256 >/dev/null 2>&1";
    const int added = std::system(add.c_str());
    ::unsetenv("KELP_TEST_REPOSITORY_PASSWORD");
    if (added != 0) return;
    std::vector<std::string> anArguments = {"/usr/bin/python3",
                                            "-m",
                                            "calder_testserver.serve",
                                            "--user-db",
                                            users,
                                            "--port-file",
                                            itsDirectory.file("port"),
                                            "--log",
                                            itsDirectory.file("events.jsonl"),
                                            "--lifetime",
                                            "120",
                                            "--exit-on-stdin-eof"};
    anArguments.insert(anArguments.end(), theOptions.begin(), theOptions.end());
    start(anArguments);
  }
  ~RepositoryServer() { stop(); }
  RepositoryServer(const RepositoryServer&) = delete;
  RepositoryServer& operator=(const RepositoryServer&) = delete;

  std::uint16_t port() const { return itsPort; }
  std::string hostName() const { return "127.0.0.1:" + std::to_string(itsPort); }
  std::string output() const { return platform::readWholeFile(itsDirectory.file("output")); }
  // The server's event log, one JSON object a line.
  std::string events() const { return platform::readWholeFile(itsDirectory.file("events.jsonl")); }

 private:
  void start(const std::vector<std::string>& theArguments) {
    std::vector<std::string> environment = {"PYTHONPATH=" + testServerDirectory(),
                                            "PYTHONDONTWRITEBYTECODE=1"};
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry(*e);
      if (entry.rfind("PYTHONPATH=", 0) != 0) environment.push_back(entry);
    }
    std::vector<char*> args;
    for (const std::string& a : theArguments) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const std::string output = itsDirectory.file("output");
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
    itsPid = fork();
    if (itsPid == 0) {
      dup2(pipeFds[0], 0);
      const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
      }
      execve(args[0], args.data(), envp.data());
      _exit(127);
    }
    close(pipeFds[0]);
    itsStdin = pipeFds[1];
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until && itsPid > 0) {
      std::ifstream in(itsDirectory.file("port"));
      unsigned port = 0;
      if (in >> port && port > 0 && port < 65536) {
        itsPort = static_cast<std::uint16_t>(port);
        return;
      }
      int status = 0;
      if (waitpid(itsPid, &status, WNOHANG) == itsPid) {
        itsPid = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  void stop() {
    if (itsPid <= 0) return;
    if (itsStdin >= 0) close(itsStdin);
    kill(itsPid, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (waitpid(itsPid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= until) {
        kill(itsPid, SIGKILL);
        waitpid(itsPid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    itsPid = -1;
  }

  platform::TemporaryDirectory itsDirectory;
  pid_t itsPid = -1;
  int itsStdin = -1;
  std::uint16_t itsPort = 0;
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
