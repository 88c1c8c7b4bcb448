// The packet trace: the texts of whole requests and replies, packets in the
// other byte order, broken frames, the data limit, the hex dump of a part,
// the itab result chunk and the masked authentication data.
#include "interfaces/orvex/impl/protocol/packet_trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/protocol/packet.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/segment.h"
#include "interfaces/orvex/impl/protocol/testing/packet_builder.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"
#include "testing_support/hex_text.h"
#include "zqt/base/sstream.h"

namespace Communication::Protocol {
namespace {

using testing::Bytes;
using testing::bytesOf;
using testing::PacketBuilder;
using testing::PartBuffer;

// What a printer wrote.
template <class Print>
std::string printed(Print print) {
  zqtc_adp::stringstream out;
  print(out);
  const zqtc::string text = out.str();
  return std::string(text.data(), text.size());
}

std::string request(const Packet& p, std::int32_t limit = -1) {
  return printed([&](zqtc::ostream& out) { printRequestPacket(out, p, limit); });
}
std::string reply(const Packet& p, std::int32_t limit = -1) {
  return printed([&](zqtc::ostream& out) { printReplyPacket(out, p, limit); });
}
std::string part(Part p, std::int32_t limit = -1) {
  return printed([&](zqtc::ostream& out) { printPart(out, 0, p, false, limit); });
}

Part addPart(PacketBuilder& b, Segment& s, PartKind kind, const Bytes& data, std::int32_t count,
             std::uint8_t attributes = 0) {
  Part p = b.addPart(s, static_cast<std::uint8_t>(kind));
  EXPECT_EQ(p.addData(data.data(), static_cast<std::uint32_t>(data.size())), PartStatus::OK);
  p.setArgumentCount(count);
  p.setPartAttributes(attributes);
  b.closePart(s, p);
  return p;
}

// EXECUTEDIRECT with auto-commit and two command options: a COMMAND part of
// 19 bytes and a FETCHSIZE part of 4.
PacketBuilder goldenRequest() {
  PacketBuilder b(256);
  b.packet().setSessionId(123456789012);
  b.packet().setPacketCount(7);
  Segment s = b.addSegment(static_cast<std::uint8_t>(MessageType::EXECUTEDIRECT));
  s.setCommit(1);
  s.setCommandOptions(CommandOptions::SELFETCH_OFF | CommandOptions::SCROLLABLE_CURSOR);
  addPart(b, s, PartKind::COMMAND, bytesOf("SELECT 1 FROM DUMMY"), 1);
  addPart(b, s, PartKind::FETCHSIZE, {0x20, 0, 0, 0}, 1);
  return b;
}

const char* const GOLDEN_REQUEST =
    "<REQUEST>\n"
    "  SESSION ID: 123456789012 PACKET COUNT: 7\n"
    "  VARPART LENGTH: 88 VARPART SIZE: 224\n"
    "  NO OF SEGMENTS: 1\n"
    "    SEGMENT 1 OF 1 MESSAGE TYPE: EXECUTEDIRECT\n"
    "      LENGTH: 88 OFFSET: 0\n"
    "      NO OF PARTS: 2 NUMBER: 1\n"
    "      KIND: CMD AUTCOMMIT: 1\n"
    "      OPTIONS: (SELFETCH_OFF|SCROLLABLE_CURSOR)\n"
    "      PART 1 COMMAND\n"
    "        LENGTH: 19 SIZE: 184\n"
    "        ARGUMENTS: 1\n"
    "        ATTRIBUTES: ()\n"
    "        DATA:\n"
    "      0|53 45 4C 45 43 54 20 31 20 46 52 4F 4D 20 44 55|SELECT 1 FROM DU|       \n"
    "     10|4D 4D 59                                       |MMY             |       \n"
    "      PART 2 FETCHSIZE\n"
    "        LENGTH: 4 SIZE: 144\n"
    "        ARGUMENTS: 1\n"
    "        ATTRIBUTES: ()\n"
    "        DATA:\n"
    "      0|20 00 00 00                                    | ...            |       \n"
    "</REQUEST>\n";

// A RETURN segment numbered 3 (printed as segment 1) with function code 5
// and two parts, then a segment of kind CMD.
PacketBuilder goldenReply() {
  PacketBuilder b(256);
  b.packet().setSessionId(-2);
  b.packet().setPacketCount(41);
  Segment s = b.addReplySegment(static_cast<std::uint8_t>(SegmentKind::RETURN), 5);
  s.setSegmentNumber(3);
  addPart(b, s, PartKind::RESULTSETID, bytesOf("\x01\x02\x03\x04\xFE\xFF\x7F\x80"), 1,
          PartAttributes::FIRST_PACKET | PartAttributes::RESULTSET_CLOSED);
  addPart(b, s, PartKind::ROWSAFFECTED, {0xFF, 0xFF, 0xFF, 0xFF}, 40000);
  b.addReplySegment(static_cast<std::uint8_t>(SegmentKind::CMD), 0);
  b.finishReply();
  return b;
}

const char* const GOLDEN_REPLY =
    "<REPLY>\n"
    "  SESSION ID: -2 PACKET COUNT: 41\n"
    "  VARPART LENGTH: 96 VARPART SIZE: 96\n"
    "  NO OF SEGMENTS: 2\n"
    "    SEGMENT 1\n"
    "      LENGTH: 72 OFFSET: 0\n"
    "      NO OF PARTS: 2 NUMBER: 3(!)\n"
    "      KIND: RETURN\n"
    "      FUNCTION CODE: 5\n"
    "      PART 1 RESULTSETID\n"
    "        LENGTH: 8 SIZE: 8\n"
    "        ARGUMENTS: 1\n"
    "        ATTRIBUTES: (FIRST_PACKET|RESULTSET_CLOSED)\n"
    "        DATA:\n"
    "      0|01 02 03 04 FE FF 7F 80                        |......\x7F.        |       \n"
    "      PART 2 ROWSAFFECTED\n"
    "        LENGTH: 4 SIZE: 8\n"
    "        ARGUMENTS: 40000\n"
    "        ATTRIBUTES: ()\n"
    "        DATA:\n"
    "      0|FF FF FF FF                                    |....            |       \n"
    "    SEGMENT 2      KIND: CMD\n"
    "</REPLY>\n";

TEST(PacketTrace, GoldenRequestAndReply) {
  PacketBuilder r = goldenRequest();
  EXPECT_EQ(request(r.packet()), GOLDEN_REQUEST);
  PacketBuilder a = goldenReply();
  EXPECT_EQ(reply(a.packet()), GOLDEN_REPLY);
}

// The multi-byte header fields: offset and width.
struct Field {
  std::size_t at;
  std::size_t width;
};
constexpr Field PACKET_FIELDS[] = {{0, 8}, {8, 4}, {12, 4}, {16, 4}, {20, 2}, {24, 4}};
// Reply segments: the function code is the 16-bit field at 14.
constexpr Field SEGMENT_FIELDS[] = {{0, 4}, {4, 4}, {8, 2}, {10, 2}, {14, 2}};
constexpr Field PART_FIELDS[] = {{2, 2}, {4, 4}, {8, 4}, {12, 4}};

template <std::size_t N>
void swapFields(Bytes& buffer, std::size_t base, const Field (&fields)[N]) {
  for (const Field& f : fields) {
    std::uint8_t* p = buffer.data() + base + f.at;
    std::reverse(p, p + f.width);
  }
}

// Rewrites every header field of a packet built in the wire's order into
// the other order.
void swapHeaders(Bytes& buffer) {
  Packet native(buffer.data(), buffer.size());
  std::vector<std::size_t> segments;
  std::vector<std::size_t> parts;
  for (SegmentCursor c(native); c.next();) {
    segments.push_back(c.segment().getOffsetInBuffer());
    for (PartCursor pc(c.segment()); pc.next();) {
      parts.push_back(static_cast<std::size_t>(pc.part().getHeader() - buffer.data()));
    }
  }
  swapFields(buffer, 0, PACKET_FIELDS);
  for (const std::size_t s : segments) swapFields(buffer, s, SEGMENT_FIELDS);
  for (const std::size_t p : parts) swapFields(buffer, p, PART_FIELDS);
}

TEST(PacketTrace, SwappedPacketsPrintLikeNativeOnes) {
  PacketBuilder b = goldenReply();
  Bytes bytes = b.bytes();
  swapHeaders(bytes);
  ASSERT_NE(bytes, b.bytes());
  EXPECT_EQ(reply(Packet(bytes.data(), bytes.size(), 0)), GOLDEN_REPLY);
  // Read in the wire's order the swapped headers announce nothing sound.
  EXPECT_NE(reply(Packet(bytes.data(), bytes.size())), GOLDEN_REPLY);

  // A big argument count (-1 in the 16-bit field) read swapped.
  PartBuffer lone(8, {0xAB}, 70000);
  swapFields(lone.bytes, 0, PART_FIELDS);
  const std::string text =
      printed([&](zqtc::ostream& out) { printPart(out, 4, lone.part(), true, -1); });
  EXPECT_EQ(text.substr(0, text.find("        DATA:")),
            "      PART 4 NIL\n"
            "        LENGTH: 1 SIZE: 8\n"
            "        ARGUMENTS: 70000\n"
            "        ATTRIBUTES: ()\n");
}

TEST(PacketTrace, CompressionLine) {
  struct Case {
    std::uint32_t varpartLength;
    std::uint32_t compressedLength;
    const char* line;  // null: no compression line
  };
  const Case cases[] = {
      {9968, 1968, "  COMPRESSED VARPART LENGTH: 1968 (COMPRESSION RATE: 5.00)\n"},
      {100, 0, nullptr},
      {0, 1, "  COMPRESSED VARPART LENGTH: 1 (COMPRESSION RATE: 0.97)\n"},
      {0xFFFFFFFF, 1, "  COMPRESSED VARPART LENGTH: 1 (COMPRESSION RATE: 130150528.00)\n"},
  };
  for (const Case& c : cases) {
    Bytes header(PacketHeader::SIZE, 0);
    Packet p(header.data(), header.size());
    p.setVarpartLength(c.varpartLength);
    p.setCompressedVarpartLength(c.compressedLength);
    const std::string text = reply(p);
    const std::string expected =
        "<REPLY>\n"
        "  SESSION ID: 0 PACKET COUNT: 0\n"
        "  VARPART LENGTH: " +
        std::to_string(c.varpartLength) + " VARPART SIZE: 0\n" + (c.line != nullptr ? c.line : "") +
        "  NO OF SEGMENTS: 0\n</REPLY>\n";
    EXPECT_EQ(text, expected) << c.varpartLength;
  }
}

// A copy of the bytes in a buffer of exactly their size, so that the
// sanitizer catches any read past them.
struct Exact {
  explicit Exact(const Bytes& bytes, std::size_t n)
      : data(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)) {}
  Packet packet(std::int32_t order = NATIVE_BYTE_ORDER) {
    return Packet(data.empty() ? nullptr : data.data(), data.size(), order);
  }
  Bytes data;
};

// The last line of a text that ends with a line break.
std::string lastLine(const std::string& text) {
  const std::size_t end = text.size() - 1;
  return text.substr(text.rfind('\n', end - 1) + 1);
}

TEST(PacketTrace, BrokenFramesPrintTheirInvalidLines) {
  EXPECT_EQ(request(Packet()), "<REQUEST>\n  ***INVALID***\n</REQUEST>\n");
  Bytes short31(31, 0);
  EXPECT_EQ(reply(Packet(short31.data(), short31.size())), "<REPLY>\n  ***INVALID***\n</REPLY>\n");

  struct Case {
    const char* name;
    void (*breakIt)(Packet&);
    const char* tail;  // what the text ends with
  };
  const Case cases[] = {
      {"one segment more announced than present", [](Packet& p) { p.setNumberOfSegments(2); },
       "      0|20 00 00 00                                    | ...            |       \n"
       "    SEGMENT 2 OF 2 INVALID\n"},
      {"segment length past the varpart", [](Packet& p) { Segment(p, 32).setSegmentLength(89); },
       "  NO OF SEGMENTS: 1\n"
       "    SEGMENT 1 OF 1 INVALID\n"},
      {"varpart length past the buffer", [](Packet& p) { p.setVarpartLength(225); },
       "    SEGMENT 1 OF 1 INVALID\n"},
      {"a third part announced", [](Packet& p) { Segment(p, 32).setNumberOfParts(3); },
       "      0|20 00 00 00                                    | ...            |       \n"
       "        PART ***INVALID ***\n"
       "</REQUEST>\n"},
      {"second part's data past the segment",
       [](Packet& p) { Part(p.getBuffer() + 96, p.getBuffer() + 256).setBufferLength(9); },
       "     10|4D 4D 59                                       |MMY             |       \n"
       "        PART ***INVALID ***\n"
       "</REQUEST>\n"},
      {"negative buffer length",
       [](Packet& p) { storeInt32(p.getBuffer() + 56 + PartHeader::BUFFER_LENGTH, -1); },
       "      OPTIONS: (SELFETCH_OFF|SCROLLABLE_CURSOR)\n"
       "        PART ***INVALID ***\n"
       "</REQUEST>\n"},
  };
  for (const Case& c : cases) {
    PacketBuilder b = goldenRequest();
    Packet p = b.packet();
    c.breakIt(p);
    const std::string text = request(p);
    const std::string tail = c.tail;
    ASSERT_GE(text.size(), tail.size()) << c.name;
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << c.name << "\n" << text;
  }

  // A segment missing after sound ones keeps the segments printed before it.
  PacketBuilder b = goldenReply();
  b.packet().setNumberOfSegments(3);
  std::string expected = GOLDEN_REPLY;
  expected.replace(expected.find("NO OF SEGMENTS: 2"), 17, "NO OF SEGMENTS: 3");
  expected.replace(expected.find("</REPLY>\n"), 9, "    SEGMENT 3 OF 3 INVALID\n");
  EXPECT_EQ(reply(b.packet()), expected);
}

TEST(PacketTrace, ReadsNothingOutsideThePacket) {
  // Every prefix of both golden packets, and mutations of their headers,
  // in buffers of exactly their size: the sanitizer build reports any read
  // past them.
  const Bytes requestBytes = goldenRequest().bytes();
  const Bytes replyBytes = goldenReply().bytes();
  for (const Bytes* bytes : {&requestBytes, &replyBytes}) {
    for (std::size_t n = 0; n <= bytes->size(); ++n) {
      Exact cut(*bytes, n);
      const std::string text = request(cut.packet()) + reply(cut.packet(0));
      EXPECT_FALSE(text.empty());
    }
  }
  std::mt19937 random(20261215);
  for (int round = 0; round < 2000; ++round) {
    Exact mutated(round % 2 == 0 ? requestBytes : replyBytes,
                  (round % 2 == 0 ? requestBytes : replyBytes).size());
    for (int k = 0; k < 4; ++k) {
      const std::size_t at = random() % std::min<std::size_t>(mutated.data.size(), 120);
      mutated.data[at] = static_cast<std::uint8_t>(random());
    }
    const std::string text = request(mutated.packet(), static_cast<std::int32_t>(round % 40)) +
                             reply(mutated.packet(round % 3 == 0 ? 0 : 1));
    EXPECT_FALSE(text.empty());
  }

  // A lone part whose buffer length runs past its buffer dumps what lies in it.
  PartBuffer lone(4, {0x41, 0x42, 0x43, 0x44});
  lone.setLength(1000);
  Exact exact(lone.bytes, lone.bytes.size());
  const std::string text = part(Part(exact.data.data(), exact.data.data() + exact.data.size()));
  EXPECT_EQ(lastLine(text),
            "      0|41 42 43 44                                    |ABCD            |       \n");
}

TEST(PacketTrace, DataLimit) {
  Bytes hundred(100);
  for (std::size_t i = 0; i < hundred.size(); ++i) hundred[i] = static_cast<std::uint8_t>(i);
  PartBuffer p(100, hundred, 1);
  const std::string firstLine =
      "      0|00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F|................|       \n";
  const std::string suppressed =
      "      <Remaining part data suppressed due to trace packet size limit of = 16>\n";
  const std::string limited = part(p.part(), 16);
  EXPECT_EQ(limited.substr(limited.find("        DATA:\n") + 14), firstLine + suppressed);

  struct Case {
    std::int32_t limit;
    std::size_t dumpLines;  // lines after DATA:
    bool suppressedLine;
  };
  const Case cases[] = {{-1, 7, false}, {0, 7, false}, {100, 7, false}, {101, 7, false},
                        {99, 7, true},  {1, 1, true},  {17, 2, true}};
  for (const Case& c : cases) {
    const std::string text = part(p.part(), c.limit);
    const std::string data = text.substr(text.find("        DATA:\n") + 14);
    std::size_t lines = 0;
    for (const char ch : data) lines += ch == '\n' ? 1 : 0;
    EXPECT_EQ(lines, c.dumpLines + (c.suppressedLine ? 1 : 0)) << c.limit;
    EXPECT_EQ(data.find("<Remaining part data") != std::string::npos, c.suppressedLine) << c.limit;
  }
}

TEST(PacketTrace, HexDumpOfAPartHasEightyColumnLines) {
  Bytes twenty;
  for (int i = 0; i < 20; ++i) twenty.push_back(static_cast<std::uint8_t>(0x7C + i));
  PartBuffer p(24, twenty, 1, 24);
  EXPECT_EQ(part(p.part()),
            "      PART 0 NIL\n"
            "        LENGTH: 20 SIZE: 24\n"
            "        ARGUMENTS: 1\n"
            "        ATTRIBUTES: ()\n"
            "        DATA:\n"
            "      0|7C 7D 7E 7F 80 81 82 83 84 85 86 87 88 89 8A 8B||}~\x7F............|       \n"
            "     10|8C 8D 8E 8F                                    |....            |       \n");
  // printPartData on its own, indented.
  const std::string indented =
      printed([&](zqtc::ostream& out) { printPartData(out, twenty.data(), 17, 3); });
  ASSERT_EQ(indented.size(), 2 * (3 + 80 + 1));
  EXPECT_EQ(
      indented.substr(84, 84),
      "        10|8C                                             |.               |       \n");
  EXPECT_EQ(printed([&](zqtc::ostream& out) { printPartData(out, nullptr, 5, 0); }), "");
}

TEST(PacketTrace, ItabResultChunkIsNotDumped) {
  PartBuffer chunk(16, bytesOf("compressed rows!"), 3);
  chunk.bytes[PartHeader::PART_KIND] = static_cast<std::uint8_t>(PartKind::ITAB_RESULT_CHUNK);
  EXPECT_EQ(part(chunk.part(), 8),
            "      PART 0 ITAB RESULT CHUNK\n"
            "        LENGTH: 16 SIZE: 16\n"
            "        ARGUMENTS: 3\n"
            "        ATTRIBUTES: ()\n"
            "        DATA:\n"
            "        skip tracing of compressed itab result chunk\n");
}

TEST(PacketTrace, AuthenticationDataIsMasked) {
  // A session-cookie logon: the AUTHENTICATE request carries the cookie and
  // the client id; the CONNECT reply grants a new cookie.
  const std::string cookie = "0123456789ABCDEFcookie-cookie-XY";
  PacketBuilder b(512);
  Segment s = b.addSegment(static_cast<std::uint8_t>(MessageType::AUTHENTICATE));
  addPart(b, s, PartKind::AUTHENTICATION, bytesOf("\x02\x04USER\x0DSessionCookie\x20" + cookie), 1);
  addPart(b, s, PartKind::CLIENTID, bytesOf("4711@host"), 1);
  const std::string text = request(b.packet(), 0);
  EXPECT_NE(text.find("      PART 1 AUTHENTICATION\n"
                      "        LENGTH: 53 SIZE: 440\n"
                      "        ARGUMENTS: 1\n"
                      "        ATTRIBUTES: ()\n"
                      "        DATA:\n"
                      "        <53 bytes of authentication data not traced>\n"
                      "      PART 2 CLIENTID\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("|4711@host       |"), std::string::npos);
  for (const char* secret : {"cookie", "USER", "Session", "30 31 32 33"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  }

  PacketBuilder r(256);
  Segment rs = r.addReplySegment(static_cast<std::uint8_t>(SegmentKind::RETURN), 0);
  addPart(r, rs, PartKind::AUTHENTICATION, bytesOf("\x02\x0DSessionCookie\x20" + cookie), 1);
  r.finishReply();
  const std::string granted = reply(r.packet(), 4);
  EXPECT_NE(granted.find("        DATA:\n        <48 bytes of authentication data not traced>\n"
                         "</REPLY>\n"),
            std::string::npos)
      << granted;
  EXPECT_EQ(granted.find("cookie"), std::string::npos);
  EXPECT_EQ(granted.find("suppressed"), std::string::npos);
}

// The dump lines of the packet's first part, between "DATA:" and the next
// part or the end of the packet.
std::string firstPartDump(const std::string& text) {
  const std::size_t begin = text.find("        DATA:\n") + 14;
  std::size_t end = text.find("      PART 2 ", begin);
  if (end == std::string::npos) end = text.find("</REQUEST>", begin);
  return text.substr(begin, end - begin);
}

// SQL text in COMMAND parts shows no password, neither in the characters
// nor in the hex digits, whatever the data limit; other parts are dumped as
// they are.
TEST(PacketTrace, PasswordsInCommandTextAreMasked) {
  const struct {
    const char* statement;
    const char* secret;
    const char* shown;
  } cases[] = {
      {"ALTER USER u PASSWORD Secret1", "Secret1", "ALTER USER u PASSWORD ***"},
      {"create user u password \"Se\"\"cret pw\" no force_first_password_change", "Se\"\"cret",
       "create user u password *** no force_first_password_change"},
      {"CREATE USER u\n  PASSWORD\n  'pa''ss'\n  VALID FOR SQL", "pa''ss",
       "CREATE USER u\n  PASSWORD\n  ***\n  VALID FOR SQL"},
      {"ALTER USER \"PASSWORD\" PASSWORD p\xC3\xA9\xED\xA0\xBD\xED\xB8\x80w", "p\xC3\xA9\xED",
       "ALTER USER \"PASSWORD\" PASSWORD ***"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    const std::string secretHex = testing_support::upperHex(bytesOf(c.secret)).substr(0, 8);
    const std::string spacedHex = secretHex.substr(0, 2) + " " + secretHex.substr(2, 2) + " " +
                                  secretHex.substr(4, 2) + " " + secretHex.substr(6, 2);
    PacketBuilder b(512);
    Segment s = b.addSegment(static_cast<std::uint8_t>(MessageType::EXECUTEDIRECT));
    addPart(b, s, PartKind::COMMAND, bytesOf(c.statement), 1);
    const std::string text = request(b.packet(), 0);
    const std::string shown = c.shown;
    EXPECT_EQ(firstPartDump(text), printed([&](zqtc::ostream& out) {
                printPartData(out, reinterpret_cast<const std::uint8_t*>(shown.data()),
                              shown.size(), 0);
              }));
    EXPECT_EQ(text.find(c.secret), std::string::npos) << text;
    EXPECT_EQ(text.find(spacedHex), std::string::npos) << text;
    EXPECT_NE(text.find("        LENGTH: " + std::to_string(std::strlen(c.statement)) + " "),
              std::string::npos);
  }

  // A data limit that cuts the literal dumps the masked beginning.
  const std::string statement = "ALTER USER u PASSWORD \"abcdefgh\" VALID";
  PacketBuilder b(256);
  Segment s = b.addSegment(static_cast<std::uint8_t>(MessageType::EXECUTEDIRECT));
  Part command = addPart(b, s, PartKind::COMMAND, bytesOf(statement), 1);
  const auto cut = static_cast<std::int32_t>(statement.find('d'));
  const std::string limited = part(command, cut);
  const std::string masked = "ALTER USER u PASSWORD ***";
  EXPECT_EQ(limited.substr(limited.find("        DATA:\n") + 14),
            printed([&](zqtc::ostream& out) {
              printPartData(out, reinterpret_cast<const std::uint8_t*>(masked.data()),
                            masked.size(), 0);
            }) + "      <Remaining part data suppressed due to trace packet size limit of = " +
                std::to_string(cut) + ">\n");
  EXPECT_EQ(limited.find("abc"), std::string::npos) << limited;

  // Only COMMAND parts carry SQL text.
  PacketBuilder other(256);
  Segment os = other.addSegment(static_cast<std::uint8_t>(MessageType::EXECUTE));
  addPart(other, os, PartKind::PARAMETERS, bytesOf("PASSWORD x"), 1);
  EXPECT_NE(request(other.packet(), 0).find("|PASSWORD x      |"), std::string::npos);
}

}  // namespace
}  // namespace Communication::Protocol
