// Cross-implementation tests against the test server's codec, an
// independent reading of the wire protocol: packets built through these views
// are decoded by the codec, and packets the codec builds are read through
// the views; both sides describe what they read in one canonical text
// (testing/codec_bridge.py).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/protocol/connect_options_part.h"
#include "interfaces/orvex/impl/protocol/context_option_parts.h"
#include "interfaces/orvex/impl/protocol/error_part.h"
#include "interfaces/orvex/impl/protocol/id_list_parts.h"
#include "interfaces/orvex/impl/protocol/itab_parts.h"
#include "interfaces/orvex/impl/protocol/lob_request_parts.h"
#include "interfaces/orvex/impl/protocol/testing/codec_bridge_runner.h"
#include "interfaces/orvex/impl/protocol/testing/packet_builder.h"
#include "interfaces/orvex/impl/protocol/testing/packet_description.h"
#include "interfaces/orvex/impl/protocol/typed_parts.h"

namespace Communication::Protocol {
namespace {

using testing::Bytes;
using testing::describePacket;
using testing::firstDifference;
using testing::PacketBuilder;

// What the codec reads in `bytes`.
std::string codecDescription(const Bytes& bytes, bool request) {
  return testing::codecDescriptionOf(bytes, request ? "describe-request" : "describe-reply");
}

std::string viewDescription(Bytes bytes, bool request) {
  return describePacket(Packet(bytes.data(), bytes.size()), request);
}

// A request with parts of every content this layer writes.
Bytes requestOfEveryContent() {
  PacketBuilder b(400000);
  b.packet().setSessionId(-7);
  b.packet().setPacketCount(12);
  Segment s = b.addSegment(static_cast<std::uint8_t>(MessageType::EXECUTEDIRECT));
  s.setCommit(1);
  s.setCommandOptions(CommandOptions::SELFETCH_OFF | CommandOptions::SCROLLABLE_CURSOR);

  Part command = b.addPart(s, static_cast<std::uint8_t>(PartKind::COMMAND));
  command.addArgument("select 1 from dummy", 19);
  b.closePart(s, command);

  ConnectOptionsPart options(b.addPart(s, static_cast<std::uint8_t>(PartKind::CONNECTOPTIONS)));
  using CO = ConnectOptionsEnum;
  const std::uint8_t image[32] = {1, 2, 3};
  options.addTinyIntOption(CO::ClientLocale, 200);
  options.addIntOption(CO::ConnectionID, -3);
  options.addBigIntOption(CO::OSUser, -(std::int64_t{1} << 62));
  options.addDoubleOption(CO::PrimaryConnectionPort, 0.1);
  options.addBooleanOption(CO::KtxEnabled, true);
  options.addStringOption(CO::DatabaseName, "", 0);
  options.addNStringOption(CO::SystemID, "H00", 3);
  options.addRowSlotImageResultSet(image);
  options.setArgumentCount(8);
  b.closePart(s, options);

  CommandInfoPart info(b.addPart(s, static_cast<std::uint8_t>(PartKind::COMMANDINFO)));
  info.addCommandInfo(42, "module.cpp", 10);
  b.closePart(s, info);

  std::vector<std::uint8_t> context(40000);
  for (std::size_t i = 0; i < context.size(); ++i) context[i] = static_cast<std::uint8_t>(i);
  WorkloadReplayContextPart replay(
      b.addPart(s, static_cast<std::uint8_t>(PartKind::WORKLOAD_REPLAY_CONTEXT)));
  replay.addContext(context.data(), static_cast<std::uint32_t>(context.size()));
  b.closePart(s, replay);

  StatementIDPart ids(b.addPart(s, static_cast<std::uint8_t>(PartKind::STATEMENTID)));
  for (std::int64_t i = 0; i < 32769; ++i) ids.addStatementID(i * 977 - 5);
  b.closePart(s, ids);

  ReadLOBRequestPart read(b.addPart(s, static_cast<std::uint8_t>(PartKind::READLOB_REQUEST)));
  read.addDescriptor(-1, 12, 4096);
  read.addDescriptor(77, 0, 0);
  b.closePart(s, read);

  FindLOBRequestPart find(b.addPart(s, static_cast<std::uint8_t>(PartKind::FINDLOB_REQUEST)));
  find.addFindRequest(5, 3, "needle", 6);
  find.incrementArgumentCount();
  b.closePart(s, find);

  std::uint8_t table[40] = {9}, header[48] = {8}, fields[16] = {7};
  ItabParameterPart itab(b.addPart(s, static_cast<std::uint8_t>(PartKind::ITAB_PARAMETER)));
  itab.addDescription(table, header, fields, 1);
  itab.incrementArgumentCount();
  b.closePart(s, itab);

  Segment commit = b.addSegment(static_cast<std::uint8_t>(MessageType::COMMIT));
  TopologyInformationPart topology(
      commit.getNumberOfParts() == 0
          ? b.addPart(commit, static_cast<std::uint8_t>(PartKind::TOPOLOGY_INFORMATION))
          : Part());
  topology.addInt2(2);
  topology.addStringOption(1, "host", 4);
  topology.addIntOption(2, 30015);
  topology.addInt2(0);
  topology.addInt2(1);
  topology.addBooleanOption(3, false);
  topology.setArgumentCount(3);
  b.closePart(commit, topology);
  return b.bytes();
}

TEST(PythonCodec, DecodesRequestsBuiltThroughTheViews) {
  const Bytes bytes = requestOfEveryContent();
  const std::string ours = viewDescription(bytes, true);
  ASSERT_EQ(ours.find("fault"), std::string::npos) << ours;
  EXPECT_NE(ours.find("arguments=32769"), std::string::npos);
  EXPECT_EQ(firstDifference(codecDescription(bytes, true), ours), "");
}

TEST(PythonCodec, DecodesRepliesBuiltThroughTheViews) {
  PacketBuilder b(512);
  b.packet().setSessionId(1);
  Segment s = b.addReplySegment(static_cast<std::uint8_t>(SegmentKind::ERROR), 5);
  ErrorPart errors(b.addPart(s, static_cast<std::uint8_t>(PartKind::ERROR)));
  errors.addError(-708, 12, 14, 1, reinterpret_cast<const std::uint8_t*>("42000"),
                  "syntax error 1");
  errors.addError(8, 0, 0, 0, nullptr, "");
  b.closePart(s, errors);
  TransactionFlagPart flags(b.addPart(s, static_cast<std::uint8_t>(PartKind::TRANSACTION_FLAGS)));
  flags.addBooleanOption(TransactionFlagEnum::RolledBack, true);
  flags.addIntOption(TransactionFlagEnum::NewIsolationLevel, 2);
  flags.setArgumentCount(2);
  b.closePart(s, flags);
  Segment second = b.addReplySegment(static_cast<std::uint8_t>(SegmentKind::RETURN), -2);
  ResultSetIDPart id(b.addPart(second, static_cast<std::uint8_t>(PartKind::RESULTSETID)));
  id.addResultSetID(-1);
  b.closePart(second, id);
  b.finishReply();
  const Bytes bytes = b.bytes();
  const std::string ours = viewDescription(bytes, false);
  ASSERT_EQ(ours.find("fault"), std::string::npos) << ours;
  EXPECT_EQ(firstDifference(codecDescription(bytes, false), ours), "");
}

TEST(PythonCodec, ViewsReadPacketsTheCodecBuilds) {
  const std::string out = testing::runCodecBridge("samples");
  std::size_t at = 0;
  int samples = 0;
  while ((at = out.find("sample ", at)) != std::string::npos) {
    const std::size_t lineEnd = out.find('\n', at);
    const std::size_t end = out.find("end\n", lineEnd);
    ASSERT_NE(end, std::string::npos);
    const std::string header = out.substr(at, lineEnd - at);
    const std::size_t nameEnd = header.find(' ', 7);
    const std::size_t formEnd = header.find(' ', nameEnd + 1);
    const std::string name = header.substr(7, nameEnd - 7);
    const bool request = header.substr(nameEnd + 1, formEnd - nameEnd - 1) == "request";
    const Bytes bytes = testing::unhex(header.substr(formEnd + 1).c_str());
    const std::string expected = out.substr(lineEnd + 1, end - lineEnd - 1);
    EXPECT_EQ(firstDifference(expected, viewDescription(bytes, request)), "") << name;
    at = end;
    ++samples;
  }
  EXPECT_EQ(samples, 6) << out.substr(0, 2000);
}

}  // namespace
}  // namespace Communication::Protocol
