// libFuzzer target: a received packet of any bytes, read through the packet,
// segment and part views with every reader of the protocol layer, in the
// wire's byte order and byte-swapped; then validated as a reply and, when
// that passes, read by the reply part readers. No input may make a reader
// look past the bytes (the sanitizers report it) or loop without end, and a
// reply that validation lets through must walk without a layout fault. The
// reply step's part walk must hand out the parts the part cursor does.
// The packet trace prints every input as a request and as a reply, in both
// byte orders, and a validated reply once more, into a stream that keeps
// nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "interfaces/orvex/impl/protocol/packet_trace.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/reply_parts.h"
#include "interfaces/orvex/impl/protocol/reply_validation.h"
#include "interfaces/orvex/impl/protocol/testing/packet_walk.h"
#include "interfaces/orvex/impl/trace/trace_flags.h"
#include "zqt/base/ostream.h"
#include "zqt/base/streambuf.h"

namespace {

using namespace Communication::Protocol;

class EntrySink final : public ErrorEntryVisitor {
 public:
  explicit EntrySink(testing::ReadSink& sink) : sink_(sink) {}
  void visit(const ErrorEntry& e) noexcept override {
    sink_.take(static_cast<std::uint32_t>(e.code));
    sink_.take(e.text, e.textLength);
    sink_.take(e.sqlState, SQL_STATE_SIZE);
  }

 private:
  testing::ReadSink& sink_;
};

// A stream buffer that takes every character and keeps none: its put area
// starts over whenever it is full.
class DiscardingBuffer final : public zqtc::basic_streambuf<char> {
 public:
  DiscardingBuffer() noexcept { setp(area_, area_ + sizeof area_); }

 protected:
  int_type overflow(int_type c) override {
    setp(area_, area_ + sizeof area_);
    return traits_type::not_eof(c);
  }

 private:
  char area_[256];
};

// The packet trace of `bytes` read as a request and as a reply, in the
// wire's byte order and byte-swapped; the data dumped whole in one order and
// cut short in the other.
void printBothWays(std::vector<std::uint8_t>& bytes, zqtc::ostream& out) {
  printRequestPacket(out, Packet(bytes.data(), bytes.size()), 0);
  printRequestPacket(out, Packet(bytes.data(), bytes.size(), 0), 20);
  printReplyPacket(out, Packet(bytes.data(), bytes.size()), 20);
  printReplyPacket(out, Packet(bytes.data(), bytes.size(), 0), 0);
}

// ReplyPartWalk hands out exactly the parts PartCursor does.
void compareWalks(const Packet& packet) {
  for (SegmentCursor segments(packet); segments.next();) {
    PartCursor cursor(segments.segment());
    ReplyPartWalk walk(segments.segment());
    for (;;) {
      const bool more = cursor.next();
      if (more != walk.next()) std::abort();
      if (!more) break;
      if (cursor.part().getHeader() != walk.getHeader()) std::abort();
    }
  }
}

// The reply part readers over every segment of a validated reply.
void readReply(const Packet& packet, testing::ReadSink& sink) {
  for (SegmentCursor segments(packet); segments.next();) {
    const Segment& s = segments.segment();
    EntrySink entries(sink);
    sink.take(readErrorEntries(
        ErrorPart(findReplyPart(s, static_cast<std::uint8_t>(PartKind::ERROR))), entries));
    const Part flags = findReplyPart(s, static_cast<std::uint8_t>(PartKind::TRANSACTION_FLAGS));
    for (std::uint8_t variant = 0; variant < 4; ++variant) {
      TransactionFlagsContext context;
      context.callerFlag = (variant & 1) != 0;
      context.statusWord = (variant & 2) != 0 ? 0x10 : 0;
      context.messageType = static_cast<std::uint8_t>(MessageType::EXECUTEDIRECT);
      context.functionCode = s.getFunctionCode();
      bool ddl = false;
      sink.take(static_cast<std::uint32_t>(evaluateTransactionFlags(flags, context, ddl)));
      sink.take(ddl);
      sink.take(static_cast<std::uint32_t>(evaluateTransactionFlags(Part(), context, ddl)));
    }
    std::uint32_t length = 0;
    const std::uint8_t* sequence =
        findStatementSequenceInfo(findReplyPart(s, static_cast<std::uint8_t>(PartKind::STATEMENT_CONTEXT)), length);
    sink.take(sequence, length);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The views take writable buffers; an exact copy keeps the end of the
  // input the end of the allocation.
  std::vector<std::uint8_t> bytes(data, data + size);
  testing::ReadSink sink;
  testing::walkPacket(Packet(bytes.data(), bytes.size()), sink);
  testing::walkPacket(Packet(bytes.data(), bytes.size(), 0), sink);
  compareWalks(Packet(bytes.data(), bytes.size()));
  compareWalks(Packet(bytes.data(), bytes.size(), 0));
  DiscardingBuffer discarded;
  zqtc::ostream trace(&discarded);
  printBothWays(bytes, trace);

  // Validation writes into the reply: a fresh copy.
  std::vector<std::uint8_t> reply(data, data + size);
  const Packet packet(reply.data(), reply.size());
  if (validateReply(packet, reply.size())) {
    if (testing::walkPacket(packet, sink) != LayoutFault::NONE) std::abort();
    compareWalks(packet);
    readReply(packet, sink);
    printReplyPacket(trace, packet, 0);
  }
  return sink.sum == 0x5EED ? 1 : 0;
}
