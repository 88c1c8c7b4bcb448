// The authenticate-and-connect exchange over a real socket against the test
// server's logon dialogue, with the SCRIPTED initiator: a logon that
// succeeds, and each of the server's fault switches with the error the
// client ends with.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/client_runtime/authenticate_and_connect.h"
#include "interfaces/orvex/impl/client_runtime/client_runtime.h"
#include "interfaces/orvex/impl/client_runtime/runtime_error_record.h"
#include "interfaces/orvex/impl/client_runtime/testing/scripted_logon_initiator.h"
#include "interfaces/orvex/impl/protocol/packet.h"
#include "interfaces/orvex/impl/trace/trace_environment.h"
#include "interfaces/orvex/impl/transport/testing/channel.h"
#include "interfaces/orvex/impl/transport/testing/test_server.h"
#include "zqt/base/allocator.h"

namespace ORVEX {
namespace {

namespace P = Communication::Protocol;

constexpr platform::calendar_time kLogonTestTime = {2024, 1, 2, 2, 3, 4, 5, 0};
const TraceEnvironment kLogonTestEnvironment(nullptr, nullptr, 42, kLogonTestTime);

// A logon of "logon-user" / "logon-password" against a test server started
// with `options`.
class ServerLogon {
 public:
  explicit ServerLogon(const std::vector<std::string>& options, std::int32_t timeoutMs = 5000)
      : runtime_([] {
          ClientRuntimeSetup s;
          s.environment = &kLogonTestEnvironment;
          s.sharedMemoryFile = "/nonexistent/ORVEX.shm";
          return s;
        }()),
        storage_(kBufferSize, 0) {
    {
      std::ofstream credentials(directory_.file("credentials.json"));
      credentials << R"({"user": "logon-user", "password": "logon-password"})";
    }
    received_ = directory_.file("received.jsonl");
    std::vector<std::string> arguments = {"--credentials-file", directory_.file("credentials.json"),
                                          "--received-file", received_};
    arguments.insert(arguments.end(), options.begin(), options.end());
    server_ = std::make_unique<testing::PeerProcess>("serve", testing::serverArguments(arguments));
    timeoutMs_ = timeoutMs;
  }
  ~ServerLogon() {
    if (reply_ != nullptr && reply_ != storage_.data()) {
      zqtc::allocator::deallocate(runtime_.getAllocator(), reply_);
    }
  }

  bool started() const { return server_->port() != 0; }

  bool run() {
    std::uint64_t packetSize = 0;
    std::uint64_t packetSizeLimit = 0;
    if (!runtime_.openCommunication(testing::uriFor(server_->port()).c_str(), channel_, packetSize,
                                    packetSizeLimit, error, 5000)) {
      return false;
    }
    P::Packet(storage_.data(), kBufferSize)
        .setVarpartSize(static_cast<std::uint32_t>(kBufferSize - P::PacketHeader::SIZE));
    AuthenticateArguments a;
    a.channel = &channel_;
    a.user = user_.data();
    a.userLength = user_.size();
    a.password = password_.data();
    a.passwordLength = password_.size();
    a.packet = storage_.data();
    a.reply = &reply_;
    a.timeoutMs = timeoutMs_;
    a.application = "app";
    a.applicationUser = "appuser";
    a.allocator = &runtime_.getAllocator();
    a.initiator = &initiator;
    return runtime_.authenticateAndConnect(a, error);
  }
  // The reply's first segment kind (5: ERROR).
  std::uint8_t replySegmentKind() const {
    return reply_ == nullptr ? 0 : reply_[P::PacketHeader::SIZE + 12];
  }
  // The received file's lines that hold `text`.
  std::vector<std::string> receivedLines(const std::string& text) const {
    std::ifstream in(received_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (line.find(text) != std::string::npos) lines.push_back(line);
    }
    return lines;
  }
  std::string serverOutput() const { return server_->output(); }
  const ClientRuntime& runtime() const { return runtime_; }

  testing::ScriptedLogonInitiator initiator;
  RuntimeErrorRecord error;

