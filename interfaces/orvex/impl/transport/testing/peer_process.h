// Test support: a peer process (the test server, a proxy launcher, the
// WebSocket bridge) started with its documented command line, whose port is
// read from its port file within a bound, and which is stopped with SIGTERM
// and, after a bounded wait, SIGKILL. Its standard input is a pipe that the
// object closes when it stops (the peers take --exit-on-stdin-eof), so that
// a test that dies leaves no peer behind for long; every peer also has a
// --lifetime.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/temporary_directory_and_umask.h"

namespace ORVEX::testing {

// A private temporary directory (0700), removed with its files.
using platform::TemporaryDirectory;

// Where the test server's Python package lives: CALDER_TESTSERVER_DIR when
// set, else testserver/ of the source tree.
inline std::string testServerDirectory() {
  const char* set = std::getenv("CALDER_TESTSERVER_DIR");
  return set != nullptr && *set != '\0' ? std::string(set)
                                        : std::string(CALDER_SOURCE_DIR) + "/testserver";
}

// True when the module file `name` (e.g. "serve.py") of the package is there.
inline bool testServerHas(const std::string& module) {
  struct stat info;
  return stat((testServerDirectory() + "/calder_testserver/" + module).c_str(), &info) == 0;
}

// True when `program` is found on the PATH or at /usr/sbin, /usr/bin.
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

// What `python3 -m calder_testserver.<module> <arguments>` prints (standard
// output and error), run to its end; its exit status into `*status`.
inline std::string runTestServerModule(const std::string& module, const std::string& arguments,
                                       int* status = nullptr) {
  const std::string command = "PYTHONPATH='" + testServerDirectory() +
                              "' PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -m calder_testserver." +
                              module + " " + arguments + " 2>&1";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "(not started)";
  char chunk[4096];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
  const int rc = pclose(pipe);
  if (status != nullptr) *status = rc;
  return out;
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
    start(argv);
    waitForPort(startBound);
  }
  ~PeerProcess() { stop(); }
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  std::uint16_t port() const { return port_; }
  // What the peer wrote into its port file ("" before it wrote it).
  std::string portFileText() const { return platform::readWholeFile(portFile_); }
  // What the peer wrote to its standard error and output so far.
  std::string output() const { return platform::readWholeFile(directory_.file("output")); }
  const TemporaryDirectory& directory() const { return directory_; }
  // The peer's process id; -1 once it was stopped (or when it did not start).
  pid_t pid() const { return pid_; }

  // SIGTERM, then after `bound` SIGKILL; reaps the process.
  void stop(std::chrono::milliseconds bound = std::chrono::seconds(5)) {
    if (pid_ <= 0) return;
    if (stdin_ >= 0) {
      close(stdin_);
      stdin_ = -1;
    }
    kill(pid_, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + bound;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= until) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
  }

 private:
  void start(const std::vector<std::string>& argv) {
    // Everything the child needs is made before fork: the child of a
    // process with threads only calls what is safe there.
    std::vector<std::string> environment = {"PYTHONPATH=" + testServerDirectory(),
                                            "PYTHONDONTWRITEBYTECODE=1"};
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry(*e);
      if (entry.rfind("PYTHONPATH=", 0) != 0 && entry.rfind("PYTHONDONTWRITEBYTECODE=", 0) != 0) {
        environment.push_back(entry);
      }
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const std::string output = directory_.file("output");
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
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
    stdin_ = pipeFds[1];
  }

  void waitForPort(std::chrono::milliseconds bound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < until && pid_ > 0) {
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
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  TemporaryDirectory directory_;
  bool singlePort_;
  std::string portFile_;
  pid_t pid_ = -1;
  int stdin_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace ORVEX::testing
