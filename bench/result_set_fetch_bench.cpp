// Fetching 1,000,000 rows of (INTEGER, BIGINT, VARCHAR(20), VARBINARY(16)):
// a query executed on a statement whose connection sends each request
// through the socket channel to a minimal in-process peer on loopback TCP
// and receives the reply through the channel into the reply packet
// (validated as every reply is), then read with ResultSet::next and one
// RowSet::getObject per column into its natural host type (INT4, INT8,
// UTF8, BINARY). The peer replays rows laid out once: the query reply with
// the first 32 rows, then per FETCHNEXT as many rows as it asks for (at
// most about 1 MB). Beside it, in the same run, a loop that only walks the
// reply packets the peer sent for one execution, field by field into the
// same host variables. The client's CPU time is the benchmark thread's
// (the peer has its own); goal: under 120 ns a row, within 3x the walk.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "bench/testing/channel_statement.h"
#include "bench/testing/channel_statement_connection.h"
#include "bench/testing/fetch_size.h"
#include "interfaces/orvex/host_type.h"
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
using ORVEX::testing::Bytes;

constexpr std::int64_t FETCH_ROWS = 1000000;
constexpr std::int64_t FIRST_ROWS = 32;
constexpr std::size_t REPLY_ROW_BYTES = 1000000;  // rows of one FETCH reply at most
constexpr std::size_t RECEIVE_CAPACITY = REPLY_ROW_BYTES + 65536;

// The rows, laid out once: field bytes back to back and each row's start.
struct FetchRows {
  FetchRows() {
    starts.reserve(FETCH_ROWS + 1);
    for (std::int64_t i = 0; i < FETCH_ROWS; ++i) {
      starts.push_back(bytes.size());
      bytes.push_back(1);
      P::testing::appendLE(bytes, static_cast<std::uint32_t>(i), 4);
      bytes.push_back(1);
      P::testing::appendLE(bytes, static_cast<std::uint64_t>(i) * 1000003, 8);
      const std::string name = "customer " + std::to_string(i % 100000000);
      const Bytes text = P::testing::textField(name.substr(0, 20));
      bytes.insert(bytes.end(), text.begin(), text.end());
      bytes.push_back(16);
      for (int b = 0; b < 16; ++b) bytes.push_back(static_cast<std::uint8_t>(i + b));
    }
    starts.push_back(bytes.size());
  }
  Bytes bytes;
  std::vector<std::size_t> starts;
};

const FetchRows& fetchRows() {
  static const FetchRows rows;
  return rows;
}

// Rows [from, from + count) as a RESULTSET part in a reply of `functionCode`
// (after the query's metadata and result set id when `query`).
Bytes rowsReply(std::int16_t functionCode, bool query, std::int64_t from, std::int64_t count) {
  const FetchRows& rows = fetchRows();
  const std::size_t begin = rows.starts[from];
  const std::size_t end = rows.starts[from + count];
  P::testing::ReplyBuilder reply(functionCode, end - begin + 4096);
  if (query) {
    reply.metadata({P::testing::columnOf(ORVEX_SQLTYPE_INT, 10, "ID"),
                    P::testing::columnOf(ORVEX_SQLTYPE_BIGINT, 19, "AMOUNT"),
                    P::testing::columnOf(ORVEX_SQLTYPE_VARCHAR1, 20, "NAME"),
                    P::testing::columnOf(ORVEX_SQLTYPE_VARBINARY, 16, "TAG")});
    reply.resultSetId(0x1001);
  }
  const bool last = from + count == FETCH_ROWS;
  std::uint8_t attributes =
      last ? P::PartAttributes::LAST_PACKET | P::PartAttributes::RESULTSET_CLOSED
           : P::PartAttributes::NEXT_PACKET;
  if (from == 0) attributes |= P::PartAttributes::FIRST_PACKET;
  reply.rows(Bytes(rows.bytes.begin() + static_cast<std::ptrdiff_t>(begin),
                   rows.bytes.begin() + static_cast<std::ptrdiff_t>(end)),
             static_cast<std::int32_t>(count), attributes);
  return reply.bytes();
}

using ORVEX::testing::fetchSizeOf;

// Answers an EXECUTEDIRECT with the query reply, a FETCHNEXT with the next
// rows, anything else with an empty reply; keeps the replies of the last
// execution for the walk.
class FetchPeer {
 public:
  FetchPeer() : peer_([this](ORVEX::testing::PeerConnection& c) { serve(c); }) {}
  std::uint16_t port() const { return peer_.port(); }
  std::vector<Bytes> lastReplies() {
    std::lock_guard<std::mutex> hold(mutex_);
    return replies_;
  }

 private:
  void serve(ORVEX::testing::PeerConnection& c) {
    if (c.read(14).size() < 14) return;
    c.write(ORVEX::testing::initializationReply());
    std::int64_t position = 0;
    for (;;) {
      const Bytes request = c.readPacket();
      if (request.size() < 56) return;
      const std::uint8_t type = request[32 + 13];
      Bytes reply;
      if (type == static_cast<std::uint8_t>(P::MessageType::EXECUTEDIRECT)) {
        reply = rowsReply(5, true, 0, FIRST_ROWS);
        position = FIRST_ROWS;
        std::lock_guard<std::mutex> hold(mutex_);
        replies_.clear();
        replies_.push_back(reply);
      } else if (type == static_cast<std::uint8_t>(P::MessageType::FETCHNEXT)) {
        std::int64_t count = std::min(fetchSizeOf(request), FETCH_ROWS - position);
        const FetchRows& rows = fetchRows();
        while (count > 1 && rows.starts[position + count] - rows.starts[position] > REPLY_ROW_BYTES)
          count /= 2;
        reply = rowsReply(0, false, position, count);
        position += count;
        std::lock_guard<std::mutex> hold(mutex_);
        replies_.push_back(reply);
      } else {
        reply = ORVEX::testing::replyPacket(0, 0, 0);
      }
      c.write(reply);
    }
  }

