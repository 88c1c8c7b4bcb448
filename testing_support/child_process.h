// Test support: a program started by a test as a child process (fork and
// execve) and ended with it. Its standard output and error go into one file;
// its standard input is a pipe that the object closes when it stops, so that
// a peer that reads it (a server started with --exit-on-stdin-eof) ends by
// itself when the test process dies. Every wait has a bound: stop() sends
// SIGTERM, then SIGKILL once the bound has passed, and reaps the child.
// Everything the child needs is built before fork, so that the child of a
// process with threads calls only what is safe there.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class ChildProcess {
 public:
  // Starts argv[0] (a path, not looked up on the PATH) with `argv`, in this
  // process's environment where each "NAME=value" of `environment` takes the
  // place of NAME's entry; output into `outputFile` (made, mode 0600).
  // pid() is -1 when the child could not be started.
  ChildProcess(const std::vector<std::string>& argv, const std::string& outputFile,
               const std::vector<std::string>& environment = {}) {
    std::vector<std::string> entries = environment;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry(*e);
      bool replaced = false;
      for (const std::string& own : environment) {
        const std::size_t name = own.find('=');
        replaced = replaced || entry.compare(0, name + 1, own, 0, name + 1) == 0;
      }
      if (!replaced) entries.push_back(entry);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : entries) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    int pipeFds[2];
    if (argv.empty() || pipe2(pipeFds, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(pipeFds[0], 0);
      const int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
      }
      execve(args[0], args.data(), envp.data());
      _exit(127);
    }
    close(pipeFds[0]);
    if (pid_ < 0) {
      close(pipeFds[1]);
      return;
    }
    stdin_ = pipeFds[1];
  }
  ~ChildProcess() { stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The child's process id; -1 once it has ended and was reaped (or when it
  // did not start).
  pid_t pid() const { return pid_; }

  // True while the child runs; reaps it, without waiting, once it ended.
  bool running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    pid_ = -1;
    exitStatus_ = status;
    return false;
  }

  // Waits at most `bound` for the child to end; its wait status, or nothing
  // when it still runs then.
  std::optional<int> waitForExit(std::chrono::milliseconds bound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (running()) {
      if (std::chrono::steady_clock::now() >= until) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return exitStatus_;
  }

  // Closes the child's standard input, sends SIGTERM and, when it has not
  // ended after `bound`, SIGKILL; reaps it.
  void stop(std::chrono::milliseconds bound = std::chrono::seconds(5)) {
    if (stdin_ >= 0) {
      close(stdin_);
      stdin_ = -1;
    }
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (waitForExit(bound)) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    exitStatus_ = status;
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  std::optional<int> exitStatus_;
};

}  // namespace testing_support
