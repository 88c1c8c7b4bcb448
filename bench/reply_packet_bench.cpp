// Reading a received reply: validation (which checks every length against
// the bytes received and normalises them) and the walk over every segment
// and part with the reply part readers, beside a memcpy of the same bytes
// in the same run. Two replies of 1,000 rows: a query reply whose rows are
// one RESULTSET part of 100 KB between its metadata, result set id,
// statement context and transaction flags; and a batch reply that carries
// one ROWSAFFECTED part per row (1,000 parts in one segment), where the
// walk, not the bytes, is the work. Beside them, the part walk alone
// (without validation) with PartCursor and with ReplyPartWalk.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/protocol/id_list_parts.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/reply_parts.h"
#include "interfaces/orvex/impl/protocol/reply_validation.h"
#include "interfaces/orvex/impl/protocol/testing/packet_builder.h"
#include "interfaces/orvex/impl/protocol/typed_parts.h"

namespace {

namespace P = Communication::Protocol;

constexpr int ROWS = 1000;

std::uint8_t kind(P::PartKind k) { return static_cast<std::uint8_t>(k); }

void addFlags(P::testing::PacketBuilder& b, P::Segment& s) {
  P::TransactionFlagPart flags(b.addPart(s, kind(P::PartKind::TRANSACTION_FLAGS)));
  flags.addBooleanOption(P::TransactionFlagEnum::WriteTransactionStarted, true);
  flags.setArgumentCount(1);
  b.closePart(s, flags);
}

// 1,000 rows of 100 bytes in one RESULTSET part.
std::vector<std::uint8_t> queryReply() {
  P::testing::PacketBuilder b(200000);
  P::Segment s = b.addReplySegment(static_cast<std::uint8_t>(P::SegmentKind::RETURN), 5);
  P::Part metadata = b.addPart(s, kind(P::PartKind::RESULTSETMETADATA));
  std::vector<std::uint8_t> columns(24 * 8, 0x11);
  metadata.addData(columns.data(), static_cast<std::uint32_t>(columns.size()));
  metadata.setArgumentCount(8);
  b.closePart(s, metadata);
  P::ResultSetIDPart id(b.addPart(s, kind(P::PartKind::RESULTSETID)));
  id.addResultSetID(42);
  b.closePart(s, id);
  P::Part rows = b.addPart(s, kind(P::PartKind::RESULTSET));
  std::vector<std::uint8_t> row(100);
  for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(i);
  for (int r = 0; r < ROWS; ++r) rows.addData(row.data(), static_cast<std::uint32_t>(row.size()));
  rows.setArgumentCount(ROWS);
  b.closePart(s, rows);
  P::StatementContextPart context(b.addPart(s, kind(P::PartKind::STATEMENT_CONTEXT)));
  context.addBStringOption(P::StatementContextEnum::StatementSequenceInfo, "0123456789ABCDEF", 16);
  context.addBigIntOption(P::StatementContextEnum::ServerProcessingTime, 1234);
  context.setArgumentCount(2);
  b.closePart(s, context);
  addFlags(b, s);
  b.finishReply();
  return b.bytes();
}

// 1,000 ROWSAFFECTED parts of one int32 each.
std::vector<std::uint8_t> batchReply() {
  P::testing::PacketBuilder b(64 + ROWS * 24 + 256);
  P::Segment s = b.addReplySegment(static_cast<std::uint8_t>(P::SegmentKind::RETURN), 9);
  for (int r = 0; r < ROWS - 1; ++r) {
    P::Part affected = b.addPart(s, kind(P::PartKind::ROWSAFFECTED));
    affected.addArgument(nullptr, 0);
    affected.addInt4(1);
    b.closePart(s, affected);
  }
  addFlags(b, s);
  b.finishReply();
  return b.bytes();
}

const std::vector<std::uint8_t>& reply(std::int64_t which) {
  static const std::vector<std::uint8_t> query = queryReply();
  static const std::vector<std::uint8_t> batch = batchReply();
  return which == 0 ? query : batch;
}

// Validates the reply in `buffer` and reads it as the connection's reply
// step and the statement do: the ERROR entries of an ERROR segment, the
// statement sequence info, the transaction flags, and every part's kind,
// count and data (ReplyPartWalk).
std::uint64_t validateAndWalk(std::vector<std::uint8_t>& buffer) {
  const P::Packet packet(buffer.data(), buffer.size());
  if (!P::validateReply(packet, buffer.size())) return 0;
  std::uint64_t sum = 0;
  for (P::SegmentCursor segments(packet); segments.next();) {
    const P::Segment& s = segments.segment();
    if (s.getSegmentKind() == static_cast<std::uint8_t>(P::SegmentKind::ERROR)) {
      sum += P::findReplyPart(s, kind(P::PartKind::ERROR)).isValid();
    }
    std::uint32_t length = 0;
    sum += P::findStatementSequenceInfo(P::findReplyPart(s, kind(P::PartKind::STATEMENT_CONTEXT)),
                                        length) != nullptr;
    sum += length;
    bool ddl = false;
    P::TransactionFlagsContext context;
    sum += static_cast<std::uint64_t>(P::evaluateTransactionFlags(
        P::findReplyPart(s, kind(P::PartKind::TRANSACTION_FLAGS)), context, ddl));
    for (P::ReplyPartWalk parts(s); parts.next();) {
      const P::Part part = parts.part();
      sum += part.getPartKind() + static_cast<std::uint64_t>(part.getArgumentCount()) +
             part.getReadableLength();
    }
  }
  return sum;
}

void BM_ReplyValidateAndWalk(benchmark::State& state) {
  std::vector<std::uint8_t> buffer = reply(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(buffer.data());
    benchmark::DoNotOptimize(validateAndWalk(buffer));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
  state.SetLabel(state.range(0) == 0 ? "query, 1 RESULTSET part" : "batch, 1000 parts");
}

// The baseline: the same bytes copied with memcpy.
void BM_ReplyMemcpy(benchmark::State& state) {
  const std::vector<std::uint8_t>& source = reply(state.range(0));
  std::vector<std::uint8_t> target(source.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(source.data());
    std::memcpy(target.data(), source.data(), source.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
  state.SetLabel(state.range(0) == 0 ? "query, 1 RESULTSET part" : "batch, 1000 parts");
}

// The part walk alone, without validation: every part of every segment
// with PartCursor (range 1: 0) and, beside it, with ReplyPartWalk
// (range 1: 1).
template <class Walk>
std::uint64_t walkParts(const P::Packet& packet) {
  std::uint64_t sum = 0;
  for (P::SegmentCursor segments(packet); segments.next();) {
    for (Walk parts(segments.segment()); parts.next();) {
      const P::Part& part = parts.part();
      sum += part.getPartKind() + static_cast<std::uint64_t>(part.getArgumentCount()) +
             part.getReadableLength();
    }
  }
  return sum;
}

void BM_ReplyPartWalk(benchmark::State& state) {
  std::vector<std::uint8_t> buffer = reply(state.range(0));
  const P::Packet packet(buffer.data(), buffer.size());
  if (!P::validateReply(packet, buffer.size())) state.SkipWithError("reply not valid");
  const bool cursor = state.range(1) == 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(buffer.data());
    benchmark::DoNotOptimize(cursor ? walkParts<P::PartCursor>(packet)
                                    : walkParts<P::ReplyPartWalk>(packet));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
  state.SetLabel(std::string(state.range(0) == 0 ? "query, " : "batch, ") +
                 (cursor ? "PartCursor" : "ReplyPartWalk"));
}

BENCHMARK(BM_ReplyValidateAndWalk)->Arg(0)->Arg(1);
BENCHMARK(BM_ReplyPartWalk)->Args({1, 0})->Args({1, 1})->Args({0, 0})->Args({0, 1});
BENCHMARK(BM_ReplyMemcpy)->Arg(0)->Arg(1);

}  // namespace