 private:
  static constexpr std::size_t kBufferSize = 16384;
  testing::TemporaryDirectory directory_;
  std::string received_;
  std::string user_ = "logon-user";
  std::string password_ = "logon-password";
  ClientRuntime runtime_;
  std::unique_ptr<testing::PeerProcess> server_;
  CommunicationHandle::Handle channel_;
  std::vector<std::uint8_t> storage_;
  std::uint8_t* reply_ = nullptr;
  std::int32_t timeoutMs_ = 5000;
};

TEST(LogonAgainstTestServerTest, ScriptedLogonSucceedsInOneAndInTwoRounds) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing());
  for (const char* rounds : {"1", "2"}) {
    SCOPED_TRACE(rounds);
    ServerLogon logon({"--auth-rounds", rounds, "--cookie", "cookie-text"});
    ASSERT_TRUE(logon.started()) << logon.serverOutput();
    ASSERT_TRUE(logon.run()) << logon.error.code << " " << logon.error.message;
    EXPECT_NE(logon.replySegmentKind(), 5);
    EXPECT_EQ(logon.initiator.sessionCookie(), "cookie-text");
    EXPECT_EQ(logon.receivedLines("\"outcome\": \"connected\"").size(), 1u);
    EXPECT_EQ(logon.receivedLines("\"record\": \"authenticate\"").size(),
              static_cast<std::size_t>(std::stoi(rounds)));
  }
}

TEST(LogonAgainstTestServerTest, EachFaultOfTheServerEndsTheLogonWithItsError) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing());
  struct Case {
    const char* name;
    std::vector<std::string> options;
    bool result;        // authenticateAndConnect's answer
    std::int32_t code;  // the error record's code when false
  };
  const Case cases[] = {
      // An ERROR reply is a reply for the caller to evaluate.
      {"error", {"--fault", "error@authenticate"}, true, 0},
      // The receive fails first, with the socket's time-out (the deadline
      // check after a reply that came too late gives 200109).
      {"stall", {"--fault", "stall@authenticate"}, false, 89009},
      {"no auth part", {"--fault", "no-auth-part@authenticate"}, false, 200104},  // protocol error
      {"no auth part in connect", {"--fault", "no-auth-part@connect"}, false, 200104},
      {"empty auth part", {"--fault", "empty-auth-part@authenticate"}, false, 200106},
      {"empty auth part in connect", {"--fault", "empty-auth-part@connect"}, false, 200106},
      // A server proof that does not verify ends with the authentication error.
      {"wrong proof", {"--fault", "wrong-proof@connect"}, false, 200106},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerLogon logon(c.options, 500);
    ASSERT_TRUE(logon.started()) << logon.serverOutput();
    const bool result = logon.run();
    EXPECT_EQ(result, c.result) << logon.error.code << " " << logon.error.message;
    if (c.result) {
      EXPECT_EQ(logon.replySegmentKind(), 5);
    } else {
      EXPECT_EQ(logon.error.code, c.code) << logon.error.message;
    }
  }
}

// The lines of `text`.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

// The connect options as the server decoded them from the CONNECT request,
// against those the model of a conforming client gives for the same
// application user, user name and local address.
TEST(LogonAgainstTestServerTest, ConnectOptionsTheServerReadAreTheModelsForTheSameInputs) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing());
  ServerLogon logon({});
  ASSERT_TRUE(logon.started()) << logon.serverOutput();
  ASSERT_TRUE(logon.run()) << logon.error.code << " " << logon.error.message;

  std::vector<std::string> received;
  const std::string prefix = R"("record": "connect-option", "connection": 1, )";
  for (std::string line : logon.receivedLines(prefix)) {
    received.push_back(line.erase(line.find(prefix), prefix.size()));
  }
  int status = -1;
  const std::string model = testing::runTestServerModule(
      "testing.connect_options_model",
      "--application-user appuser --os-user '" +
          std::string(logon.runtime().getOSUserName().c_str()) + "' --local-address 127.0.0.1",
      &status);
  ASSERT_EQ(status, 0) << model;
  EXPECT_EQ(received, linesOf(model));
  // The connect record counts as many options.
  const std::vector<std::string> connect = logon.receivedLines(R"("record": "connect")");
  ASSERT_EQ(connect.size(), 1u);
  EXPECT_NE(connect[0].find("\"options\": " + std::to_string(received.size())), std::string::npos)
      << connect[0];
}

}  // namespace
}  // namespace ORVEX
