// The BRISC stream round trips of the prepared statement against the
// recording connection: a round of two input streams and an output stream
// answered part for part in the reply's order (rows, last-part attribute,
// procedure result, the room each read procedure is offered), rounds until
// the reply has no stream part and the call's own reply after them, a reset
// and an empty delivery passed on, and the replies refused before any
// procedure runs or a further request goes out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/preparedstatement/prepared_statement.h"
#include "interfaces/orvex/impl/preparedstatement/testing/prepared_statement_fixture.h"
#include "interfaces/orvex/impl/protocol/packet.h"
#include "interfaces/orvex/impl/protocol/segment.h"
#include "interfaces/orvex/impl/translators/brisc/brisc_stream_translator.h"

namespace ORVEX {
namespace {

using testing::PreparedStatementFixture;
using testing::prepareReply;
namespace P = Communication::Protocol;
using P::testing::appendLE;
using P::testing::Bytes;
using P::testing::ReplyBuilder;

constexpr std::uint8_t BRISCSTREAM = 48;
constexpr std::int16_t STREAM_REQUEST = 21;

// One stream of the application: its block, then what its procedures do
// and saw.
struct Stream {
  std::uint8_t block[20] = {};
  std::uint8_t fill = 0;            // the byte of the rows a read writes
  std::int32_t rows = 0;            // rows a read writes
  std::int32_t result = 0;          // a procedure's result
  std::vector<std::int32_t> asked;  // the rows each read was asked for
  std::vector<std::int32_t> offered;
  std::vector<std::string> delivered;  // "count:bytes" of each write
  std::vector<std::string> masks;

  Stream(std::uint16_t rowSize, std::int32_t tableId, std::uint8_t byte) : fill(byte) {
    block[8] = static_cast<std::uint8_t>(rowSize);
    block[9] = static_cast<std::uint8_t>(rowSize >> 8);
    std::memcpy(block + 16, &tableId, 4);
  }
  std::int32_t rowSize() const { return block[8] | (block[9] << 8); }
};

std::string maskText(const void* mask) {
  return mask == nullptr ? "none" : std::string(static_cast<const char*>(mask), 2);
}

std::int32_t readRows(void* block, void* rows, std::int32_t offered, std::int32_t* length,
                      std::int32_t* rowCount, const void* mask) {
  auto& s = *static_cast<Stream*>(block);
  s.asked.push_back(*rowCount);
  s.offered.push_back(offered);
  s.masks.push_back(maskText(mask));
  *length = s.rows * s.rowSize();
  std::memset(rows, s.fill, static_cast<std::size_t>(*length));
  *rowCount = s.rows;
  return s.result;
}

std::int32_t writeRows(void* block, const void* rows, std::int32_t rowCount, std::int32_t length,
                       const void* mask) {
  auto& s = *static_cast<Stream*>(block);
  s.delivered.push_back(
      std::to_string(rowCount) + ":" +
      std::string(static_cast<const char*>(rows), static_cast<std::size_t>(length)));
  s.masks.push_back(maskText(mask));
  return s.result;
}

// A stream part's data: the table id, then the mask.
Bytes streamPartData(std::int32_t tableId, const std::string& mask) {
  Bytes data;
  appendLE(data, static_cast<std::uint32_t>(tableId), 4);
  data.insert(data.end(), mask.begin(), mask.end());
  return data;
}

struct StreamCall {
  // CALL P(?, ?, ?): three stream parameters, bound to a, b and c.
  StreamCall() {
    EXPECT_EQ(f.prepare("CALL P(?, ?, ?)",
                        prepareReply(8, 5, {{BRISCSTREAM}, {BRISCSTREAM}, {BRISCSTREAM}})),
              ORVEX_OK)
        << f.errorText();
    bind(1, aDescriptor);
    bind(2, bDescriptor);
    bind(3, cDescriptor);
  }
  void bind(std::uint32_t index, Conversion::BRISCStreamDescriptor& d) {
    EXPECT_EQ(f.s->bindParameter(index, ORVEX_HOSTTYPE_BRISC_STREAM, &d, nullptr, sizeof d, 38,
                                 32767, false),
              ORVEX_OK);
  }
  // The parts of sent request `index` after its header word.
  std::vector<std::string> parts(std::size_t index) const {
    std::vector<std::string> words = f.request(index);
    words.erase(words.begin());
    return words;
  }
  // The attribute byte of part `part` of sent request `index`.
  std::uint8_t attributes(std::size_t index, std::uint32_t part) const {
    std::vector<std::uint8_t> bytes = f.c.requests.at(index);
    const P::Packet packet(bytes.data(), bytes.size());
    P::PartCursor parts(P::Segment(packet, P::PacketHeader::SIZE));
    for (std::uint32_t i = 0; i <= part; ++i) parts.next();
    return parts.part().getPartAttributes();
  }

