// Reading and writing a 64 MB BLOB through the library, against a minimal
// in-process peer on loopback TCP through the socket channel:
// * read: a query whose row brings the value's descriptor with its first
//   1,024 bytes, then RowSet::getObject into a BINARY buffer of the
//   preferred piece size (1,047,552 bytes) until the value is in; each
//   piece takes one READLOB round trip, which the peer answers from the
//   value laid out once;
// * write: a prepared INSERT with the value bound as BINARY: its first
//   bytes go behind the row of the EXECUTE, the rest in WRITELOB requests
//   as large as the packet, which the peer takes and answers empty.
// Beside them, in the same run, a memcpy of the same 64 MB. The client's
// CPU time is the benchmark thread's (the peer has its own), which on
// loopback includes the kernel's delivery of each segment into the peer's
// socket and its waking of the peer, done within the client's send; goal:
// each within 2x the memcpy. The peer takes each request into one buffer as
// it arrives (PeerConnection::readPacket): a peer slow to empty its socket
// costs the client CPU in its sends, where the kernel's delivery into the
// peer's socket runs (a peer that copied each 64 KB it received into a
// growing vector took the write from 13-14 ms to 16-40 ms of the client's
// CPU).
// The client's thread (and the memcpy) runs bound to the first of the
// processors the process may use, the peer's thread to the second, as a
// client and its server run, each on a core of its own. Where they run
// decides what the client's sends cost: on one core the peer is never
// waiting in its receive when a segment arrives, the client wakes it
// rarely and much of the delivery is left to the peer's own receive (the
// write then cost the client about as much CPU as the memcpy), on two
// cores each send wakes a waiting peer (three to five times the memcpy);
// left to the scheduler, a run gave either.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench/testing/channel_statement.h"
#include "bench/testing/channel_statement_connection.h"
#include "bench/testing/message_type_peer.h"
#include "bench/testing/pinned_cores.h"
#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/preparedstatement/prepared_statement.h"
#include "interfaces/orvex/impl/protocol/testing/result_set_replies.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"
#include "interfaces/orvex/impl/resultset/result_set.h"
#include "interfaces/orvex/impl/resultset/row_set.h"
#include "interfaces/orvex/impl/statement/statement.h"
#include "interfaces/orvex/impl/transport/testing/loopback_peer.h"
#include "interfaces/orvex/impl/transport/testing/packets.h"
#include "interfaces/orvex/sql_type.h"

namespace {

namespace P = Communication::Protocol;
using P::testing::appendLE;
using P::testing::Bytes;

constexpr std::int64_t LOB_SIZE = 64LL * 1024 * 1024;
constexpr std::int64_t INCLUDED = 1024;
constexpr std::int64_t PIECE = 1047552;
constexpr std::size_t RECEIVE_CAPACITY = (1 << 20) + 65536;
constexpr std::uint64_t LOCATOR = 0x0102030405060708ULL;

const std::vector<std::uint8_t>& lobValue() {
  static const std::vector<std::uint8_t> value = [] {
    std::vector<std::uint8_t> v(static_cast<std::size_t>(LOB_SIZE));
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::uint8_t>(i * 131 + 7);
    return v;
  }();
  return value;
}

Bytes queryReply() {
  const std::vector<std::uint8_t>& value = lobValue();
  Bytes row{1, 2, 0, 0};
  appendLE(row, static_cast<std::uint64_t>(LOB_SIZE), 8);
  appendLE(row, static_cast<std::uint64_t>(LOB_SIZE), 8);
  appendLE(row, LOCATOR, 8);
  appendLE(row, static_cast<std::uint32_t>(INCLUDED), 4);
  row.insert(row.end(), value.begin(), value.begin() + INCLUDED);
  return P::testing::ReplyBuilder(5)
      .metadata({P::testing::columnOf(ORVEX_SQLTYPE_BLOB, 0, "DATA")})
      .resultSetId(0x1001)
      .rows(row, 1, P::PartAttributes::FIRST_PACKET | P::PartAttributes::LAST_PACKET)
      .bytes();
}

// The READLOB reply to the one entry of `request`.
Bytes readLOBReply(const Bytes& request) {
  const std::uint8_t* entry = request.data() + 56 + 16;
  const std::int64_t position = P::loadInt64(entry + 8);
  const std::int64_t length = P::loadInt32(entry + 16);
  const std::vector<std::uint8_t>& value = lobValue();
  const std::int64_t from = std::min(position - 1, LOB_SIZE);
  const std::int64_t n = std::min(length, LOB_SIZE - from);
  Bytes part(entry, entry + 8);
  part.push_back(from + n == LOB_SIZE ? 6 : 2);
  appendLE(part, static_cast<std::uint32_t>(n), 4);
  part.insert(part.end(), 3, 0);
  part.insert(part.end(), value.begin() + from, value.begin() + from + n);
  return P::testing::ReplyBuilder(0, part.size() + 4096)
      .part(P::PartKind::READLOB_REPLY, part, 1)
      .bytes();
}

Bytes prepareReply() {
  Bytes descriptor{1, ORVEX_SQLTYPE_BLOB, 1, 0};
  appendLE(descriptor, 0xFFFFFFFFu, 4);
  appendLE(descriptor, 0, 4);
  appendLE(descriptor, 0, 4);
  return P::testing::ReplyBuilder(2)
      .part(P::PartKind::STATEMENTID, P::testing::idBytes(0x77), 1)
      .part(P::PartKind::PARAMETERMETADATA, descriptor, 1)
      .bytes();
}

Bytes executeReply() {
  Bytes count;
  appendLE(count, 1, 4);
  Bytes locator;
  appendLE(locator, LOCATOR, 8);
  return P::testing::ReplyBuilder(2)
      .part(P::PartKind::ROWSAFFECTED, count, 1)
      .part(P::PartKind::WRITELOB_REPLY, locator, 1)
      .bytes();
}

// The processors the client's thread and the peer's are bound to: the
// first two the process may use (one, when it may use no more).
struct Cores {
  std::uint32_t client;
  std::uint32_t peer;
};

Cores cores() {
  const std::vector<std::uint32_t> allowed = ORVEX::testing::allowedCores();
  return {allowed[0], allowed[allowed.size() > 1 ? 1 : 0]};
}

// Answers the query, READLOB, PREPARE, EXECUTE and WRITELOB requests;
// anything else with an empty reply. Its thread runs bound to `core`.
class LOBPeer {
 public:
  explicit LOBPeer(std::uint32_t core)
      : peer_([this, core](ORVEX::testing::PeerConnection& c) {
          const ORVEX::testing::PinnedThread pinned(core);
          serve(c);
        }) {}
  std::uint16_t port() const { return peer_.port(); }

