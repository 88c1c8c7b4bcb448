// Cross-implementation tests of reply validation and the reply part
// readers: the test server's reading of replies (an independent reading
// of the protocol, testing/codec_bridge.py's reply commands) builds named
// replies, valid and broken, and says what a client must read in them;
// the views must read the same, and refuse exactly the replies it refuses
// (beside the one rule the client keeps more strictly, below).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/protocol/testing/codec_bridge_runner.h"
#include "interfaces/orvex/impl/protocol/testing/packet_builder.h"
#include "interfaces/orvex/impl/protocol/testing/reply_catalogue.h"
#include "interfaces/orvex/impl/protocol/testing/reply_reading.h"
#include "interfaces/orvex/impl/protocol/typed_parts.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"

namespace Communication::Protocol {
namespace {

using testing::runCodecBridge;

using testing::NamedReply;

std::vector<NamedReply> catalogue() { return testing::replyCatalogue(); }

TEST(ReplyCodec, EveryReplyOfTheCatalogueIsReadAsTheCodecReadsIt) {
  const std::vector<NamedReply> replies = catalogue();
  ASSERT_GT(replies.size(), 150u) << "the bridge printed too few replies";
  int valid = 0, invalid = 0;
  for (const NamedReply& r : replies) {
    std::vector<std::uint8_t> exact(r.bytes.begin(), r.bytes.end());
    const std::string ours = testing::readReply(exact);
    const std::string theirs = testing::comparedLines(r.reading);
    EXPECT_EQ(ours, theirs) << r.name;
    (ours == "invalid\nend\n" ? invalid : valid)++;
  }
  EXPECT_GT(valid, 30);
  EXPECT_GT(invalid, 30);
}

TEST(ReplyCodec, TruncationsAreRefusedAsTheCodecRefusesThem) {
  for (const char* name : {"two_segments", "error_warnings_and_errors", "query_result_set",
                           "procedure_output_parameters", "error_and_statement_context"}) {
    const std::string list = runCodecBridge(std::string("reply-truncations ") + name);
    const std::string reply = runCodecBridge(std::string("reply ") + name);
    const std::size_t hexAt = reply.find("\nhex ") + 5;
    const testing::Bytes bytes =
        testing::unhex(reply.substr(hexAt, reply.find('\n', hexAt) - hexAt).c_str());
    ASSERT_FALSE(bytes.empty()) << name;
    std::size_t lines = 0;
    for (std::size_t k = 0; k < bytes.size(); ++k) {
      std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(k));
      const bool ours = validateReply(Packet(cut.data(), cut.size()), cut.size());
      const std::string expected =
          "truncation " + std::to_string(k) + (ours ? " valid\n" : " invalid\n");
      lines += list.find(expected) != std::string::npos;
      EXPECT_NE(list.find(expected), std::string::npos) << name << ": " << k;
    }
    EXPECT_EQ(lines, bytes.size());
  }
}

TEST(ReplyCodec, RepliesBuiltThroughTheViewsAreReadAsTheCodecReadsThem) {
  // The codec's reading of replies the views build, the last part without
  // its pad bytes among them.
  testing::PacketBuilder b(512);
  b.packet().setSessionId(5);
  Segment s = b.addReplySegment(static_cast<std::uint8_t>(SegmentKind::ERROR), 2);
  ErrorPart errors(b.addPart(s, static_cast<std::uint8_t>(PartKind::ERROR)));
  errors.addError(-10108, 3, 18, 2, reinterpret_cast<const std::uint8_t*>("08S01"),
                  "connection refused");
  errors.addError(7, 0, 1, 0, nullptr, "w");
  b.closePart(s, errors);
  TransactionFlagPart flags(b.addPart(s, static_cast<std::uint8_t>(PartKind::TRANSACTION_FLAGS)));
  flags.addBooleanOption(TransactionFlagEnum::RolledBack, true);
  flags.addBooleanOption(TransactionFlagEnum::DDLCommitMode, false);
  flags.addBooleanOption(TransactionFlagEnum::NoWriteTransactionStarted, true);
  flags.setArgumentCount(3);
  b.closePart(s, flags);
  b.finishReply();
  testing::Bytes bytes = b.bytes();
  for (std::size_t missing : {0, 1, 7, 8}) {
    testing::Bytes cut(bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(missing));
    storeUInt32(cut.data() + 12, static_cast<std::uint32_t>(cut.size() - 32));
    const std::string theirs =
        testing::comparedLines(testing::codecDescriptionOf(cut, "read-reply"));
    std::vector<std::uint8_t> exact(cut.begin(), cut.end());
    EXPECT_EQ(testing::readReply(exact), theirs) << missing << " pad bytes missing";
    EXPECT_EQ(theirs.rfind("valid\n", 0) == 0, missing < 8) << theirs;
  }
}

}  // namespace
}  // namespace Communication::Protocol