  std::mutex mutex_;
  std::vector<Bytes> replies_;  // guarded by mutex_
  ORVEX::testing::LoopbackPeer peer_;
};

// Host variables of one row.
struct RowValues {
  std::int32_t id = 0;
  std::int64_t amount = 0;
  char name[21] = {};
  std::uint8_t tag[16] = {};
  std::int64_t indicators[4] = {};
};

void BM_FetchRows_ThroughTheResultSet(benchmark::State& state) {
  fetchRows();
  FetchPeer peer;
  ORVEX::testing::ChannelStatementConnection c(peer.port(), RECEIVE_CAPACITY);
  ORVEX::testing::ChannelStatement<ORVEX::Statement> s(c);
  RowValues v;
  std::int64_t rows = 0;
  for (auto _ : state) {
    if (!ORVEX::testing::executeQuery(state, *s, "SELECT ID, AMOUNT, NAME, TAG FROM T")) break;
    ORVEX::ResultSet& r = *s->getResultSet();
    ORVEX::RowSet& set = *r.getRowSet();
    std::int64_t n = 0;
    while (r.next() == ORVEX_OK) {
      set.getObject(1, &v.id, 4, ORVEX_HOSTTYPE_INT4, &v.indicators[0], false, nullptr, -1, false);
      set.getObject(2, &v.amount, 8, ORVEX_HOSTTYPE_INT8, &v.indicators[1], false, nullptr, -1,
                    false);
      set.getObject(3, v.name, sizeof v.name, ORVEX_HOSTTYPE_UTF8, &v.indicators[2], true, nullptr,
                    -1, false);
      set.getObject(4, v.tag, sizeof v.tag, ORVEX_HOSTTYPE_BINARY, &v.indicators[3], false, nullptr,
                    -1, false);
      benchmark::DoNotOptimize(v);
      ++n;
    }
    if (n != FETCH_ROWS || v.id != FETCH_ROWS - 1) {
      state.SkipWithError(
          ("read " + std::to_string(n) + " rows: " + std::string(r.error().getErrorText()))
              .c_str());
      break;
    }
    rows += n;
    s->resetResults(true);
  }
  state.counters["rows"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FetchRows_ThroughTheResultSet)->Unit(benchmark::kMillisecond);

// The fields of the RESULTSET parts of `replies`, row by row, into `v`.
std::int64_t walkReplies(const std::vector<Bytes>& replies, RowValues& v) {
  std::int64_t rows = 0;
  for (const Bytes& reply : replies) {
    const std::uint8_t* segment = reply.data() + 32;
    const std::uint16_t parts = P::loadUInt16(segment + 8);
    const std::uint8_t* part = segment + 24;
    for (std::uint16_t i = 0; i < parts; ++i) {
      const std::int32_t length = P::loadInt32(part + 8);
      if (part[0] == static_cast<std::uint8_t>(P::PartKind::RESULTSET)) {
        const std::int32_t count = P::loadInt16(part + 2);
        const std::int32_t argumentCount = count == -1 ? P::loadInt32(part + 4) : count;
        const std::uint8_t* p = part + 16;
        for (std::int32_t row = 0; row < argumentCount; ++row) {
          std::memcpy(&v.id, p + 1, 4);
          std::memcpy(&v.amount, p + 6, 8);
          p += 14;
          const std::uint8_t n = *p++;
          std::memcpy(v.name, p, n);
          v.name[n] = '\0';
          v.indicators[2] = n;
          p += n;
          const std::uint8_t m = *p++;
          std::memcpy(v.tag, p, m);
          v.indicators[3] = m;
          p += m;
          benchmark::DoNotOptimize(v);
          ++rows;
        }
      }
      part += 16 + ((static_cast<std::size_t>(length) + 7) & ~std::size_t{7});
    }
  }
  return rows;
}

void BM_FetchRows_WalkOfTheReplyBytes(benchmark::State& state) {
  fetchRows();
  std::vector<Bytes> replies;
  {
    // One execution's replies, as the peer sent them.
    FetchPeer peer;
    ORVEX::testing::ChannelStatementConnection c(peer.port(), RECEIVE_CAPACITY);
    {
      ORVEX::testing::ChannelStatement<ORVEX::Statement> s(c);
      if (s->execute("SELECT ID, AMOUNT, NAME, TAG FROM T", -3, ORVEX_StringEncodingType::Ascii,
                     true, false) == ORVEX_OK) {
        ORVEX::ResultSet& r = *s->getResultSet();
        while (r.next() == ORVEX_OK) {
        }
      }
    }
    replies = peer.lastReplies();
  }
  RowValues v;
  std::int64_t rows = 0;
  for (auto _ : state) {
    const std::int64_t n = walkReplies(replies, v);
    if (n != FETCH_ROWS) {
      state.SkipWithError(("walked " + std::to_string(n) + " rows").c_str());
      break;
    }
    rows += n;
  }
  state.counters["rows"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FetchRows_WalkOfTheReplyBytes)->Unit(benchmark::kMillisecond);

}  // namespace
