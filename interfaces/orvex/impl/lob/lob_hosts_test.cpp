#include "interfaces/orvex/impl/lob/lob_hosts.h"

#include <gtest/gtest.h>

#include <new>

#include "interfaces/orvex/impl/lob/lob.h"
#include "interfaces/orvex/impl/lob/read_lob.h"
#include "interfaces/orvex/impl/lob/testing/lob_fixture.h"
#include "interfaces/orvex/impl/lob/write_lob.h"
#include "interfaces/orvex/impl/protocol/reply_segment.h"
#include "interfaces/orvex/impl/protocol/testing/packet_builder.h"
#include "zqt/base/sstream.h"

namespace ORVEX {
namespace {

using testing::lobDescriptorBytes;
using testing::LOBFixture;
namespace PT = Communication::Protocol::testing;

// A read host whose read operations answer what the test scripts.
class ScriptedReadHost final : public ReadLOBHost {
 public:
  explicit ScriptedReadHost(zqtc::allocator& a) : LOBHost(a), ReadLOBHost(a) {}
  ORVEX_Retcode getDataWithPattern(LOB&, void*, std::int64_t*, std::int64_t, std::int64_t*,
                                   const void*, std::int64_t, std::int64_t*, bool, bool) override {
    return rc;
  }
  ORVEX_Retcode getData(LOB&, void*, std::int64_t* indicator, std::int64_t, std::int64_t* position,
                        bool, bool) override {
    seenPosition = *position;
    *indicator = length;
    return rc;
  }
  std::int64_t getLength(LOB&) override { return length; }
  ORVEX_Retcode setKeepAlive(bool, LOBOwner**, LOB**, bool) override { return ORVEX_NOT_OK; }
  ORVEX_Retcode closeLOB(LOB*) override {
    ++closes;
    return ORVEX_OK;
  }