 private:
  void serve(ORVEX::testing::PeerConnection& c) {
    ORVEX::testing::answerByMessageType(c, [](const Bytes& request, std::uint8_t type) {
      if (type == static_cast<std::uint8_t>(P::MessageType::EXECUTEDIRECT)) return queryReply();
      if (type == 16 && request.size() >= 56 + 16 + 24) return readLOBReply(request);
      if (type == static_cast<std::uint8_t>(P::MessageType::PREPARE)) return prepareReply();
      if (type == static_cast<std::uint8_t>(P::MessageType::EXECUTE)) return executeReply();
      return ORVEX::testing::replyPacket(0, 0, 0);
    });
  }

  ORVEX::testing::LoopbackPeer peer_;
};

void BM_LOB_Read64MBThroughTheRowSet(benchmark::State& state) {
  lobValue();
  const Cores bound = cores();
  LOBPeer peer(bound.peer);
  const ORVEX::testing::PinnedThread pinned(bound.client);
  ORVEX::testing::ChannelStatementConnection c(peer.port(), RECEIVE_CAPACITY);
  ORVEX::testing::ChannelStatement<ORVEX::Statement> s(c);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(PIECE));
  for (auto _ : state) {
    if (!ORVEX::testing::executeQuery(state, *s, "SELECT DATA FROM T")) break;
    ORVEX::ResultSet& r = *s->getResultSet();
    ORVEX::RowSet& set = *r.getRowSet();
    r.next();
    std::int64_t total = 0;
    ORVEX_Retcode rc = ORVEX_DATA_TRUNC;
    while (rc == ORVEX_DATA_TRUNC) {
      std::int64_t indicator = 0;
      rc = set.getObject(1, buffer.data(), PIECE, ORVEX_HOSTTYPE_BINARY, &indicator, false, nullptr,
                         -1, false);
      total += rc == ORVEX_OK ? indicator : PIECE;
      benchmark::DoNotOptimize(buffer.data());
    }
    if (rc != ORVEX_OK || total != LOB_SIZE ||
        buffer[0] != lobValue()[static_cast<std::size_t>(PIECE * 64)]) {
      state.SkipWithError(
          ("read " + std::to_string(total) + " bytes: " + std::string(set.error().getErrorText()))
              .c_str());
      break;
    }
    s->resetResults(true);
  }
  state.SetBytesProcessed(state.iterations() * LOB_SIZE);
}
BENCHMARK(BM_LOB_Read64MBThroughTheRowSet)->Unit(benchmark::kMillisecond);

void BM_LOB_Write64MBThroughAPreparedInsert(benchmark::State& state) {
  const std::vector<std::uint8_t>& value = lobValue();
  const Cores bound = cores();
  LOBPeer peer(bound.peer);
  const ORVEX::testing::PinnedThread pinned(bound.client);
  ORVEX::testing::ChannelStatementConnection c(peer.port(), RECEIVE_CAPACITY);
  ORVEX::testing::ChannelStatement<ORVEX::PreparedStatement> s(c);
  if (s->prepare("INSERT INTO T (DATA) VALUES (?)", -3, ORVEX_StringEncodingType::Ascii) !=
      ORVEX_OK) {
    state.SkipWithError(("prepare failed: " + std::string(s->error().getErrorText())).c_str());
  }
  std::int64_t length = LOB_SIZE;
  s->bindParameter(1, ORVEX_HOSTTYPE_BINARY, const_cast<std::uint8_t*>(value.data()), &length,
                   LOB_SIZE, 38, 32767, false);
  for (auto _ : state) {
    if (s->dispatchExecute() != ORVEX_OK) {
      state.SkipWithError(("execute failed: " + std::string(s->error().getErrorText())).c_str());
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * LOB_SIZE);
}
BENCHMARK(BM_LOB_Write64MBThroughAPreparedInsert)->Unit(benchmark::kMillisecond);

void BM_LOB_MemcpyOf64MB(benchmark::State& state) {
  const std::vector<std::uint8_t>& value = lobValue();
  std::vector<std::uint8_t> copy(value.size());
  const ORVEX::testing::PinnedThread pinned(cores().client);
  for (auto _ : state) {
    std::memcpy(copy.data(), value.data(), value.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * LOB_SIZE);
}
BENCHMARK(BM_LOB_MemcpyOf64MB)->Unit(benchmark::kMillisecond);

}  // namespace