  PreparedStatementFixture f;
  Stream a{12, 0x0A, 0xAA};
  Stream b{20, 0x0B, 0xBB};
  Stream c{8, 0x0C, 0};
  Conversion::BRISCStreamDescriptor aDescriptor{readRows, nullptr, a.block};
  Conversion::BRISCStreamDescriptor bDescriptor{readRows, nullptr, b.block};
  Conversion::BRISCStreamDescriptor cDescriptor{nullptr, writeRows, c.block};
};

std::string hexOf(std::uint8_t byte, std::size_t n) {
  static const char* const DIGITS = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    text += DIGITS[byte >> 4];
    text += DIGITS[byte & 15];
  }
  return text;
}

TEST(PreparedStatementBriscStreams, EachStreamPartIsAnsweredInTheRepliesOrder) {
  StreamCall x;
  // Round 1: b alone. Round 2: a, b and c's two rows. Then the call's reply.
  x.f.c.replies.push_back(ReplyBuilder(STREAM_REQUEST)
                              .part(P::PartKind::BRISC_INPUT_STREAM, streamPartData(0x0B, ""), 9)
                              .bytes());
  x.f.c.replies.push_back(
      ReplyBuilder(STREAM_REQUEST)
          .part(P::PartKind::BRISC_INPUT_STREAM, streamPartData(0x0A, "\x01\x02"), 7)
          .part(P::PartKind::BRISC_INPUT_STREAM, streamPartData(0x0B, "m"), 40000)
          .part(P::PartKind::BRISC_OUTPUT_STREAM, streamPartData(0x0C, "\x03\x04"), 1)
          .part(P::PartKind::STREAM_DATA, Bytes(16, 'c'), 2)
          .bytes());
  Bytes ten;
  appendLE(ten, 10, 4);
  x.f.c.replies.push_back(ReplyBuilder(8).part(P::PartKind::ROWSAFFECTED, ten, 1).bytes());
  x.a.rows = 5;
  x.b.rows = 2;
  x.b.result = 100;  // b has no more rows
  ASSERT_EQ(x.f.s->dispatchExecute(), ORVEX_OK) << x.f.errorText();
  ASSERT_EQ(x.f.c.requests.size(), 4u);  // PREPARE, EXECUTE and two rounds
  // The stream blocks are the parameters' values at execute.
  EXPECT_EQ(x.f.parameters(1).substr(0, 9), "32:1:3014");

  EXPECT_EQ(x.f.request(2).at(0), "type 4 commit 1 options 0");  // the EXECUTE's commit flag
  EXPECT_EQ(x.parts(2), (std::vector<std::string>{"58:2:" + hexOf(0xBB, 40)}));
  EXPECT_EQ(x.parts(3), (std::vector<std::string>{"58:5:" + hexOf(0xAA, 60),
                                                  "58:2:" + hexOf(0xBB, 40), "59:1:00000000"}));
  EXPECT_EQ(x.attributes(3, 0), 0);
  EXPECT_EQ(x.attributes(3, 1), 1);  // the last rows of b
  EXPECT_EQ(x.a.asked, (std::vector<std::int32_t>{7}));
  EXPECT_EQ(x.b.asked, (std::vector<std::int32_t>{9, 40000}));
  EXPECT_EQ(x.a.masks, (std::vector<std::string>{"\x01\x02"}));
  EXPECT_EQ(x.b.masks, (std::vector<std::string>{"none", std::string("m\0", 2)}));
  EXPECT_EQ(x.c.delivered, (std::vector<std::string>{"2:" + std::string(16, 'c')}));
  EXPECT_EQ(x.c.masks, (std::vector<std::string>{"\x03\x04"}));
  // Room: b alone keeps one row of its own (24 + 16); in round 2 a keeps
  // that, a row of b and the output result, and b, once a's 60 bytes (64
  // with their padding) and its own part header are in, a row of its own
  // and the result.
  const std::int32_t alone = x.b.offered[0] + 24 + 16;
  EXPECT_EQ(x.a.offered[0], alone - (16 + 16) - (24 + 16) - 20);
  EXPECT_EQ(x.b.offered[1], x.a.offered[0] + (16 + 16) + (24 + 16) + 20 - 64 - 16 - (24 + 16) - 20);
  EXPECT_EQ(x.f.s->getRowsAffected(), 10);
}

TEST(PreparedStatementBriscStreams, AResetAndAnEmptyDeliveryAreHandedOn) {
  StreamCall x;
  x.f.c.replies.push_back(ReplyBuilder(STREAM_REQUEST)
                              .part(P::PartKind::BRISC_INPUT_STREAM, streamPartData(0x0A, ""), -2)
                              .part(P::PartKind::BRISC_OUTPUT_STREAM, streamPartData(0x0C, ""), 1)
                              .part(P::PartKind::STREAM_DATA, Bytes{}, 0)
                              .bytes());
  x.f.c.replies.push_back(ReplyBuilder(8).bytes());
  x.a.rows = 1;
  ASSERT_EQ(x.f.s->dispatchExecute(), ORVEX_OK) << x.f.errorText();
  EXPECT_EQ(x.a.asked, (std::vector<std::int32_t>{-2}));
  EXPECT_TRUE(x.c.delivered.empty());
  EXPECT_EQ(x.parts(2), (std::vector<std::string>{"58:1:" + hexOf(0xAA, 12), "59:1:64000000"}));
}

TEST(PreparedStatementBriscStreams, RepliesThatCannotBeAnsweredEndTheExchange) {
  struct Case {
    const char* name;
    Bytes reply;
    std::int32_t code;
  };
  const Case cases[] = {
      {"unknown table id",
       ReplyBuilder(STREAM_REQUEST)
           .part(P::PartKind::BRISC_INPUT_STREAM, streamPartData(0x0A, ""), 1)
           .part(P::PartKind::BRISC_INPUT_STREAM, streamPartData(0x0D, ""), 1)
           .bytes(),
       -10324},
      {"output stream without rows",
       ReplyBuilder(STREAM_REQUEST)
           .part(P::PartKind::BRISC_OUTPUT_STREAM, streamPartData(0x0C, ""), 1)
           .part(P::PartKind::BRISC_INPUT_STREAM, streamPartData(0x0A, ""), 1)
           .bytes(),
       -10326},
      {"part without table id",
       ReplyBuilder(STREAM_REQUEST)
           .part(P::PartKind::BRISC_INPUT_STREAM, streamPartData(0x0A, ""), 1)
           .part(P::PartKind::BRISC_OUTPUT_STREAM, Bytes{0x0C, 0, 0}, 1)
           .bytes(),
       -10346},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamCall x;
    x.a.rows = 1;
    x.f.c.replies.push_back(c.reply);
    EXPECT_EQ(x.f.s->dispatchExecute(), ORVEX_NOT_OK);
    EXPECT_EQ(x.f.s->error().getErrorCode(), c.code) << x.f.errorText();
    EXPECT_TRUE(x.a.asked.empty()) << "no procedure runs";
    EXPECT_EQ(x.f.c.requests.size(), 2u) << "no round is sent";
  }
  // A procedure that fails ends the exchange where it stands.
  StreamCall x;
  x.f.c.replies.push_back(ReplyBuilder(STREAM_REQUEST)
                              .part(P::PartKind::BRISC_INPUT_STREAM, streamPartData(0x0A, ""), 1)
                              .part(P::PartKind::BRISC_INPUT_STREAM, streamPartData(0x0B, ""), 1)
                              .bytes());
  x.a.result = -2;
  EXPECT_EQ(x.f.s->dispatchExecute(), ORVEX_NOT_OK);
  EXPECT_EQ(x.f.s->error().getErrorCode(), -10862) << x.f.errorText();
  EXPECT_TRUE(x.b.asked.empty());
  EXPECT_EQ(x.f.c.requests.size(), 2u);
}

}  // namespace
}  // namespace ORVEX