  ORVEX_Retcode rc = ORVEX_OK;
  std::int64_t length = 40;
  std::int64_t seenPosition = 0;
  int closes = 0;
};

ReadLOB* makeReadLOB(LOBFixture& f, std::int32_t column, std::int64_t row, std::uint8_t locator) {
  const LOBDescriptor d = f.parse(lobDescriptorBytes(1, 0, 100, 100, "", locator));
  void* block = zqtc::allocator::allocate(f.allocator, sizeof(ReadLOB));
  return new (block) ReadLOB(column, row, ReadLOB::BLOB, d, 9, true, f.allocator, f.item);
}

TEST(ReadLOBHost, LookupByColumnWithAnyRowAndTheCache) {
  LOBFixture f;
  ScriptedReadHost host(f.allocator);
  ReadLOB* r5c3 = makeReadLOB(f, 3, 5, 1);
  ReadLOB* r9c3 = makeReadLOB(f, 3, 9, 2);
  ASSERT_TRUE(host.addReadLOB(r5c3));
  ASSERT_TRUE(host.addReadLOB(r9c3));
  EXPECT_EQ(host.getReadLOB(3, 0), r5c3);
  EXPECT_EQ(host.getReadLOB(3, 0), r5c3);  // cached
  EXPECT_EQ(host.getReadLOB(3, 9), r9c3);
  EXPECT_EQ(host.getReadLOB(0, 9), nullptr);
  ReadLOB* duplicate = makeReadLOB(f, 3, 9, 3);
  EXPECT_FALSE(host.addReadLOB(duplicate));
  host.destroyReadLOB(duplicate);
  EXPECT_EQ(host.getReadLOBCount(), 2U);

  ScriptedReadHost other(f.allocator);
  ASSERT_TRUE(other.addReadLOB(makeReadLOB(f, 4, 1, 4)));
  EXPECT_EQ(other.getReadLOB(3, 0), nullptr);
}

// A READLOB reply with the entries (locator byte, options, chunk).
struct Entry {
  std::uint8_t locator;
  std::uint8_t options;
  std::string chunk;
  std::int32_t length = -1;  // -1: the chunk's
};

ReplySegment replyWith(PT::PacketBuilder& b, const std::vector<Entry>& entries) {
  Communication::Protocol::Segment s = b.addReplySegment(2, 0);
  Communication::Protocol::Part part = b.addPart(s, 18);
  for (const Entry& e : entries) {
    testing::LOBBytes bytes;
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(e.locator + i));
    bytes.push_back(e.options);
    testing::appendLE(bytes,
                      static_cast<std::uint32_t>(
                          e.length == -1 ? static_cast<std::int32_t>(e.chunk.size()) : e.length),
                      4);
    bytes.insert(bytes.end(), 3, 0);
    bytes.insert(bytes.end(), e.chunk.begin(), e.chunk.end());
    part.addData(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    part.incrementArgumentCount();
  }
  b.closePart(s, part);
  b.finishReply();
  return ReplySegment(s, nullptr);
}

TEST(ReadLOBHost, ReplyEntriesGoToTheirReadLOBsUntilOneFails) {
  LOBFixture f;
  ScriptedReadHost host(f.allocator);
  ReadLOB* a = makeReadLOB(f, 1, 1, 10);
  ReadLOB* b = makeReadLOB(f, 2, 1, 20);
  host.addReadLOB(a);
  host.addReadLOB(b);
  a->requestLOBChunk(1, 10, 0);
  PT::PacketBuilder builder(4096);
  std::int32_t count = -1;
  const ReplySegment reply = replyWith(builder, {{10, 2, "abc"}, {99, 2, "xyz"}, {20, 2, "def"}});
  EXPECT_EQ(host.updateReadLOBs(9, reply, f.item, &count), ORVEX_NOT_OK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(f.lastCode(), -10905);
  EXPECT_EQ(a->getChunkSize(), 3U);
  EXPECT_EQ(b->getChunkSize(), 0U);
  // Another physical connection's locator is not this one.
  PT::PacketBuilder other(4096);
  EXPECT_EQ(host.updateReadLOBs(8, replyWith(other, {{20, 2, "def"}}), f.item, &count),
            ORVEX_NOT_OK);
}

TEST(ReadLOBHost, ReplyEntriesOutsideThePartAreRefused) {
  LOBFixture f;
  ScriptedReadHost host(f.allocator);
  ReadLOB* a = makeReadLOB(f, 1, 1, 10);
  host.addReadLOB(a);
  std::int32_t count = -1;
  PT::PacketBuilder none(4096);
  Communication::Protocol::Segment s = none.addReplySegment(2, 0);
  none.finishReply();
  EXPECT_EQ(host.updateReadLOBs(9, ReplySegment(s, nullptr), f.item, &count), ORVEX_OK);
  EXPECT_EQ(count, 0);
  for (const std::int32_t length : {-1, 4, 1 << 30}) {
    PT::PacketBuilder b(4096);
    Entry e{10, 2, "abc", length == -1 ? -5 : length};
    EXPECT_EQ(host.updateSingleReadLOB(*a, replyWith(b, {e}), f.item, &count), ORVEX_NOT_OK)
        << length;
    EXPECT_EQ(f.lastCode(), -10905);
  }
}

TEST(LOBHandle, PositionsFollowTheReads) {
  LOBFixture f;
  ScriptedReadHost host(f.allocator);
  testing::LOBOwnerDouble owner(f);
  owner.read = &host;
  struct Case {
    std::int32_t hostType;
    ORVEX_Retcode rc;
    std::int64_t size;
    bool terminate;
    std::int64_t position;
  };
  const Case cases[] = {
      {LOB_HOSTTYPE_ASCII_CLOB, ORVEX_OK, 100, false, 41},
      {LOB_HOSTTYPE_UCS2_LE_CLOB, ORVEX_OK, 100, false, 21},
      {LOB_HOSTTYPE_ASCII_CLOB, ORVEX_DATA_TRUNC, 10, true, 10},
      {LOB_HOSTTYPE_UCS2_BE_CLOB, ORVEX_DATA_TRUNC, 10, true, 5},
      {LOB_HOSTTYPE_UCS2_BE_CLOB, ORVEX_DATA_TRUNC, 1, true, 1},
      {LOB_HOSTTYPE_BLOB, ORVEX_NOT_OK, 10, false, 0},
  };
  for (const Case& c : cases) {
    LOB* lob = LOB::create(2, 3, c.hostType, true, LocatorID{}, owner);
    host.rc = c.rc;
    char buffer[100];
    std::int64_t indicator = 0;
    EXPECT_EQ(lob->getData(buffer, &indicator, c.size, nullptr, c.terminate), c.rc);
    EXPECT_EQ(lob->getPosition(), c.position) << c.hostType << " " << c.rc;
    LOB::destroy(lob);
  }
  // An explicit position first, then the read goes on from there; after a
  // failure the next read starts at 1.
  LOB* lob = LOB::create(2, 3, LOB_HOSTTYPE_ASCII_CLOB, true, LocatorID{}, owner);
  host.rc = ORVEX_OK;
  std::int64_t five = 5;
  char buffer[100];
  lob->getData(buffer, nullptr, 100, &five, false);
  EXPECT_EQ(host.seenPosition, 5);
  EXPECT_EQ(lob->getPosition(), 45);
  host.rc = ORVEX_NOT_OK;
  lob->getData(buffer, nullptr, 100, nullptr, false);
  host.rc = ORVEX_OK;
  lob->getData(buffer, nullptr, 100, nullptr, false);
  EXPECT_EQ(host.seenPosition, 1);
  EXPECT_EQ(lob->getPosition(), 41);
  // Close twice: the host once.
  EXPECT_EQ(lob->close(), ORVEX_OK);
  EXPECT_EQ(lob->close(), ORVEX_OK);
  EXPECT_EQ(host.closes, 1);
  EXPECT_EQ(lob->getPosition(), 0);
  LOB::destroy(lob);
}

TEST(LOBHandle, WithoutTheHostItNeedsAndInTrace) {
  LOBFixture f;
  ScriptedReadHost host(f.allocator);
  testing::LOBOwnerDouble owner(f);
  owner.read = &host;
  LOB* writable = LOB::create(4, 1, LOB_HOSTTYPE_BLOB, false, LocatorID{}, owner);
  EXPECT_EQ(writable->getLength(), -1);
  EXPECT_EQ(f.lastCode(), -10319);
  EXPECT_NE(f.lastText().find("(4)"), std::string::npos);
  LOB* readable = LOB::create(2, 3, LOB_HOSTTYPE_BLOB, true, LocatorID{}, owner);
  EXPECT_EQ(readable->putData("x", nullptr), ORVEX_NOT_OK);
  LOB* clone = readable->cloneForKeepAlive(7, owner, f.error, true);
  ASSERT_NE(clone, nullptr);
  zqtc::ostringstream out(zqtc::allocator::get_default());
  out << *clone << ' ' << *readable;
  const std::string text = out.str().c_str();
  EXPECT_EQ(text.rfind("LOB[index=7] [", 0), 0U) << text;
  EXPECT_NE(text.find(" LOB[column=2, row=3] ["), std::string::npos) << text;
  // The registry frees what it invalidates.
  host.addLOB(clone);
  host.addLOB(readable);
  host.addLOB(writable);
  EXPECT_EQ(host.getOpenLOBCount(), 3U);
  host.markLOBsInvalid();
  EXPECT_EQ(host.getOpenLOBCount(), 0U);
  EXPECT_TRUE(host.checkLOB(clone));
  host.invalidateLOBs();
  EXPECT_FALSE(host.checkLOB(clone));
}

class CountingWriteHost final : public WriteLOBHost {
 public:
  explicit CountingWriteHost(zqtc::allocator& a) : LOBHost(a), WriteLOBHost(a) {}
  ORVEX_Retcode putData(LOB&, const void*, const std::int64_t*,
                        ORVEX_StringEncodingType::Encoding) override {
    return ORVEX_OK;
  }
  ORVEX_Retcode putData(LOB&, const void*, const std::int64_t*) override { return ORVEX_OK; }
  ORVEX_Retcode closeLOB(LOB*) override { return ORVEX_OK; }
};

TEST(WriteLOBHost, RemovingARowKeepsTheOthersInOrder) {
  LOBFixture f;
  CountingWriteHost host(f.allocator);
  for (const std::int64_t row : {1, 2, 2, 3}) {
    void* block = zqtc::allocator::allocate(f.allocator, sizeof(Conversion::WriteLOB));
    host.addWriteLOB(new (block)
                         Conversion::WriteLOB(1, row, 27, 1, nullptr, 0, nullptr, false, false));
  }
  host.removeWriteLOBs(2);
  ASSERT_EQ(host.getWriteLOBCount(), 2U);
  EXPECT_EQ(host.writeLOBAt(0)->getRow(), 1);
  EXPECT_EQ(host.writeLOBAt(1)->getRow(), 3);
  EXPECT_EQ(host.getWriteLOB(1, 3), host.writeLOBAt(1));
  const std::ptrdiff_t withTwo = f.allocator.live_blocks();
  host.clearWriteLOBs();
  EXPECT_EQ(f.allocator.live_blocks(), withTwo - 2);
}

}  // namespace
}  // namespace ORVEX
