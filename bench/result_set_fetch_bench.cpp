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

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench/testing/channel_statement.h"
#include "bench/testing/channel_statement_connection.h"
#include "bench/testing/fetch_row_values.h"
#include "bench/testing/fetch_rows_peer.h"
#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"
#include "interfaces/orvex/impl/resultset/result_set.h"
#include "interfaces/orvex/impl/resultset/row_set.h"
#include "interfaces/orvex/impl/statement/statement.h"

namespace {

namespace P = Communication::Protocol;
using ORVEX::testing::Bytes;

using ORVEX::testing::fetchRows;
using FetchPeer = ORVEX::testing::FetchRowsPeer;
constexpr std::int64_t FETCH_ROWS = ORVEX::testing::MOST_FETCH_ROWS;
constexpr std::size_t RECEIVE_CAPACITY = ORVEX::testing::FETCH_RECEIVE_CAPACITY;

using ORVEX::testing::RowValues;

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
    const std::int64_t n = ORVEX::testing::readAllRows(r, v);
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
