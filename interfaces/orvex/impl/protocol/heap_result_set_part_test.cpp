// ORVEX::HeapResultSetPart: a RESULTSET part copied out of a reply into
// memory of its own, or read where it was received in the reply buffer
// it takes over.
#include "interfaces/orvex/impl/protocol/heap_result_set_part.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "interfaces/orvex/impl/protocol/testing/packet_builder.h"
#include "interfaces/orvex/impl/protocol/testing/packet_connection_doubles.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace ORVEX {
namespace {

namespace P = Communication::Protocol;

// A 100-byte RESULTSET part of 7 rows in a reply buffer of its own.
struct ReplyChunk {
  ReplyChunk() : buffer(100, {}, 7) {
    for (std::size_t i = 0; i < 100; ++i) {
      buffer.bytes[16 + i] = static_cast<std::uint8_t>(i);
    }
    buffer.bytes[0] = static_cast<std::uint8_t>(P::PartKind::RESULTSET);
    buffer.setLength(100);
  }
  P::Part part() { return buffer.part(); }
  P::testing::PartBuffer buffer;
};

const int columns[3] = {1, 2, 3};

TEST(HeapResultSetPart, CopyOutlivesTheReplyAndSetsTheRowState) {
  zqtc::testing::counting_allocator allocator;
  {
    HeapResultSetPart heap;
    {
      ReplyChunk reply;
      ASSERT_TRUE(heap.assign(42, reply.part(), 3, allocator, columns, columns + 3));
      std::fill(reply.buffer.bytes.begin(), reply.buffer.bytes.end(), 0xEE);
    }
    EXPECT_EQ(heap.getCopySize(), 116u);
    EXPECT_EQ(heap.getValue(), 42);
    EXPECT_EQ(heap.getPartKind(), static_cast<std::uint8_t>(P::PartKind::RESULTSET));
    EXPECT_EQ(heap.getArgumentCount(), 7);
    ASSERT_EQ(heap.getReadableLength(), 100u);
    EXPECT_EQ(heap.getData()[99], 99);
    const HeapResultSetPart::RowState& state = heap.getRowState();
    EXPECT_EQ(state.currentRow, heap.getData());
    EXPECT_EQ(state.numberOfRows, 7);
    EXPECT_EQ(state.bufferLength, 100);
    EXPECT_EQ(state.columnData, columns);
    EXPECT_EQ(state.columnDataEnd, columns + 3);
    EXPECT_EQ(state.format, 3);
    EXPECT_EQ(allocator.live_blocks(), 1);

    // A new chunk replaces the copy; assigning its own view works too.
    ReplyChunk next;
    ASSERT_TRUE(heap.assign(1, next.part(), 1, allocator, nullptr, nullptr));
    ASSERT_TRUE(heap.assign(2, heap, 1, allocator, nullptr, nullptr));
    EXPECT_EQ(heap.getData()[5], 5);
    EXPECT_EQ(allocator.live_blocks(), 1);
  }
  EXPECT_EQ(allocator.live_blocks(), 0);
}

TEST(HeapResultSetPart, CopyNeverReachesPastTheSourceBuffer) {
  ReplyChunk reply;
  reply.buffer.setLength(5000);  // announces more than the buffer holds
  HeapResultSetPart heap;
  ASSERT_TRUE(
      heap.assign(0, reply.part(), 1, zqtc::allocator::get_malloc_allocator(), nullptr, nullptr));
  EXPECT_EQ(heap.getCopySize(), 116u);
  EXPECT_EQ(heap.getBufferLength(), 100);
}

TEST(HeapResultSetPart, AssignIntoTakesTheBufferOnlyWhenItIsLargeEnough) {
  zqtc::testing::counting_allocator allocator;
  ReplyChunk reply;
  HeapResultSetPart heap;
  ASSERT_TRUE(heap.assign(0, reply.part(), 1, allocator, nullptr, nullptr));
  auto* small = static_cast<std::uint8_t*>(zqtc::allocator::allocate(allocator, 115));
  EXPECT_FALSE(heap.assignInto(0, reply.part(), small, 115, 1, allocator, nullptr, nullptr));
  EXPECT_FALSE(heap.isValid());
  EXPECT_EQ(heap.getCopySize(), 0u);
  EXPECT_EQ(allocator.live_blocks(), 1);  // only the handed buffer, still the caller's
  zqtc::allocator::deallocate(allocator, small);

  auto* large = static_cast<std::uint8_t*>(zqtc::allocator::allocate(allocator, 200));
  ASSERT_TRUE(heap.assignInto(9, reply.part(), large, 200, 2, allocator, nullptr, nullptr));
  EXPECT_EQ(heap.getHeader(), large);
  EXPECT_EQ(heap.getCopySize(), 200u);
  EXPECT_EQ(heap.getRowState().numberOfRows, 7);
  heap.clear();
  EXPECT_EQ(allocator.live_blocks(), 0);
}

TEST(HeapResultSetPart, ClearEmptiesAndNoMemoryKeepsTheCopy) {
  zqtc::testing::counting_allocator allocator;
  ReplyChunk reply;
  HeapResultSetPart heap;
  ASSERT_TRUE(heap.assign(0, reply.part(), 4, allocator, columns, columns + 3));
  allocator.fail_after(0);
  EXPECT_FALSE(heap.assign(0, P::Part(), 4, allocator, nullptr, nullptr));
  allocator.stop_failing();
  EXPECT_EQ(heap.getCopySize(), 116u);
  heap.clear();
  EXPECT_FALSE(heap.isValid());
  EXPECT_EQ(heap.getCopySize(), 0u);
  EXPECT_EQ(heap.getRowState().currentRow, nullptr);
  EXPECT_EQ(heap.getRowState().numberOfRows, 0);
  EXPECT_EQ(heap.getRowState().format, 1);
  EXPECT_EQ(allocator.live_blocks(), 0);
  // Without a part: a copy of 16 bytes.
  ASSERT_TRUE(heap.assign(0, P::Part(), 1, allocator, nullptr, nullptr));
  EXPECT_EQ(heap.getCopySize(), 16u);
  EXPECT_EQ(heap.getRowState().numberOfRows, 0);
}

TEST(HeapResultSetPart, ReleasedCopyMovesToAnotherPart) {
  zqtc::testing::counting_allocator allocator;
  ReplyChunk reply;
  HeapResultSetPart first;
  ASSERT_TRUE(first.assign(7, reply.part(), 4, allocator, columns, columns + 3));
  std::size_t size = 0;
  zqtc::allocator* from = nullptr;
  std::uint8_t* block = first.releaseCopy(size, from);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(size, 116u);
  EXPECT_EQ(from, &allocator);
  EXPECT_FALSE(first.isValid());
  EXPECT_EQ(first.getCopySize(), 0u);
  HeapResultSetPart second;
  ASSERT_TRUE(second.assignInto(7, reply.part(), block, size, 4, allocator, columns, columns + 3));
  EXPECT_EQ(second.getRowState().numberOfRows, reply.part().getArgumentCount());
  EXPECT_EQ(allocator.live_blocks(), 1);
  EXPECT_EQ(first.releaseCopy(size, from), nullptr);
  EXPECT_EQ(size, 0u);
}

// A received reply of `capacity` bytes of `allocator` (lent by `lender`
// when given) that holds the ReplyChunk's part at byte 80.
struct Received {
  static constexpr std::size_t AT = 80;
  Received(zqtc::allocator& allocator, std::size_t capacity, PacketConnection* lender = nullptr)
      : buffer(static_cast<std::uint8_t*>(zqtc::allocator::allocate(allocator, capacity))) {
    std::memset(buffer, 0, capacity);
    std::memcpy(buffer + AT, chunk.buffer.bytes.data(), chunk.buffer.bytes.size());
    reply.assign(buffer, lender != nullptr ? AT + 116 : capacity, &allocator, lender,
                 lender != nullptr ? capacity : 0, 3);
  }
  P::Part part() const { return P::Part(buffer + AT, buffer + AT + 116); }
  ReplyChunk chunk;
  std::uint8_t* buffer;
  ReplyPacket reply;
};

TEST(HeapResultSetPart, TakesAnOwnedReplyBufferAndReadsThePartWhereItWasReceived) {
  zqtc::testing::counting_allocator allocator;
  {
    HeapResultSetPart heap;
    ReplyChunk before;
    ASSERT_TRUE(heap.assign(1, before.part(), 1, allocator, nullptr, nullptr));
    Received r(allocator, 400);
    ASSERT_TRUE(heap.takeReply(42, r.part(), r.reply, 3, columns, columns + 3));
    EXPECT_EQ(r.reply.getBuffer(), nullptr);
    EXPECT_TRUE(heap.holdsReply());
    EXPECT_EQ(heap.getHeader(), r.buffer + Received::AT);
    EXPECT_EQ(heap.getValue(), 42);
    EXPECT_EQ(heap.getCopySize(), 0u);
    EXPECT_EQ(heap.getArgumentCount(), 7);
    ASSERT_EQ(heap.getReadableLength(), 100u);
    EXPECT_EQ(heap.getData()[99], 99);
    EXPECT_EQ(heap.getBufferEnd(), r.buffer + Received::AT + 116);
    const HeapResultSetPart::RowState& state = heap.getRowState();
    EXPECT_EQ(state.currentRow, heap.getData());
    EXPECT_EQ(state.numberOfRows, 7);
    EXPECT_EQ(state.bufferLength, 100);
    EXPECT_EQ(state.columnData, columns);
    EXPECT_EQ(state.format, 3);
    EXPECT_EQ(allocator.live_blocks(), 1);  // the copy held before is freed
    // A taken reply is never handed on as a copy block: it goes back.
    std::size_t size = 1;
    zqtc::allocator* from = nullptr;
    EXPECT_EQ(heap.releaseCopy(size, from), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(heap.holdsReply());
    EXPECT_EQ(allocator.live_blocks(), 0);
  }
  EXPECT_EQ(allocator.live_blocks(), 0);
}

TEST(HeapResultSetPart, ALentReplyBufferGoesBackToItsLenderWithItsLentSize) {
  zqtc::testing::counting_allocator allocator;
  testing::FakePacketConnection lender(allocator);
  {
    HeapResultSetPart heap;
    Received r(allocator, 1024, &lender);
    ASSERT_TRUE(heap.takeReply(0, r.part(), r.reply, 1, nullptr, nullptr));
    EXPECT_TRUE(lender.released.empty());
    ReplyChunk next;
    ASSERT_TRUE(heap.assign(1, next.part(), 1, allocator, nullptr, nullptr));
    ASSERT_EQ(lender.released.size(), 1u);  // replaced: given back at once
    EXPECT_EQ(lender.released[0], 1024u);
    Received again(allocator, 1024, &lender);
    ASSERT_TRUE(heap.takeReply(0, again.part(), again.reply, 1, nullptr, nullptr));
  }
  EXPECT_EQ(lender.released.size(), 2u);  // and when the part is destroyed
}

TEST(HeapResultSetPart, ABorrowedReplyOrAPartOutsideTheReplyIsNotTaken) {
  zqtc::testing::counting_allocator allocator;
  ReplyChunk held;
  HeapResultSetPart heap;
  ASSERT_TRUE(heap.assign(5, held.part(), 2, allocator, nullptr, nullptr));
  struct Case {
    const char* what;
    bool borrowed;
    bool outside;
  };
  for (const Case c :
       {Case{"a borrowed buffer", true, false}, Case{"a part of another buffer", false, true}}) {
    SCOPED_TRACE(c.what);
    Received r(allocator, 400);
    ReplyPacket borrowed(r.buffer, 400);
    ReplyPacket& reply = c.borrowed ? borrowed : r.reply;
    ReplyChunk elsewhere;
    const P::Part part = c.outside ? elsewhere.part() : r.part();
    EXPECT_FALSE(heap.takeReply(5, part, reply, 1, nullptr, nullptr));
    EXPECT_EQ(reply.getBuffer(), r.buffer);
    EXPECT_FALSE(heap.holdsReply());
    EXPECT_EQ(heap.getCopySize(), 116u);  // the copy held stays
    EXPECT_EQ(heap.getRowState().format, 2);
  }
  heap.clear();
  EXPECT_EQ(allocator.live_blocks(), 0);
}

}  // namespace
}  // namespace ORVEX
