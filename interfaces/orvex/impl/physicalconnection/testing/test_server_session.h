// Test support: a client runtime with all traces off, the test server
// started with the logon credentials "logon-user" / "logon-password", and a
// physical connection to it owned by a PhysicalConnectionOwnerDouble.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/client_runtime/client_runtime.h"
#include "interfaces/orvex/impl/physicalconnection/physical_connection.h"
#include "interfaces/orvex/impl/physicalconnection/testing/physical_connection_owner_double.h"
#include "interfaces/orvex/impl/physicalconnection/testing/test_locations.h"
#include "interfaces/orvex/impl/protocol/shared_reference.h"
#include "interfaces/orvex/impl/trace/trace_environment.h"
#include "interfaces/orvex/impl/transport/testing/test_server.h"
#include "testing_support/temporary_directory.h"

namespace ORVEX::testing {

inline const TraceEnvironment& physicalConnectionTestEnvironment() {
  static const TraceEnvironment environment(nullptr, nullptr, 42,
                                            platform::calendar_time{2024, 1, 2, 2, 3, 4, 5, 0});
  return environment;
}

inline ClientRuntimeSetup physicalConnectionTestSetup() {
  ClientRuntimeSetup s;
  s.environment = &physicalConnectionTestEnvironment();
  s.sharedMemoryFile = "/nonexistent/ORVEX.shm";
  return s;
}

// A runtime, an owner and physical connection 1 to 127.0.0.1:`port`.
class PhysicalSession {
 public:
  explicit PhysicalSession(std::uint16_t port)
      : runtime(physicalConnectionTestSetup()), owner(&runtime) {
    connection = makeShared<PhysicalConnection>(runtime.getAllocator(), 1, runtime, owner,
                                                hostLocation("127.0.0.1", port));
  }
  // A budget of `lengthMs` from now.
  ConnectBudget budget(std::int64_t lengthMs) const {
    return ConnectBudget{runtime.currentTimeMillis(), lengthMs};
  }

  ClientRuntime runtime;
  PhysicalConnectionOwnerDouble owner;
  SharedReference<PhysicalConnection> connection;
};

// The test server with the logon credentials and `options`; its received
// file is read by receivedLines.
class LogonTestServer {
 public:
  explicit LogonTestServer(const std::vector<std::string>& options = {}) {
    {
      std::ofstream credentials(directory_.file("credentials.json"));
      credentials << R"({"user": "logon-user", "password": "logon-password"})";
    }
    received_ = directory_.file("received.jsonl");
    std::vector<std::string> arguments = {"--credentials-file", directory_.file("credentials.json"),
                                          "--received-file", received_};
    arguments.insert(arguments.end(), options.begin(), options.end());
    server_ = std::make_unique<PeerProcess>("serve", serverArguments(arguments));
  }
  std::uint16_t port() const { return server_->port(); }
  std::string output() const { return server_->output(); }
  // The received file's lines that hold `text`.
  std::vector<std::string> receivedLines(const std::string& text) const {
    std::vector<std::string> lines;
    std::string all = testing_support::readWholeFile(received_);
    std::size_t at = 0;
    while (at < all.size()) {
      std::size_t end = all.find('\n', at);
      if (end == std::string::npos) end = all.size();
      const std::string line = all.substr(at, end - at);
      if (line.find(text) != std::string::npos) lines.push_back(line);
      at = end + 1;
    }
    return lines;
  }

 private:
  TemporaryDirectory directory_;
  std::string received_;
  std::unique_ptr<PeerProcess> server_;
};

}  // namespace ORVEX::testing
