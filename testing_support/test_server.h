// Test support: the Python test server (testserver/README.md) and its peers
// (a proxy launcher, the WebSocket bridge, the system of several servers, a
// KDC) as child processes of a test. A peer is started with its documented
// command line, `python3 -m calder_testserver.<module> ...`, with a port file
// whose number is read within a bound and --exit-on-stdin-eof, so that it
// ends with the test process (ChildProcess); every peer has a --lifetime of
// its own as well. A test asks testServerMissing() first and skips with its
// reason when the server cannot run here (scripts/setup installs all it needs).
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "testing_support/child_process.h"
#include "testing_support/command_output.h"
#include "testing_support/temporary_directory.h"

namespace testing_support {

// Where the test server's Python package lives: CALDER_TESTSERVER_DIR when
// set, else testserver/ of the source tree.
inline std::string testServerDirectory() {
  const char* set = std::getenv("CALDER_TESTSERVER_DIR");
  return set != nullptr && *set != '\0' ? std::string(set)
                                        : std::string(CALDER_SOURCE_DIR) + "/testserver";
}

// True when the module file `module` (e.g. "serve.py") of the package is there.
inline bool testServerHas(const std::string& module) {
  struct stat info;
  return stat((testServerDirectory() + "/calder_testserver/" + module).c_str(), &info) == 0;
}

// True when `program` is found in /usr/bin, /usr/sbin, /bin, /sbin or
// /usr/local/bin.
inline bool programInstalled(const std::string& program) {
  for (const char* dir : {"/usr/bin/", "/usr/sbin/", "/bin/", "/sbin/", "/usr/local/bin/"}) {
    if (access((std::string(dir) + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// True when python3 imports `module`.
inline bool pythonHas(const std::string& module) {
  const std::string command = "/usr/bin/python3 -c 'import " + module + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// The reason the test server's `module` cannot run here, or "".
inline std::string testServerMissing(const std::string& module = "serve.py") {
  if (!testServerHas(module)) {
    return "the test server's " + module + " is not in " + testServerDirectory() +
           "/calder_testserver (set CALDER_TESTSERVER_DIR)";
  }
  // Asked once a process: python3 starts for the answer, and every test
  // asks.
  static const bool lz4 = pythonHas("lz4.block");
  if (!lz4) return "python3-lz4 is not installed (scripts/setup)";
  return "";
}

// What `python3 -m calder_testserver.<module> <arguments>` prints (standard
// output and error), run to its end; its exit status into `*status`.
inline std::string runTestServerModule(const std::string& module, const std::string& arguments,
                                       int* status = nullptr) {
  const std::string command = "PYTHONPATH='" + testServerDirectory() +
                              "' PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -m calder_testserver." +
                              module + " " + arguments + " 2>&1";
  int rc = 0;
  std::string out = commandOutput(command, &rc);
  if (status != nullptr) *status = rc;
  return rc == -1 ? "(not started)" : out;
}

class PeerProcess {
 public:
  // Starts `python3 -m calder_testserver.<module> <arguments>` with
  // `portSwitch` (naming the port file) and --exit-on-stdin-eof added, and
  // waits at most `startBound` for the port. port() is 0 when it did not
  // come. With another switch than --port-file (the system's --ports-file,
  // a JSON object) it waits for the file to be written and leaves port()
  // 0; portFileText() reads it.
  PeerProcess(const std::string& module, const std::vector<std::string>& arguments,
              std::chrono::milliseconds startBound = std::chrono::seconds(20),
              const std::string& portSwitch = "--port-file")
      : singlePort_(portSwitch == "--port-file") {
    portFile_ = directory_.file("port");
    std::vector<std::string> argv = {"/usr/bin/python3", "-m", "calder_testserver." + module};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.push_back(portSwitch);
    argv.push_back(portFile_);
    argv.push_back("--exit-on-stdin-eof");
    process_ = std::make_unique<ChildProcess>(
        argv, directory_.file("output"),
        std::vector<std::string>{"PYTHONPATH=" + testServerDirectory(),
                                 "PYTHONDONTWRITEBYTECODE=1"});
    waitForPort(startBound);
  }
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  std::uint16_t port() const { return port_; }
  // What the peer wrote into its port file ("" before it wrote it).
  std::string portFileText() const { return readWholeFile(portFile_); }
  // What the peer wrote to its standard error and output so far.
  std::string output() const { return readWholeFile(directory_.file("output")); }
  const TemporaryDirectory& directory() const { return directory_; }
  // The peer's process id; -1 once it was stopped or ended (or when it did
  // not start).
  pid_t pid() const { return process_->pid(); }

  // SIGTERM, then after `bound` SIGKILL; reaps the process.
  void stop(std::chrono::milliseconds bound = std::chrono::seconds(5)) { process_->stop(bound); }

 private:
  void waitForPort(std::chrono::milliseconds bound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < until && process_->pid() > 0) {
      if (!singlePort_) {
        if (!portFileText().empty()) return;
      } else {
        std::ifstream in(portFile_);
        unsigned port = 0;
        if (in >> port && port > 0 && port < 65536) {
          port_ = static_cast<std::uint16_t>(port);
          return;
        }
      }
      if (!process_->running()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // Declared first: the child's output lies in it, so it goes last.
  TemporaryDirectory directory_;
  bool singlePort_;
  std::string portFile_;
  std::unique_ptr<ChildProcess> process_;
  std::uint16_t port_ = 0;
};

}  // namespace testing_support
