// Capture and replay: a session captured against the test server (files
// owner-only, read back by the test server's independent capture reader)
// and replayed with no server at all, giving the same replies; replay
// switched on only with its environment variable.

#include "interfaces/orvex/impl/transport/capture_replay.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/error_codes/orvex_errors.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"
#include "interfaces/orvex/impl/transport/testing/channel.h"
#include "interfaces/orvex/impl/transport/testing/loopback_peer.h"
#include "interfaces/orvex/impl/transport/testing/packets.h"
#include "interfaces/orvex/impl/transport/testing/raised_error.h"
#include "interfaces/orvex/impl/transport/testing/test_server.h"
#include "testing_support/scoped_environment.h"
#include "testing_support/temporary_directory.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace ORVEX {
namespace {

using testing::Bytes;
using testing::Channel;
using testing::commandRequest;
using testing::PeerProcess;
using testing::raisedBy;
using testing::uriFor;

using testing_support::ScopedEnvironment;

std::string fileText(const std::string& path) { return testing_support::readWholeFile(path); }

unsigned modeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

// The requests of the session, and whether each asks for compression.
struct Step {
  Bytes request;
  bool compress;
};
std::vector<Step> session() {
  return {
      {commandRequest("PING"), false},
      {commandRequest("SIZE 20000 COMPRESS"), false},
      {commandRequest("PING SKIP 2 BODY 40"), false},
      {commandRequest("SIZE 3000 SKIP 1"), false},
      {commandRequest("REPORT", 30000), true},
  };
}

std::vector<Bytes> run(Channel& channel, const std::vector<Step>& steps) {
  std::vector<Bytes> replies;
  channel->open(5000);
  for (const Step& step : steps) {
    channel.send(step.request, step.compress);
    replies.push_back(channel.receive());
  }
  return replies;
}

class CaptureReplaySession : public ::testing::Test {
 protected:
  void SetUp() override { ORVEX_SKIP_UNLESS(testing::testServerMissing("capture_file.py")); }
  std::string base() const { return directory_.file("session"); }
  testing::TemporaryDirectory directory_;
};

TEST_F(CaptureReplaySession, ACapturedSessionReplaysWithoutAServer) {
  std::vector<Bytes> captured;
  // A file left at the path with wider rights is made owner-only too.
  std::ofstream(base() + "_recv.bin") << "old";
  chmod((base() + "_recv.bin").c_str(), 0644);
  const mode_t umaskBefore = umask(0);
  {
    PeerProcess server("serve", testing::serverArguments());
    ASSERT_NE(server.port(), 0) << server.output();
    Channel channel(
        uriFor(server.port(), "CAPTUREREPLAYSTATE=Capture&CAPTUREREPLAYTESTNAME=" + base()));
    EXPECT_EQ(channel->captureMode(), CaptureReplay::Mode::capture);
    captured = run(channel, session());
  }
  umask(umaskBefore);
  EXPECT_EQ(modeOf(base() + "_send.bin"), 0600u);
  EXPECT_EQ(modeOf(base() + "_recv.bin"), 0600u);
  const std::string send = fileText(base() + "_send.bin");
  ASSERT_GT(send.size(), 40u);
  EXPECT_EQ(send.substr(0, 20), std::string("\x10\0\0\0Request Packets\0", 20));
  EXPECT_EQ(fileText(base() + "_recv.bin").substr(0, 18),
            std::string("\x0e\0\0\0Reply Packets\0", 18));
  // The test server's own reader of the format.
  int status = -1;
  const std::string reading =
      testing::runTestServerModule("capture_file", "'" + base() + "'", &status);
  EXPECT_EQ(status, 0) << reading;
  EXPECT_NE(reading.find("mode send 0600 recv 0600"), std::string::npos) << reading;
  EXPECT_NE(reading.find("compressed 1"), std::string::npos) << reading;
  EXPECT_NE(reading.find("skipped"), std::string::npos) << reading;
  EXPECT_EQ(reading.substr(reading.size() - 4), "end\n") << reading;

  // Replay: no server, the same replies. A compressed request was recorded
  // uncompressed, so it matches with compression off as well.
  const ScopedEnvironment allowed(CaptureReplay::REPLAY_ENVIRONMENT, "1");
  std::vector<Step> steps = session();
  steps.back().compress = false;
  Channel replay(
      uriFor(testing::closedPort(), "CAPTUREREPLAYSTATE=REPLAY&CAPTUREREPLAYTESTNAME=" + base()));
  EXPECT_EQ(replay->captureMode(), CaptureReplay::Mode::replay);
  EXPECT_EQ(run(replay, steps), captured);
  std::uint32_t values[4];
  replay->getInitializationReply(values);
  EXPECT_EQ(values[1], 20u);
  // The recording is at its end.
  EXPECT_EQ(raisedBy([&] { replay.send(commandRequest("PING")); }).code,
            ERR_ORVEX_CAPTURE_REPLAY_READ_FAIL().code());
}

TEST_F(CaptureReplaySession, ReplayNeedsItsEnvironmentVariableAndTheSameStatements) {
  {
    PeerProcess server("serve", testing::serverArguments());
    ASSERT_NE(server.port(), 0);
    Channel channel(
        uriFor(server.port(), "CAPTUREREPLAYSTATE=capture&CAPTUREREPLAYTESTNAME=" + base()));
    run(channel, session());
  }
  const std::string uri =
      uriFor(testing::closedPort(), "CAPTUREREPLAYSTATE=replay&CAPTUREREPLAYTESTNAME=" + base());
  for (const char* value : {static_cast<const char*>(nullptr), "0", "yes", ""}) {
    const ScopedEnvironment unset(CaptureReplay::REPLAY_ENVIRONMENT, value);
    const testing::RaisedError e = raisedBy([&] { Channel channel(uri); });
    EXPECT_EQ(e.code, ERR_ORVEX_CAPTURE_REPLAY_BAD_STATE_ARG().code()) << (value ? value : "unset");
    EXPECT_EQ(e.message,
              "Capture Replay: CAPTUREREPLAYSTATE must be one of: (capture, replay). Replay needs "
              "the environment variable WYD_ORVEX_REPLAY=1");
  }
  const ScopedEnvironment allowed(CaptureReplay::REPLAY_ENVIRONMENT, "1");
  Channel channel(uri);
  channel->open(5000);
  channel.send(commandRequest("PING"));
  channel.receive();
  // Another statement text than the one captured.
  EXPECT_EQ(raisedBy([&] { channel.send(commandRequest("SIZE 20001 COMPRESS")); }).code,
            ERR_ORVEX_CAPTURE_REPLAY_SEND_PACKET_FAIL().code());
}

}  // namespace
}  // namespace ORVEX
