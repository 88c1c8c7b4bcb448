#include "interfaces/orvex/impl/lob/read_lob.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "interfaces/orvex/impl/lob/testing/lob_fixture.h"
#include "interfaces/orvex/impl/protocol/lob_request_parts.h"
#include "interfaces/orvex/impl/protocol/testing/packet_builder.h"
#include "zqt/base/sstream.h"

namespace ORVEX {
namespace {

using testing::lobDescriptorBytes;
using testing::LOBFixture;

constexpr std::int32_t ASCII = 1;
constexpr std::int32_t UCS2_LE = 3;
constexpr std::int32_t UTF8 = 4;

struct Read {
  ORVEX_Retcode rc;
  std::string bytes;
  std::int64_t indicator;
};

// One character transfer into a fresh `size`-byte buffer with guard bytes
// behind it; what lies behind the buffer must stay untouched.
Read readChars(ReadLOB& lob, LOBFixture& f, const LOBDescriptor* d, std::int64_t size,
               std::int32_t encoding, bool terminate) {
  std::string buffer(static_cast<std::size_t>(size) + 8, '#');
  std::int64_t indicator = 0;
  std::int64_t offset = 0;
  const ORVEX_Retcode rc = lob.transferStream(d, buffer.data(), size, &indicator, &offset, encoding,
                                              terminate, false, f.item);
  EXPECT_EQ(buffer.substr(static_cast<std::size_t>(size)), std::string(8, '#'));
  return {rc, buffer.substr(0, static_cast<std::size_t>(offset) + (terminate ? 1 : 0)), indicator};
}

TEST(LOBDescriptor, ReadsOnlyDescriptorsTheBytesHold) {
  struct Case {
    const char* what;
    testing::LOBBytes bytes;
    std::size_t cut;  // bytes removed from the end
    bool reads;
  };
  const Case cases[] = {
      {"null", {0, 1}, 0, true},
      {"null cut", {0}, 0, false},
      {"no data", lobDescriptorBytes(1, 0, 10, 10, ""), 0, true},
      {"whole value", lobDescriptorBytes(2, 6, 5, 5, "hello"), 0, true},
      {"chunk cut short", lobDescriptorBytes(2, 6, 5, 5, "hello"), 1, false},
      {"header cut short", lobDescriptorBytes(2, 0, 5, 5, ""), 1, false},
      {"negative characters", lobDescriptorBytes(2, 2, -1, 5, "hello"), 0, false},
      {"negative bytes", lobDescriptorBytes(2, 2, 5, -5, "hello"), 0, false},
      {"negative chunk", lobDescriptorBytes(2, 2, 5, 5, "", 7, 0xFFFFFFFF), 0, false},
      {"chunk beyond the bytes", lobDescriptorBytes(2, 2, 9, 9, "abc", 7, 9), 0, false},
      {"chunk longer than the value", lobDescriptorBytes(2, 2, 2, 2, "abc"), 0, false},
      {"chunk length without data option", lobDescriptorBytes(2, 0, 9, 9, "", 7, 9), 0, true},
  };
  for (const Case& c : cases) {
    testing::LOBBytes bytes(c.bytes.begin(), c.bytes.end() - static_cast<std::ptrdiff_t>(c.cut));
    LOBDescriptor d;
    EXPECT_EQ(readLOBDescriptor(bytes.data(), bytes.size(), d), c.reads) << c.what;
    if (c.reads) {
      EXPECT_LE(d.size, bytes.size()) << c.what;
    }
  }
}

TEST(ReadLOB, WholeValueInTheDescriptorReadsAtOnce) {
  LOBFixture f;
  const LOBDescriptor d = f.parse(lobDescriptorBytes(2, 6, 5, 5, "hello"));
  ReadLOB lob(1, 1, ReadLOB::CLOB, d, 3, true, f.allocator, f.item);
  const Read r = readChars(lob, f, &d, 10, ASCII, true);
  EXPECT_EQ(r.rc, ORVEX_OK);
  EXPECT_EQ(r.bytes, std::string("hello\0", 6));
  EXPECT_EQ(r.indicator, 5);
  EXPECT_FALSE(lob.isRequestPending());
  // From the stored copy, without the descriptor, the same.
  lob.setPosition(2);
  EXPECT_EQ(readChars(lob, f, nullptr, 10, ASCII, true).bytes, std::string("ello\0", 5));
}

TEST(ReadLOB, TruncatedReadsContinueAndReportTheirLengths) {
  LOBFixture f;
  const LOBDescriptor d = f.parse(lobDescriptorBytes(3, 6, 5, 5, "hello"));
  ReadLOB nclob(1, 1, ReadLOB::NCLOB, d, 3, true, f.allocator, f.item);
  Read r = readChars(nclob, f, &d, 3, ASCII, true);
  EXPECT_EQ(r.rc, ORVEX_DATA_TRUNC);
  EXPECT_EQ(r.bytes, std::string("he\0", 3));
  EXPECT_EQ(r.indicator, 5);
  EXPECT_EQ(nclob.getPosition(), 3);
  r = readChars(nclob, f, &d, 3, ASCII, true);
  EXPECT_EQ(r.bytes, std::string("ll\0", 3));
  EXPECT_EQ(r.indicator, 3);
  // A CLOB that is one chunk reports the characters taken.
  const LOBDescriptor c = f.parse(lobDescriptorBytes(2, 6, 5, 5, "hello"));
  ReadLOB clob(1, 1, ReadLOB::CLOB, c, 3, true, f.allocator, f.item);
  EXPECT_EQ(readChars(clob, f, &c, 3, ASCII, true).indicator, 2);
  // UTF-8 output cut short does not know the total.
  ReadLOB utf(1, 1, ReadLOB::NCLOB, d, 3, true, f.allocator, f.item);
  r = readChars(utf, f, &d, 3, UTF8, false);
  EXPECT_EQ(r.rc, ORVEX_DATA_TRUNC);
  EXPECT_EQ(r.indicator, -4);
}

TEST(ReadLOB, ACharacterSplitAtTheChunkEndIsAskedForAgain) {
  LOBFixture f;
  // "ab€": the chunk ends after two of the euro sign's three bytes.
  const LOBDescriptor d = f.parse(lobDescriptorBytes(3, 2, 3, 5, "ab\xE2\x82"));
  ReadLOB lob(1, 1, ReadLOB::NCLOB, d, 3, true, f.allocator, f.item);
  const Read r = readChars(lob, f, &d, 10, UTF8, false);
  EXPECT_EQ(r.rc, ORVEX_NEED_DATA);
  EXPECT_EQ(r.bytes, "ab");
  EXPECT_EQ(lob.getPosition(), 3);
  EXPECT_EQ(lob.getNextChunkPosition(), 3);
  const std::uint8_t euro[] = {0xE2, 0x82, 0xAC};
  ASSERT_EQ(lob.update(LOB_OPTION_DATA_INCLUDED | LOB_OPTION_LAST_DATA, 3, euro, f.item), ORVEX_OK);
  std::string buffer(10, '#');
  std::int64_t indicator = 0;
  std::int64_t offset = 0;
  EXPECT_EQ(lob.transferStream(nullptr, buffer.data(), 10, &indicator, &offset, UTF8, false, false,
                               f.item),
            ORVEX_OK);
  EXPECT_EQ(buffer.substr(0, static_cast<std::size_t>(offset)), "\xE2\x82\xAC");
}

TEST(ReadLOB, EmptyValuesAndPositionsAtTheEnd) {
  LOBFixture f;
  const LOBDescriptor empty = f.parse(lobDescriptorBytes(2, 6, 0, 0, ""));
  ReadLOB lob(1, 1, ReadLOB::CLOB, empty, 3, true, f.allocator, f.item);
  Read r = readChars(lob, f, &empty, 4, ASCII, true);
  EXPECT_EQ(r.rc, ORVEX_OK);
  EXPECT_EQ(r.indicator, 0);
  EXPECT_EQ(r.bytes, std::string("\0", 1));

  const LOBDescriptor d = f.parse(lobDescriptorBytes(2, 6, 5, 5, "hello"));
  ReadLOB end(1, 1, ReadLOB::CLOB, d, 3, true, f.allocator, f.item);
  end.setPosition(6);
  r = readChars(end, f, &d, 4, ASCII, false);
  EXPECT_EQ(r.rc, ORVEX_OK);
  EXPECT_EQ(r.bytes, "");
  end.setPosition(9);
  r = readChars(end, f, &d, 4, ASCII, false);
  EXPECT_EQ(r.rc, ORVEX_NO_DATA_FOUND);
  EXPECT_EQ(r.indicator, 0);
}

TEST(ReadLOB, ChunkRequestsFitTheBufferAndThePacket) {
  LOBFixture f;
  const LOBDescriptor d = f.parse(lobDescriptorBytes(1, 0, 2000000, 2000000, ""));
  ReadLOB lob(1, 1, ReadLOB::BLOB, d, 3, true, f.allocator, f.item);
  lob.setPacketSize(65536);
  lob.requestLOBChunk(1, 1000000, 0);
  EXPECT_EQ(lob.getNextChunkSize(), 64512);
  lob.requestLOBChunk(1, 100, UCS2_LE);
  EXPECT_EQ(lob.getNextChunkSize(), 50);
}

TEST(ReadLOB, ReplyEntriesWithoutDataMustEndTheValue) {
  LOBFixture f;
  const LOBDescriptor d = f.parse(lobDescriptorBytes(1, 0, 10, 10, ""));
  ReadLOB lob(2, 4, ReadLOB::BLOB, d, 3, true, f.allocator, f.item);
  lob.requestLOBChunk(1, 10, 0);
  EXPECT_EQ(lob.update(LOB_OPTION_DATA_INCLUDED, 0, nullptr, f.item), ORVEX_NOT_OK);
  EXPECT_EQ(f.lastCode(), -10918);
  EXPECT_EQ(lob.update(LOB_OPTION_LAST_DATA, 0, nullptr, f.item), ORVEX_OK);
  EXPECT_EQ(lob.getChunkSize(), 0U);
}

TEST(ReadLOB, AReplyChunkStaysWithinItsRequestAndTheValue) {
  struct Case {
    const char* what;
    std::uint8_t type;
    std::int64_t length;  // declared, in units
    std::int64_t position;
    std::int64_t asked;
    std::string chunk;
    bool taken;
  };
  const std::string euro = "\xE2\x82\xAC";
  const Case cases[] = {
      {"what was asked for", ReadLOB::BLOB, 100, 1, 10, std::string(10, 'b'), true},
      {"one byte more than asked for", ReadLOB::BLOB, 100, 1, 10, std::string(11, 'b'), false},
      {"4,095 bytes of a value of 100", ReadLOB::BLOB, 100, 1, 4096, std::string(4095, 'b'), false},
      {"up to the declared end", ReadLOB::BLOB, 100, 91, 20, std::string(10, 'b'), true},
      {"past the declared end", ReadLOB::BLOB, 100, 91, 20, std::string(11, 'b'), false},
      {"a CLOB by its bytes", ReadLOB::CLOB, 6, 1, 3, euro, true},
      {"a CLOB byte more", ReadLOB::CLOB, 6, 1, 2, euro, false},
      {"NCLOB characters asked for", ReadLOB::NCLOB, 4, 1, 2, euro + euro, true},
      {"an NCLOB character more", ReadLOB::NCLOB, 4, 1, 2, euro + euro + euro, false},
      {"an NCLOB character past the end", ReadLOB::NCLOB, 4, 3, 4, euro + euro + euro, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LOBFixture f;
    const std::int64_t bytes = c.type == ReadLOB::NCLOB ? 3 * c.length : c.length;
    const std::uint8_t kind = c.type == ReadLOB::BLOB ? 1 : c.type == ReadLOB::CLOB ? 2 : 3;
    const LOBDescriptor d = f.parse(lobDescriptorBytes(kind, 0, c.length, bytes, ""));
    ReadLOB lob(1, 1, c.type, d, 3, true, f.allocator, f.item);
    lob.requestLOBChunk(c.position, c.asked, 0);
    ASSERT_EQ(lob.getNextChunkSize(), c.asked);
    const ORVEX_Retcode rc =
        lob.update(LOB_OPTION_DATA_INCLUDED, static_cast<std::int32_t>(c.chunk.size()),
                   reinterpret_cast<const std::uint8_t*>(c.chunk.data()), f.item);
    if (c.taken) {
      EXPECT_EQ(rc, ORVEX_OK) << f.lastCode();
      EXPECT_EQ(lob.getChunkSize(), c.chunk.size());
    } else {
      EXPECT_EQ(rc, ORVEX_NOT_OK);
      EXPECT_EQ(f.lastCode(), -10905);
      EXPECT_EQ(lob.getChunkSize(), 0U);
      EXPECT_TRUE(lob.isRequestPending());
    }
  }
}

TEST(ReadLOB, BinaryValuesComeChunkByChunkAndNeverPastTheBuffer) {
  LOBFixture f;
  std::string value(3000, '\0');
  for (std::size_t i = 0; i < value.size(); ++i) value[i] = static_cast<char>(i * 7);
  const LOBDescriptor d = f.parse(lobDescriptorBytes(1, 2, 3000, 3000, value.substr(0, 1024)));
  ReadLOB lob(1, 1, ReadLOB::BLOB, d, 3, true, f.allocator, f.item);
  std::string out(1000 + 8, '#');
  std::string whole;
  ORVEX_Retcode rc = ORVEX_DATA_TRUNC;
  int trips = 0;
  while (rc == ORVEX_DATA_TRUNC) {
    std::int64_t indicator = 0;
    std::int64_t offset = 0;
    for (;;) {
      rc = lob.transferBinaryStream(nullptr, out.data(), 1000, &indicator, &offset, f.item);
      if (rc != ORVEX_NEED_DATA) break;
      ++trips;
      // The server answers what was asked for.
      const auto at = static_cast<std::size_t>(lob.getNextChunkPosition() - 1);
      const std::string chunk = value.substr(at, static_cast<std::size_t>(lob.getNextChunkSize()));
      const std::uint8_t options = at + chunk.size() == value.size() ? 6 : LOB_OPTION_DATA_INCLUDED;
      ASSERT_EQ(lob.update(options, static_cast<std::int32_t>(chunk.size()),
                           reinterpret_cast<const std::uint8_t*>(chunk.data()), f.item),
                ORVEX_OK);
    }
    EXPECT_EQ(out.substr(1000), std::string(8, '#'));
    whole += out.substr(0, static_cast<std::size_t>(offset));
  }
  EXPECT_EQ(rc, ORVEX_OK);
  EXPECT_EQ(whole, value);
  EXPECT_GE(trips, 2);
}

TEST(ReadLOB, BytesOfACharacterLOBCountAsBytes) {
  // A CLOB read into a BINARY buffer: its chunk is taken byte by byte,
  // also where its characters are longer than one byte.
  LOBFixture f;
  const std::string text = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";
  const LOBDescriptor d = f.parse(lobDescriptorBytes(2, 6, 8, 8, text));
  ReadLOB lob(1, 1, ReadLOB::CLOB, d, 3, true, f.allocator, f.item);
  lob.setPosition(5);
  std::string out(8 + 8, '#');
  std::int64_t indicator = 0;
  std::int64_t offset = 0;
  EXPECT_EQ(lob.transferBinaryStream(nullptr, out.data(), 8, &indicator, &offset, f.item),
            ORVEX_OK);
  EXPECT_EQ(offset, 4);
  EXPECT_EQ(out.substr(0, 4), text.substr(4));
  EXPECT_EQ(out.substr(8), std::string(8, '#'));
}

TEST(ReadLOB, LengthsBeyondTheRangeSaturate) {
  // A server's length so large that its UCS-2 byte count has no int64.
  LOBFixture f;
  const LOBDescriptor d = f.parse(lobDescriptorBytes(3, 2, INT64_MAX / 2 + 7, 5, "hello"));
  ReadLOB lob(1, 1, ReadLOB::NCLOB, d, 3, true, f.allocator, f.item);
  const Read r = readChars(lob, f, &d, 4, UCS2_LE, false);
  EXPECT_EQ(r.rc, ORVEX_DATA_TRUNC);
  EXPECT_EQ(r.indicator, INT64_MAX);
}

TEST(ReadLOB, SearchPatternsUpTo256Bytes) {
  LOBFixture f;
  const LOBDescriptor d = f.parse(lobDescriptorBytes(2, 6, 5, 5, "hello"));
  ReadLOB lob(1, 1, ReadLOB::CLOB, d, 3, true, f.allocator, f.item);
  Communication::Protocol::testing::PartBuffer buffer(600);
  Communication::Protocol::FindLOBRequestPart part(buffer.part());
  const std::string tooLong(257, 'x');
  EXPECT_EQ(lob.addFindCLOBRequest(part, tooLong.data(), 257, ASCII, 1, f.item), ORVEX_NOT_OK);
  EXPECT_EQ(f.lastCode(), -10342);
  EXPECT_EQ(part.getBufferLength(), 0);
  const std::string longest(256, 'y');
  EXPECT_EQ(lob.addFindCLOBRequest(part, longest.data(), 256, 5, f.item), ORVEX_OK);
  EXPECT_EQ(part.getBufferLength(), 280);
  EXPECT_EQ(part.getArgumentCount(), 1);
  EXPECT_EQ(part.getInt8(8), 4);
  EXPECT_EQ(part.getInt4(16), 256);
}

TEST(ReadLOB, LocatorTraceForm) {
  LocatorID id;
  for (int i = 0; i < 8; ++i) id.id[i] = static_cast<std::uint8_t>(i + 1);
  id.connectionId = 5;
  zqtc::ostringstream out(zqtc::allocator::get_default());
  out << id;
  EXPECT_EQ(std::string(out.str().c_str()), "LOCATOR[010203040506070805000000:5]");
}

TEST(ReadLOB, AKeepAliveCopyKeepsTheChunkAndPosition) {
  LOBFixture f;
  const LOBDescriptor d = f.parse(lobDescriptorBytes(3, 6, 5, 5, "hello"));
  ReadLOB lob(2, 3, ReadLOB::NCLOB, d, 3, true, f.allocator, f.item);
  lob.setPosition(2);
  ReadLOB* copy = lob.cloneForKeepAlive(7, f.allocator, LOBResultSetId{}, f.error);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->getColumn(), 1);
  EXPECT_EQ(copy->getRow(), 7);
  EXPECT_TRUE(copy->isRepositioned());
  EXPECT_EQ(readChars(*copy, f, nullptr, 10, ASCII, false).bytes, "ello");
  copy->~ReadLOB();
  zqtc::allocator::deallocate(f.allocator, copy);
  f.allocator.fail_after(0);
  EXPECT_EQ(lob.cloneForKeepAlive(8, f.allocator, LOBResultSetId{}, f.error), nullptr);
  f.allocator.stop_failing();
  EXPECT_NE(f.lastCode(), 0);
}

}  // namespace
}  // namespace ORVEX
