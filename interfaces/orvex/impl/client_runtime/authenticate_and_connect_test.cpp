// The authenticate-and-connect exchange with a scripted initiator against a
// scripted server channel: the requests as the test server's codec reads
// them, every failure of the table, time-outs, the session cookie logon,
// buffers that grow, the wiping of credential copies and the packet trace.
#include "interfaces/orvex/impl/client_runtime/authenticate_and_connect.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "authentication/client/manager/method_scram_pbkdf2_sha256.h"
#include "crypto/shared/common/testing/wipe_checking_allocator.h"
#include "interfaces/orvex/impl/client_runtime/client_runtime.h"
#include "interfaces/orvex/impl/client_runtime/testing/scripted_channel.h"
#include "interfaces/orvex/impl/client_runtime/testing/scripted_initiator.h"
#include "interfaces/orvex/impl/properties/connect_properties.h"
#include "interfaces/orvex/impl/properties/property_readers.h"
#include "interfaces/orvex/impl/protocol/error_part.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/testing/codec_bridge_runner.h"
#include "interfaces/orvex/impl/protocol/testing/packet_builder.h"
#include "interfaces/orvex/impl/trace/trace_environment.h"
#include "testing_support/temporary_directory.h"
#include "testing_support/hex_text.h"

namespace ORVEX {
namespace {

namespace P = Communication::Protocol;
using testing::PacketBytes;
using testing::ScriptedChannel;
using testing::ScriptedInitiator;
using Step = ScriptedInitiator::Step;

constexpr platform::calendar_time kLogonTime = {2024, 1, 2, 2, 3, 4, 5, 0};
const TraceEnvironment kNoTraceEnvironment(nullptr, nullptr, 42, kLogonTime);

// A RETURN reply of the session with an AUTHENTICATION part holding
// `data` (none with `withPart` false), padded with a filler part of
// `filler` bytes.
PacketBytes authenticationReply(std::int64_t session, const std::string& data, bool withPart = true,
                                std::size_t filler = 0) {
  P::testing::PacketBuilder b(256 + data.size() + filler);
  b.packet().setSessionId(session);
  P::Segment s = b.addReplySegment(static_cast<std::uint8_t>(P::SegmentKind::RETURN), 1);
  if (withPart) {
    P::Part part = b.addPart(s, static_cast<std::uint8_t>(P::PartKind::AUTHENTICATION));
    if (!data.empty()) part.addArgument(data.data(), static_cast<std::uint32_t>(data.size()));
    b.closePart(s, part);
  }
  if (filler != 0) {
    P::Part pad = b.addPart(s, static_cast<std::uint8_t>(P::PartKind::CLIENTID));
    const std::string bytes(filler, 'f');
    pad.addArgument(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    b.closePart(s, pad);
  }
  b.finishReply();
  return b.bytes();
}

// An ERROR reply with one entry (code 10, "authentication failed").
PacketBytes errorReply(std::int64_t session = 4711) {
  P::testing::PacketBuilder b(256);
  b.packet().setSessionId(session);
  P::Segment s = b.addReplySegment(static_cast<std::uint8_t>(P::SegmentKind::ERROR), 1);
  P::ErrorPart errors(b.addPart(s, static_cast<std::uint8_t>(P::PartKind::ERROR)));
  errors.addError(10, 0, 21, 1, reinterpret_cast<const std::uint8_t*>("28000"),
                  "authentication failed");
  b.closePart(s, errors);
  b.finishReply();
  return b.bytes();
}

// The scripted logon: the server's replies and the initiator's steps.
struct Logon {
  std::vector<ScriptedChannel::Reply> replies;
  std::vector<Step> steps;
};

// A logon with two AUTHENTICATE rounds and a CONNECT whose proof verifies.
Logon twoRounds() {
  return Logon{{{authenticationReply(4711, "S1")},
                {authenticationReply(4711, "S2")},
                {authenticationReply(4711, "PROOF")}},
               {{"T1", 2}, {"T2", 2}, {"FINAL", 3}, {"", 3}}};
}

// One run of the exchange on a fresh runtime and channel.
class ExchangeRun {
 public:
  explicit ExchangeRun(const Logon& logon, const std::string& properties = "",
                       std::size_t bufferSize = 4096)
      : runtime_(setup()),
        channel_(
            ScriptedChannel::make(runtime_, "vexa:remote://db:30015/" + properties, &scripted)),
        storage_(bufferSize + kGuard, 0xA5) {
    for (const ScriptedChannel::Reply& r : logon.replies) scripted->replies.push_back(r);
    initiator.steps = logon.steps;
    std::memset(storage_.data(), 0, P::PacketHeader::SIZE);
    P::Packet(storage_.data(), bufferSize)
        .setVarpartSize(static_cast<std::uint32_t>(bufferSize - P::PacketHeader::SIZE));
    bufferSize_ = bufferSize;
    arguments.channel = &channel_;
    arguments.user = user.data();
    arguments.userLength = user.size();
    arguments.password = password.data();
    arguments.passwordLength = password.size();
    arguments.packet = storage_.data();
    arguments.reply = &reply;
    arguments.timeoutMs = -1;
    arguments.application = "app";
    arguments.applicationUser = "appuser";
    arguments.allocator = &allocator;
    arguments.initiator = &initiator;
    testing::gScriptedClockMs = 1000;
  }
  ~ExchangeRun() {
    if (reply != nullptr && reply != storage_.data()) {
      zqtc::allocator::deallocate(allocator, reply);
    }
  }

  bool run() { return result = runtime_.authenticateAndConnect(arguments, error); }
  ClientRuntime& runtime() { return runtime_; }
  std::string replyBytes(std::size_t n) const {
    return std::string(reinterpret_cast<const char*>(reply), n);
  }
  // True when no byte behind the caller's buffer was written.
  bool guardIntact() const {
    for (std::size_t i = bufferSize_; i < storage_.size(); ++i) {
      if (storage_[i] != 0xA5) return false;
    }
    return true;
  }
  const ScriptedChannel& channel() const { return *scripted; }

  std::string user = "logon-user-of-23-bytes!";                    // 23 bytes: copy of 24
  std::string password = "password-of-thirty-seven-bytes-length";  // 37 bytes: copy of 38
  Crypto::testing::WipeCheckingAllocator allocator;
  ScriptedInitiator initiator;
  AuthenticateArguments arguments;
  RuntimeErrorRecord error;
  std::uint8_t* reply = nullptr;
  bool result = false;
  ScriptedChannel* scripted = nullptr;

 private:
  static constexpr std::size_t kGuard = 64;
  static ClientRuntimeSetup setup() {
    ClientRuntimeSetup s;
    s.environment = &kNoTraceEnvironment;
    s.sharedMemoryFile = "/nonexistent/ORVEX.shm";
    s.clockMs = testing::scriptedClock;
    return s;
  }
  ClientRuntime runtime_;
  CommunicationHandle::Handle channel_;
  std::vector<std::uint8_t> storage_;
  std::size_t bufferSize_ = 0;
};

// The codec's description of a request, lines that start with one of
// `prefixes` only.
std::vector<std::string> describe(const PacketBytes& request) {
  const std::string text = P::testing::codecDescriptionOf(
      testing_support::Bytes(request.begin(), request.end()), "describe-request");
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    if (line.rfind("packet", 0) == 0 || line.rfind("segment", 0) == 0 ||
        line.rfind("part", 0) == 0 || line.rfind("refused", 0) == 0 ||
        line.rfind("bridge", 0) == 0) {
      lines.push_back(line);
    }
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

std::string hexOf(const std::string& s) { return testing_support::upperHex(s); }

// Without PBKDF2ITERATIONLIMIT a logon bounds the work as the method does
// by itself.
TEST(AuthenticateAndConnectTest, TheIterationLimitsDefaultIsTheMethodsOwn) {
  EXPECT_EQ(PropertyReaders::absentUnsigned(ConnectProperty::PBKDF2ITERATIONLIMIT),
            Authentication::Client::MethodSCRAMPBKDF2SHA256::kDefaultIterationLimit);
}

TEST(AuthenticateAndConnectTest, TwoRoundsAndAConnectAsTheCodecReadsThem) {
  ExchangeRun run(twoRounds());
  run.initiator.cookie = std::string(32, 'c');
  run.initiator.serverLogonName = "SERVERNAME";
  std::uint8_t cookie[32] = {};
  run.arguments.sessionCookie = cookie;  // a buffer for the new cookie, password logon
  ASSERT_TRUE(run.run()) << run.error.code << " " << run.error.message;

  const std::vector<PacketBytes>& requests = run.channel().requests;
  ASSERT_EQ(requests.size(), 3u);
  const std::vector<std::string> first = describe(requests[0]);
  const std::vector<std::string> expectedFirst = {
      "packet session=0 count=0 segments=1", "segment kind=1 type=65 commit=0 options=0 parts=2",
      "part kind=29 attributes=0 arguments=3", "part kind=33 attributes=0 arguments=1"};
  EXPECT_EQ(first, expectedFirst);
  // Later AUTHENTICATE requests carry the session of the first reply.
  EXPECT_EQ(describe(requests[1])[0], "packet session=4711 count=0 segments=1");
  const std::vector<std::string> connect = describe(requests[2]);
  const std::vector<std::string> expectedConnect = {
      "packet session=0 count=0 segments=1",    "segment kind=1 type=66 commit=0 options=0 parts=4",
      "part kind=29 attributes=0 arguments=0",  "part kind=33 attributes=0 arguments=1",
      "part kind=42 attributes=0 arguments=24", "part kind=35 attributes=0 arguments=1"};
  EXPECT_EQ(connect, expectedConnect);
  // The tokens in their requests, the client id in CONNECT.
  const auto contains = [](const PacketBytes& p, const std::string& s) {
    return std::string(p.begin(), p.end()).find(s) != std::string::npos;
  };
  EXPECT_TRUE(contains(requests[0], "T1"));
  EXPECT_TRUE(contains(requests[0], "2.5.86.1591211272"));
  EXPECT_TRUE(contains(requests[0], "ORVEX"));
  EXPECT_TRUE(contains(requests[0], "app"));
  EXPECT_TRUE(contains(requests[1], "T2"));
  EXPECT_TRUE(contains(requests[2], "FINAL"));
  EXPECT_TRUE(contains(requests[2], std::to_string(getpid()) + "@"));
  EXPECT_TRUE(contains(requests[2], "appuser"));

  EXPECT_EQ(run.initiator.inputs, (std::vector<std::string>{"<none>", "S1", "S2", "PROOF"}));
  EXPECT_EQ(run.initiator.logonName, run.user);
  EXPECT_EQ(run.initiator.verifier, run.password);
  EXPECT_TRUE(run.initiator.passwordGiven);
  EXPECT_EQ(run.initiator.method, AuthenticationInitiator::METHOD_DEFAULT);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(cookie), 32), std::string(32, 'c'));
  EXPECT_STREQ(static_cast<const ClientCommunication&>(run.channel()).getUserName().buffer(),
               "SERVERNAME");
  // The reply handed back is the CONNECT reply, the server's token in its
  // AUTHENTICATION part zeroed once the initiator had it (such a token may
  // carry the session cookie the server grants).
  const PacketBytes proof = authenticationReply(4711, "PROOF");
  std::string zeroedProof(proof.begin(), proof.end());
  const std::size_t token = zeroedProof.rfind("PROOF");
  ASSERT_NE(token, std::string::npos);
  zeroedProof.replace(token, 5, 5, '\0');
  EXPECT_EQ(run.replyBytes(proof.size()), zeroedProof);

  // The copies of user name and password were wiped before they were freed.
  bool userWiped = false;
  bool passwordWiped = false;
  for (const auto& [size, zero] : run.allocator.freed) {
    if (size == run.user.size() + 1) userWiped = zero;
    if (size == run.password.size() + 1) passwordWiped = zero;
  }
  EXPECT_TRUE(userWiped);
  EXPECT_TRUE(passwordWiped);
}

TEST(AuthenticateAndConnectTest, FailuresEndTheExchangeAsTabled) {
  const std::string bigToken(6000, 't');
  PacketBytes garbage = authenticationReply(4711, "S1");
  garbage[32 + 8] = 0x7F;  // segment length far past the reply
  garbage[32 + 9] = 0x7F;
  struct Case {
    const char* name;
    Logon logon;
    bool result;
    std::int32_t code;
    const char* message;
    std::size_t requests;
    std::int32_t timeoutMs = -1;
  };
  const Case cases[] = {
      {"ERROR part to AUTHENTICATE", {{{errorReply()}}, {{"T1", 2}}}, true, 0, "", 1},
      {"no AUTHENTICATION part",
       {{{authenticationReply(4711, "", false)}}, {{"T1", 2}}},
       false,
       200104,
       "Protocol error",
       1},
      {"empty AUTHENTICATION part",
       {{{authenticationReply(4711, "")}}, {{"T1", 2}}},
       false,
       200106,
       "Protocol error, invalid authentication packet",
       1},
      {"server proof does not verify",
       {{{authenticationReply(4711, "S1")}, {authenticationReply(4711, "BADPROOF")}},
        {{"T1", 2}, {"FINAL", 3}, {"", 3, true}}},
       false,
       200106,
       "Protocol error, invalid authentication packet",
       2},
      {"proof reported incomplete",
       {{{authenticationReply(4711, "S1")}, {authenticationReply(4711, "P")}},
        {{"T1", 2}, {"FINAL", 3}, {"", 5}}},
       false,
       200106,
       "Protocol error, invalid authentication packet",
       2},
      {"ERROR part to CONNECT",
       {{{authenticationReply(4711, "S1")}, {errorReply()}}, {{"T1", 2}, {"FINAL", 3}}},
       true,
       0,
       "",
       2},
      {"CONNECT reply without AUTHENTICATION",
       {{{authenticationReply(4711, "S1")}, {authenticationReply(4711, "", false)}},
        {{"T1", 2}, {"FINAL", 3}}},
       false,
       200104,
       "Protocol error",
       2},
      {"stall past the time-out",
       {{{authenticationReply(4711, "S1"), 5000}}, {{"T1", 2}}},
       false,
       200109,
       "Connect timeout",
       1,
       1000},
      // The deadline reached exactly: the CONNECT never goes out without a
      // time-out (which a time-out of 0 would be).
      {"deadline reached before the CONNECT",
       {{{authenticationReply(4711, "S1"), 1000}}, {{"T1", 2}, {"FINAL", 3}}},
       false,
       200109,
       "Connect timeout",
       1,
       1000},
      {"initiator fails", {{}, {{"", 5}}}, false, -1, "the method failed", 0},
      {"credential missing", {{}, {{"", 1}}}, false, 200107, "Missing logon credential", 0},
      {"nothing produced",
       {{}, {{"", 0}}},
       false,
       200106,
       "Protocol error, invalid authentication packet",
       0},
      {"reply never comes", {{}, {{"T1", 2}}}, false, 89008, "Socket closed by peer", 1},
      {"reply frame broken", {{{garbage}}, {{"T1", 2}}}, false, 200104, "Protocol error", 1},
      {"final token does not fit",
       {{{authenticationReply(4711, "S1")}}, {{"T1", 2}, {bigToken, 3}}},
       false,
       200112,
       "Internal error: invalid request packet",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExchangeRun run(c.logon);
    run.initiator.errorText = "the method failed";
    run.arguments.timeoutMs = c.timeoutMs;
    EXPECT_EQ(run.run(), c.result);
    if (!c.result) {
      EXPECT_EQ(run.error.code, c.code);
      EXPECT_STREQ(run.error.message, c.message);
      EXPECT_EQ(run.reply, nullptr);
    } else {
      EXPECT_NE(run.reply, nullptr);
    }
    EXPECT_EQ(run.channel().requests.size(), c.requests);
    EXPECT_TRUE(run.guardIntact());
  }
}

TEST(AuthenticateAndConnectTest, ConnectOptionsThatDoNotFitAreAnError) {
  Logon logon = twoRounds();
  ExchangeRun run(logon, "DATABASENAME=" + std::string(900, 'd'), 1024);
  EXPECT_FALSE(run.run());
  EXPECT_EQ(run.error.code, 200112);
  EXPECT_EQ(run.channel().requests.size(), 2u);  // no CONNECT went out
  EXPECT_TRUE(run.guardIntact());
}

TEST(AuthenticateAndConnectTest, TimeOutsGiveSendAndReceiveTheTimeLeft) {
  for (const std::int32_t none : {-1, 0}) {
    ExchangeRun run(twoRounds());
    run.arguments.timeoutMs = none;
    ASSERT_TRUE(run.run());
    for (const std::int32_t t : run.channel().sendTimeouts) EXPECT_EQ(t, -1);
    for (const std::int32_t t : run.channel().receiveTimeouts) EXPECT_EQ(t, -1);
  }
  Logon slow = twoRounds();
  slow.replies[0].delayMs = 400;
  slow.replies[1].delayMs = 500;
  ExchangeRun run(slow);
  run.arguments.timeoutMs = 1000;
  ASSERT_TRUE(run.run()) << run.error.message;
  EXPECT_EQ(run.channel().sendTimeouts, (std::vector<std::int32_t>{1000, 600, 100}));
  EXPECT_EQ(run.channel().receiveTimeouts, (std::vector<std::int32_t>{1000, 600, 100}));
}

TEST(AuthenticateAndConnectTest, SessionCookieLogonSendsNoPassword) {
  for (const std::size_t returned : {std::size_t{31}, std::size_t{32}, std::size_t{33}}) {
    ExchangeRun run(twoRounds());
    std::uint8_t cookie[32];
    std::memset(cookie, 'k', sizeof cookie);
    run.arguments.sessionCookie = cookie;
    run.arguments.sessionCookieLength = 32;
    run.initiator.cookie = std::string(returned, 'n');
    ASSERT_TRUE(run.run()) << run.error.message;
    EXPECT_EQ(run.initiator.method, AuthenticationInitiator::METHOD_SESSION_COOKIE);
    EXPECT_FALSE(run.initiator.passwordGiven);
    zqtc::string id(run.runtime().getAllocator());
    run.runtime().getClientId(id);
    EXPECT_EQ(run.initiator.verifier, std::string(32, 'k') + id.c_str());
    // Only a cookie of exactly 32 characters replaces the caller's.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cookie), 32),
              std::string(32, returned == 32 ? 'n' : 'k'));
    for (const PacketBytes& r : run.channel().requests) {
      EXPECT_EQ(std::string(r.begin(), r.end()).find(run.password), std::string::npos);
    }
  }
}

TEST(AuthenticateAndConnectTest, LargerRepliesArriveInANewBufferThatIsNeverLeaked) {
  {
    Logon logon = twoRounds();
    logon.replies[1].bytes = authenticationReply(4711, "S2", true, 3000);
    ExchangeRun run(logon, "", 1024);
    ASSERT_TRUE(run.run()) << run.error.message;
    EXPECT_EQ(run.channel().freshBuffers, 1);
    EXPECT_EQ(describe(run.channel().requests[2])[1],
              "segment kind=1 type=66 commit=0 options=0 parts=4");
    EXPECT_TRUE(run.guardIntact());
  }
  // Failing after a new buffer came: the exchange gives it back.
  Logon logon = twoRounds();
  logon.replies[0].bytes = authenticationReply(4711, "S1", true, 3000);
  logon.replies.resize(1);
  ExchangeRun run(logon, "", 1024);
  EXPECT_FALSE(run.run());
  EXPECT_EQ(run.channel().freshBuffers, 1);
  EXPECT_EQ(run.reply, nullptr);
  EXPECT_EQ(run.allocator.live_blocks(), 0);
}

TEST(AuthenticateAndConnectTest, LongInitiatorErrorsAreCutWithAnEllipsis) {
  ExchangeRun run({{}, {{"", 5}}});
  run.initiator.errorText = std::string(3000, 'e');
  EXPECT_FALSE(run.run());
  EXPECT_EQ(run.error.code, -1);
  EXPECT_EQ(std::string(run.error.message), std::string(2044, 'e') + "...");
}

TEST(AuthenticateAndConnectTest, HintRoutedConnectionsSendTheSessionContext) {
  ExchangeRun run(twoRounds(),
                  "HINTROUTED=TRUE&PRIMARYCONNID=5&PRIMARYLOCHOST=p&PRIMARYLOCPORT=30015&"
                  "ANCHORCONNID=6&ANCHORLOCHOST=a&ANCHORLOCPORT=30041");
  ASSERT_TRUE(run.run()) << run.error.message;
  const std::string text = P::testing::codecDescriptionOf(
      testing_support::Bytes(run.channel().requests[2].begin(), run.channel().requests[2].end()),
      "describe-request");
  const std::string expected = "part kind=34 attributes=0 arguments=6\n";
  ASSERT_NE(text.find(expected), std::string::npos) << text;
  for (const std::string& option : {std::string("option 1 3 5"), "option 2 29 " + hexOf("p"),
                                    std::string("option 3 3 30015"), std::string("option 4 3 6"),
                                    "option 5 29 " + hexOf("a"), std::string("option 6 3 30041")}) {
    EXPECT_NE(text.find(option + "\n"), std::string::npos) << option;
  }
}

std::string gPacketTrace;
void capturePacketTrace(const char* text, std::uint64_t length) {
  gPacketTrace.append(text, static_cast<std::size_t>(length));
}

TEST(AuthenticateAndConnectTest, ThePacketTraceNeverShowsTokensProofsOrCookies) {
  Logon logon = twoRounds();
  const std::string secrets[] = {"T1-SECRET-TOKEN", "S1-SERVER-CHALLENGE", "FINAL-CLIENT-PROOF",
                                 "SERVER-PROOF-AND-COOKIE"};
  logon.replies = {{authenticationReply(4711, secrets[1])},
                   {authenticationReply(4711, secrets[3])}};
  logon.steps = {{secrets[0], 2}, {secrets[2], 3}, {"", 3}};
  ExchangeRun run(logon);
  gPacketTrace.clear();
  run.runtime().setExternalTraceWriter(capturePacketTrace);
  testing_support::TemporaryDirectory dir;
  ConnectProperties options(zqtc::allocator::get_default());
  options.setProperty("PACKET", "1");
  options.setProperty("FILENAME", dir.file("trace.prt").c_str());
  run.runtime().setTraceOptions(options);
  run.arguments.trace = run.runtime().getTraceWriter();
  ASSERT_TRUE(run.run()) << run.error.message;
  run.runtime().flushTrace();
  run.runtime().setExternalTraceWriter(nullptr);
  EXPECT_NE(gPacketTrace.find("<REQUEST>"), std::string::npos) << gPacketTrace;
  EXPECT_NE(gPacketTrace.find("PROTOCOL CONNECT OPTIONS SENT BY CLIENT:"), std::string::npos);
  EXPECT_NE(gPacketTrace.find("bytes of authentication data not traced"), std::string::npos);
  // Neither in the dump's characters nor in its hex digits ("54 31 2D 53").
  for (const std::string& secret : secrets) {
    std::string spaced;
    for (std::size_t i = 0; i < 4; ++i) {
      spaced += (i == 0 ? "" : " ") + hexOf(secret.substr(i, 1));
    }
    EXPECT_EQ(gPacketTrace.find(secret.substr(0, 8)), std::string::npos) << secret;
    EXPECT_EQ(gPacketTrace.find(spaced), std::string::npos) << secret;
  }
}

}  // namespace
}  // namespace ORVEX
