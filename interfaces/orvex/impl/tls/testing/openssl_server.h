// Test support: `openssl s_server` on a loopback port for one connection,
// started with a certificate of the test set, its standard input the bytes
// it sends to the client (half a second after its start, so that the
// handshake comes first) and, two seconds later, its end, at which the
// server closes the connection; its output in a file. The port is
// read from its "ACCEPT" line within a bound; its process group is killed
// when the object goes, and the server has a bound of its own (timeout).
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "testing_support/temporary_directory.h"

namespace ORVEX::testing {

class OpensslServer {
 public:
  // `options`: further s_server options (-tls1, -cert_chain ...).
  OpensslServer(const std::string& certificate, const std::string& key, const std::string& send,
                const std::vector<std::string>& options = {})
      : directory_("calder-s-server") {
    std::ofstream(directory_.file("send"), std::ios::binary) << send;
    std::string command = "(sleep 0.5; cat '" + directory_.file("send") +
                          "'; sleep 2) | exec timeout 60 openssl s_server -accept 127.0.0.1:0 "
                          "-naccept 1 -cert '" +
                          certificate + "' -key '" + key + "'";
    for (const std::string& option : options) command += " '" + option + "'";
    command += " > '" + directory_.file("output") + "' 2>&1";
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);  // the shell, its sleeps and the server: one group to end
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (port_ == 0 && std::chrono::steady_clock::now() < until) {
      const std::string text = output();
      const std::size_t at = text.find("ACCEPT 127.0.0.1:");
      if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
        port_ = static_cast<std::uint16_t>(std::stoi(text.substr(at + 17)));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~OpensslServer() {
    if (pid_ > 0) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  OpensslServer(const OpensslServer&) = delete;
  OpensslServer& operator=(const OpensslServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::string output() const { return testing_support::readWholeFile(directory_.file("output")); }

 private:
  testing_support::TemporaryDirectory directory_;
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace ORVEX::testing
