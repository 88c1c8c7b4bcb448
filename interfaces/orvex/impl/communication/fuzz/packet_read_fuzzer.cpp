// libFuzzer target: a received packet of any bytes, read through the packet,
// segment and part views with every reader of the protocol layer, in the
// wire's byte order and byte-swapped; then validated as a reply and, when
// that passes, read by the reply part readers. No input may make a reader
// look past the bytes (the sanitizers report it) or loop without end, and a
// reply that validation lets through must walk without a layout fault. The
// reply step's part walk must hand out the parts the part cursor does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "interfaces/orvex/impl/communication/protocol_vocabulary.h"
#include "interfaces/orvex/impl/communication/reply_parts.h"
#include "interfaces/orvex/impl/communication/reply_validation.h"
#include "interfaces/orvex/impl/communication/testing/packet_walk.h"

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
    sink.take(findStatementSequenceInfo(
                  findReplyPart(s, static_cast<std::uint8_t>(PartKind::STATEMENT_CONTEXT)), length),
              length);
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

  // Validation writes into the reply: a fresh copy.
  std::vector<std::uint8_t> reply(data, data + size);
  const Packet packet(reply.data(), reply.size());
  if (validateReply(packet, reply.size())) {
    if (testing::walkPacket(packet, sink) != LayoutFault::NONE) std::abort();
    compareWalks(packet);
    readReply(packet, sink);
  }
  return sink.sum == 0x5EED ? 1 : 0;
}
