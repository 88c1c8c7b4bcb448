// Inserting 100,000 rows of (INTEGER, VARCHAR(20)) as one array execution
// of a prepared INSERT: the rows bound column-wise, written into the
// PARAMETERS part by the parameter translators (the request packet grown
// as the rows fill it), sent through the socket channel to a minimal
// in-process peer on loopback TCP, whose reply (one count a row) fills the
// row status. The INTEGER column is bound from 32-bit integers, the names
// from UTF-8 text. Beside it, in the same run, a loop that writes the same
// parameter fields (type code, then the integer's four bytes, or the
// name's length and bytes) into a buffer with memcpy. The client's CPU time is the benchmark
// thread's (the peer has its own); goal: within 3x the loop.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench/testing/channel_statement.h"
#include "bench/testing/channel_statement_connection.h"
#include "bench/testing/insert_rows.h"
#include "bench/testing/message_type_peer.h"
#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/preparedstatement/prepared_statement.h"
#include "interfaces/orvex/impl/protocol/testing/result_set_replies.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"
#include "interfaces/orvex/impl/transport/testing/loopback_peer.h"
#include "interfaces/orvex/impl/transport/testing/packets.h"
#include "interfaces/orvex/sql_type.h"

namespace {

namespace P = Communication::Protocol;
using P::testing::appendLE;
using P::testing::Bytes;

constexpr std::int64_t INSERT_ROWS = ORVEX::testing::INSERT_ROWS;
constexpr std::size_t RECEIVE_CAPACITY = 1 << 20;
constexpr std::int64_t TEXT_SIZE = ORVEX::testing::INSERT_TEXT_SIZE;

using ORVEX::testing::insertRows;
using ORVEX::testing::InsertRows;

// The PREPARE reply: statement id 0x77, an INTEGER and an NVARCHAR(20)
// parameter.
Bytes prepareReply() {
  Bytes descriptors;
  for (const auto& [type, length] : {std::pair<std::uint8_t, std::int32_t>{ORVEX_SQLTYPE_INT, 10},
                                     {ORVEX_SQLTYPE_NVARCHAR, 20}}) {
    descriptors.insert(descriptors.end(), {1, type, 1, 0});
    appendLE(descriptors, 0xFFFFFFFFu, 4);
    appendLE(descriptors, static_cast<std::uint32_t>(length), 4);
    appendLE(descriptors, 0, 4);
  }
  return P::testing::ReplyBuilder(2)
      .part(P::PartKind::STATEMENTID, P::testing::idBytes(0x77), 1)
      .part(P::PartKind::PARAMETERMETADATA, descriptors, 2)
      .bytes();
}

// The EXECUTE reply: one count of 1 per row of the request.
Bytes executeReply(std::int32_t rows) {
  Bytes counts;
  counts.reserve(static_cast<std::size_t>(rows) * 4);
  for (std::int32_t i = 0; i < rows; ++i) appendLE(counts, 1, 4);
  return P::testing::ReplyBuilder(2, counts.size() + 4096)
      .part(P::PartKind::ROWSAFFECTED, counts, rows)
      .bytes();
}

// The argument count of the PARAMETERS part of an EXECUTE request.
std::int32_t parameterRowsOf(const Bytes& request) {
  const std::uint16_t parts = P::loadUInt16(request.data() + 32 + 8);
  std::size_t at = 56;
  for (std::uint16_t i = 0; i < parts && at + 16 <= request.size(); ++i) {
    const std::int32_t length = P::loadInt32(request.data() + at + 8);
    if (request[at] == static_cast<std::uint8_t>(P::PartKind::PARAMETERS)) {
      const std::int16_t count = P::loadInt16(request.data() + at + 2);
      return count == -1 ? P::loadInt32(request.data() + at + 4) : count;
    }
    at += 16 + ((static_cast<std::size_t>(length) + 7) & ~std::size_t{7});
  }
  return 0;
}

// Answers a PREPARE with its reply, an EXECUTE with a count for each of its
// rows, anything else with an empty reply.
class InsertPeer {
 public:
  InsertPeer() : peer_([](ORVEX::testing::PeerConnection& c) { serve(c); }) {}
  std::uint16_t port() const { return peer_.port(); }

 private:
  static void serve(ORVEX::testing::PeerConnection& c) {
    ORVEX::testing::answerByMessageType(c, [](const Bytes& request, std::uint8_t type) {
      if (type == static_cast<std::uint8_t>(P::MessageType::PREPARE)) return prepareReply();
      if (type == static_cast<std::uint8_t>(P::MessageType::EXECUTE)) {
        return executeReply(parameterRowsOf(request));
      }
      return ORVEX::testing::replyPacket(0, 0, 0);
    });
  }

  ORVEX::testing::LoopbackPeer peer_;
};

void BM_PreparedInsert_ArrayExecution(benchmark::State& state) {
  const InsertRows& rows = insertRows();
  InsertPeer peer;
  ORVEX::testing::ChannelStatementConnection c(peer.port(), RECEIVE_CAPACITY);
  c.packets.packetSizeLimit = std::uint64_t{1} << 30;
  ORVEX::testing::ChannelStatement<ORVEX::PreparedStatement> s(c);
  if (s->prepare("INSERT INTO T (ID, NAME) VALUES (?, ?)", -3, ORVEX_StringEncodingType::Ascii) !=
      ORVEX_OK) {
    state.SkipWithError(("prepare failed: " + std::string(s->error().getErrorText())).c_str());
  }
  s->setBatchSize(static_cast<std::uint32_t>(INSERT_ROWS));
  s->bindParameter(1, ORVEX_HOSTTYPE_INT4, const_cast<std::int32_t*>(rows.numbers.data()), nullptr,
                   4, 38, 32767, false);
  s->bindParameter(2, ORVEX_HOSTTYPE_UTF8, const_cast<char*>(rows.names.data()),
                   const_cast<std::int64_t*>(rows.nameLengths.data()), TEXT_SIZE, 38, 32767, false);
  std::int64_t inserted = 0;
  for (auto _ : state) {
    if (s->dispatchExecute() != ORVEX_OK || s->getRowsAffected() != INSERT_ROWS ||
        s->getRowStatus()[INSERT_ROWS - 1] != 1) {
      state.SkipWithError(("execute failed: " + std::string(s->error().getErrorText())).c_str());
      break;
    }
    inserted += INSERT_ROWS;
  }
  state.counters["rows"] =
      benchmark::Counter(static_cast<double>(inserted), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PreparedInsert_ArrayExecution)->Unit(benchmark::kMillisecond);

// The same parameter fields written with memcpy: the INTEGER type code and
// the four bytes; a STRING type code, the one-byte length and the bytes.
void BM_PreparedInsert_MemcpyOfTheFields(benchmark::State& state) {
  const InsertRows& rows = insertRows();
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(INSERT_ROWS * (5 + TEXT_SIZE + 2)));
  for (auto _ : state) {
    std::uint8_t* at = buffer.data();
    for (std::int64_t i = 0; i < INSERT_ROWS; ++i) {
      *at++ = ORVEX_SQLTYPE_INT;
      std::memcpy(at, &rows.numbers[i], 4);
      at += 4;
      const auto m = static_cast<std::size_t>(rows.nameLengths[i]);
      *at++ = ORVEX_SQLTYPE_STRING;
      *at++ = static_cast<std::uint8_t>(m);
      std::memcpy(at, &rows.names[i * TEXT_SIZE], m);
      at += m;
    }
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PreparedInsert_MemcpyOfTheFields)->Unit(benchmark::kMillisecond);

}  // namespace
