// The cost of one query in the client's CPU time (the benchmark thread's;
// the peers have their own): a statement made, the query executed, every
// row fetched and its four columns (INTEGER, BIGINT, VARCHAR(20),
// VARBINARY(16)) read into their natural host types, the statement closed,
// at 1, 10, 1,000 and 1,000,000 rows, each beside the channel's bare round
// trip to the same peer:
// * QueryCost_Statement: through the statement, its connection the
//   in-process stand-in (channel_statement_connection.h) and the peer the
//   fetch benchmarks' (fetch_rows_peer.h); QueryCost_StatementChannelTrip a
//   request without parts through the socket channel to the same peer. The
//   peer's first reply holds 32 rows: 33 rows take one FETCH more than 32,
//   so rows:33 beside rows:32 is the cost of that second round trip alone.
//   QueryCost_StatementBesideTheBareTrip takes the 1-row query and that
//   trip in turns.
// * QueryCost_Interface: through the exported interface
//   (ORVEX_Connection::createStatement, execute, ORVEX_ResultSet::next and
//   getObject, releaseStatement) on a connection logged on to the test
//   server over loopback, the table filled once. The server's first reply
//   holds 32 rows, so 10 rows take one round trip, 1,000 rows two (the
//   rest in one FETCH), 1,000,000 rows one FETCH of about 22,000 rows (1 MB)
//   a reply.
// * QueryCost_InterfaceBesideTheBareTrip: the 1-row query of
//   QueryCost_Interface and two bare round trips through the socket channel
//   to the same server, in turns: that of a COMMIT request (commit_bench.cpp
//   BM_CommitRequestThroughTheChannel's), which the server answers at once,
//   and that of the query's own request bytes (captured from the
//   connection, captured_exchange.h) and the server's reply to them, the
//   bytes the query receives, for which the server works as long as for
//   the query. QueryCost_InterfaceRequestThroughTheChannel is that second
//   trip alone.
// * QueryCost_InterfaceOnOneStatement: the 1-row query of
//   QueryCost_Interface on one statement executed again and again, beside
//   the query as QueryCost_Interface makes it and the query's own bare
//   round trip, in turns: what keeping the statement and its result set
//   from one execution to the next would save.
// * QueryCost_ChannelTripAfterThinking: the bare round trip of
//   QueryCost_StatementChannelTrip to a peer that works a given time before
//   it answers: the same bytes cost the client more CPU the longer the peer
//   takes, in the kernel's receive that wakes it (a wake-up after a longer
//   sleep, and on this machine's virtual CPUs a wait for the socket's lock
//   while the peer's send still holds it). That is why the query's own trip,
//   not the COMMIT trip, is the round trip the query cannot go below.
// Goal: one row at most 1.5x the bare round trip; 1,000 rows at most that
// trip plus 1,000 times the cost of a row of the 1,000,000-row query.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/testing/captured_exchange.h"
#include "bench/testing/channel_round_trip.h"
#include "bench/testing/channel_statement.h"
#include "bench/testing/channel_statement_connection.h"
#include "bench/testing/commit_channel.h"
#include "bench/testing/cpu_turns.h"
#include "bench/testing/fetch_row_values.h"
#include "bench/testing/fetch_rows_peer.h"
#include "bench/testing/test_server_peer.h"
#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/resultset/result_set.h"
#include "interfaces/orvex/impl/resultset/row_set.h"
#include "interfaces/orvex/impl/statement/statement.h"
#include "interfaces/orvex/orvex_result_set.h"
#include "interfaces/orvex/orvex_statement.h"

namespace {

namespace P = Communication::Protocol;
using ORVEX::testing::Bytes;

constexpr std::int64_t MOST_ROWS = 1000000;

using ORVEX::testing::RowValues;

void countRows(benchmark::State& state, std::int64_t rows) {
  state.counters["rows"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}

// One query through the statement on `c`, whose peer answers it with
// `expected` rows: a statement made, executed, every row read into `v`,
// the statement closed. "" or why it failed.
std::string queryThroughTheStatement(ORVEX::testing::ChannelStatementConnection& c,
                                     std::int64_t expected, RowValues& v) {
  ORVEX::testing::ChannelStatement<ORVEX::Statement> s(c);
  if (s->execute("SELECT ID, AMOUNT, NAME, TAG FROM T", -3, ORVEX_StringEncodingType::Ascii, true,
                 false) != ORVEX_OK) {
    return "execute failed: " + std::string(s->error().getErrorText());
  }
  const std::int64_t n = ORVEX::testing::readAllRows(*s->getResultSet(), v);
  if (n != expected || v.id != expected - 1) return "read " + std::to_string(n) + " rows";
  return "";
}

void QueryCost_Statement(benchmark::State& state) {
  const std::int64_t expected = state.range(0);
  ORVEX::testing::fetchRows();
  ORVEX::testing::FetchRowsPeer peer(expected);
  ORVEX::testing::ChannelStatementConnection c(peer.port(), ORVEX::testing::FETCH_RECEIVE_CAPACITY);
  RowValues v;
  std::int64_t rows = 0;
  for (auto _ : state) {
    const std::string why = queryThroughTheStatement(c, expected, v);
    if (!why.empty()) {
      state.SkipWithError(why.c_str());
      break;
    }
    rows += expected;
  }
  countRows(state, rows);
}
BENCHMARK(QueryCost_Statement)
    ->ArgName("rows")
    ->Arg(1)
    ->Arg(10)
    ->Arg(32)
    ->Arg(33)
    ->Arg(1000)
    ->Arg(MOST_ROWS);

// The bare round trip of a COMMIT request without parts through the socket
// channel to the peer on loopback `port`.
class BareTrip {
 public:
  explicit BareTrip(std::uint16_t port) : channel_(ORVEX::testing::uriFor(port)) {
    channel_->open(5000);
  }
  ~BareTrip() { channel_->close(); }
  BareTrip(const BareTrip&) = delete;
  BareTrip& operator=(const BareTrip&) = delete;
  // One round trip: "" or why it failed.
  std::string trip() {
    return ORVEX::testing::channelRoundTrip(channel_, request_, storage_) < 56 ? "no reply" : "";
  }

 private:
  ORVEX::testing::Channel channel_;
  const Bytes request_ =
      ORVEX::testing::bareRequest(static_cast<std::uint8_t>(P::MessageType::COMMIT));
  std::vector<std::uint8_t> storage_ = std::vector<std::uint8_t>(4096);
};

// The benchmark's iterations as bare round trips to the peer on `port`.
void bareRoundTrips(benchmark::State& state, std::uint16_t port) {
  BareTrip bare(port);
  for (auto _ : state) {
    const std::string why = bare.trip();
    if (!why.empty()) {
      state.SkipWithError(why.c_str());
      break;
    }
  }
}

void QueryCost_StatementChannelTrip(benchmark::State& state) {
  ORVEX::testing::FetchRowsPeer peer(1);
  bareRoundTrips(state, peer.port());
}
BENCHMARK(QueryCost_StatementChannelTrip);

constexpr int QUERY_TURN = 20;

// The 1-row query of QueryCost_Statement and the bare round trip of
// QueryCost_StatementChannelTrip, in turns of QUERY_TURN each
// (bench/testing/cpu_turns.h), to two peers of the same kind (an in-process
// peer serves one connection at a time): query_cpu_us over trip_cpu_us is
// `ratio`, both measured in the same moments of the machine's load.
void QueryCost_StatementBesideTheBareTrip(benchmark::State& state) {
  ORVEX::testing::fetchRows();
  ORVEX::testing::FetchRowsPeer queryPeer(1);
  ORVEX::testing::FetchRowsPeer tripPeer(1);
  ORVEX::testing::ChannelStatementConnection c(queryPeer.port(),
                                               ORVEX::testing::FETCH_RECEIVE_CAPACITY);
  BareTrip bare(tripPeer.port());
  RowValues v;
  ORVEX::testing::measureInTurns(state, QUERY_TURN,
                                 {{"query", [&]() { return queryThroughTheStatement(c, 1, v); }},
                                  {"trip", [&]() { return bare.trip(); }}});
}
BENCHMARK(QueryCost_StatementBesideTheBareTrip);

// The bare round trip of QueryCost_StatementChannelTrip to an in-process
// peer that works (spins) `think` microseconds on each request before it
// answers, as a server computing a reply does: the client's CPU time of the
// same request and reply bytes as the peer takes longer, all of it in the
// kernel's send, receive and wake-up after the wait.
void QueryCost_ChannelTripAfterThinking(benchmark::State& state) {
  const auto think = std::chrono::microseconds(state.range(0));
  ORVEX::testing::LoopbackPeer peer([think](ORVEX::testing::PeerConnection& c) {
    if (c.read(14).size() < 14) return;
    c.write(ORVEX::testing::initializationReply());
    for (;;) {
      if (c.readPacket().size() < 56) return;
      const auto until = std::chrono::steady_clock::now() + think;
      while (std::chrono::steady_clock::now() < until) {
      }
      c.write(ORVEX::testing::replyPacket(0, 0, 0));
    }
  });
  bareRoundTrips(state, peer.port());
}
BENCHMARK(QueryCost_ChannelTripAfterThinking)
    ->ArgName("think_us")
    ->Arg(0)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000);

// A connection to the test server, and a table Q of MOST_ROWS rows of the
// four columns.
class QueryServer : public ORVEX::testing::TestServerSession {
 public:
  QueryServer() {
    run("CREATE TABLE Q (ID INTEGER PRIMARY KEY, AMOUNT BIGINT, NAME VARCHAR(20), "
        "TAG VARBINARY(16))");
    run("INSERT INTO Q SELECT X, X * 1000003, 'customer ' || X, randomblob(16) FROM "
        "(WITH RECURSIVE C(X) AS (SELECT 0 UNION ALL SELECT X + 1 FROM C WHERE X < " +
        std::to_string(MOST_ROWS - 1) + ") SELECT X FROM C)");
  }
};

// Executes `sql` on `s` and reads every row into `v`: the number of rows,
// or -1 with the error text in `why`.
std::int64_t executeAndReadAll(ORVEX_Statement& s, const std::string& sql, RowValues& v,
                               std::string& why) {
  if (s.execute(sql.c_str()) != ORVEX_OK || s.getResultSet() == nullptr) {
    why = s.error().getErrorText();
    return -1;
  }
  ORVEX_ResultSet& r = *s.getResultSet();
  std::int64_t n = 0;
  while (r.next() == ORVEX_OK) {
    r.getObject(1, ORVEX_HOSTTYPE_INT4, &v.id, &v.indicators[0], 4, false);
    r.getObject(2, ORVEX_HOSTTYPE_INT8, &v.amount, &v.indicators[1], 8, false);
    r.getObject(3, ORVEX_HOSTTYPE_UTF8, v.name, &v.indicators[2], sizeof v.name, true);
    r.getObject(4, ORVEX_HOSTTYPE_BINARY, v.tag, &v.indicators[3], sizeof v.tag, false);
    benchmark::DoNotOptimize(v);
    ++n;
  }
  return n;
}

// One query through the exported interface: a statement made, executed,
// every row read into `v`, the statement released; the number of rows, or
// -1 with the error text in `why`. (Out of line: query_cost_callgrind.py
// counts the allocations made within it.)
[[gnu::noinline]] std::int64_t queryThroughTheInterface(ORVEX_Connection& connection,
                                                        const std::string& sql, RowValues& v,
                                                        std::string& why) {
  ORVEX_Statement* s = connection.createStatement();
  if (s == nullptr) {
    why = connection.error().getErrorText();
    return -1;
  }
  const std::int64_t n = executeAndReadAll(*s, sql, v, why);
  connection.releaseStatement(s);
  return n;
}

std::string querySql(std::int64_t rows) {
  return "SELECT ID, AMOUNT, NAME, TAG FROM Q ORDER BY ID LIMIT " + std::to_string(rows);
}

void QueryCost_Interface(benchmark::State& state) {
  const std::int64_t expected = state.range(0);
  QueryServer server;
  if (!server.problem().empty()) {
    state.SkipWithError(server.problem().c_str());
    return;
  }
  ORVEX_Connection& connection = server.connection();
  const std::string sql = querySql(expected);
  RowValues v;
  std::string why;
  std::int64_t rows = 0;
  const std::int64_t serverBefore = server.server().cpuMicros();
  for (auto _ : state) {
    const std::int64_t n = queryThroughTheInterface(connection, sql, v, why);
    if (n != expected || v.id != expected - 1) {
      state.SkipWithError(n < 0 ? why.c_str() : ("read " + std::to_string(n) + " rows").c_str());
      break;
    }
    rows += n;
  }
  server.server().countCpu(state, serverBefore);
  countRows(state, rows);
}
// The server takes seconds for the largest query: one iteration of it.
BENCHMARK(QueryCost_Interface)->ArgName("rows")->Arg(1)->Arg(10)->Arg(1000);
BENCHMARK(QueryCost_Interface)->ArgName("rows")->Arg(MOST_ROWS)->Iterations(1);

// True when the `length` bytes of `reply` are a reply segment (kind 2) of
// function code 5 (SELECT), not an error.
bool isQueryReply(const std::uint8_t* reply, std::size_t length) {
  constexpr std::size_t segment = P::PacketHeader::SIZE;
  return length >= segment + P::SegmentHeader::SIZE &&
         reply[segment + P::SegmentHeader::SEGMENT_KIND] == 2 &&
         P::loadInt16(reply + segment + P::SegmentHeader::FUNCTION_CODE) == 5;
}

// The 1-row query's request as a connection of its own to `server` writes
// it (captured_exchange.h); empty, with why not in `why`, when none came.
ORVEX::testing::Bytes oneRowQueryRequest(const QueryServer& server, std::string& why) {
  const std::string sql = querySql(1);
  RowValues v;
  return ORVEX::testing::captureRequest(
      server.server().port(), static_cast<std::uint8_t>(P::MessageType::EXECUTEDIRECT),
      [&](ORVEX_Connection& c) { queryThroughTheInterface(c, sql, v, why); }, why);
}

// The channel of the 1-row query's own bare round trip to `server`, its
// first reply a query reply; null, with why not in `why`, when there is none.
std::unique_ptr<ORVEX::testing::RequestChannel> queryTripChannel(const QueryServer& server,
                                                                 std::string& why) {
  ORVEX::testing::Bytes request = oneRowQueryRequest(server, why);
  if (request.empty()) return nullptr;
  auto channel =
      std::make_unique<ORVEX::testing::RequestChannel>(server.server().port(), std::move(request));
  if (!isQueryReply(channel->reply(), channel->trip())) {
    why = "the query's own request got no query reply";
    return nullptr;
  }
  return channel;
}

// "" when a 1-row query read its one row (`n` rows into `v`; -1 with the
// error text in `why`), else why not.
std::string oneRowRead(std::int64_t n, const RowValues& v, const std::string& why) {
  if (n < 0) return why;
  return n == 1 && v.id == 0 ? "" : "read " + std::to_string(n) + " rows";
}

// The 1-row query's own request (captured_exchange.h) through the socket
// channel to the test server, alone: the bare round trip of that query,
// beside BM_CommitRequestThroughTheChannel's of a COMMIT request.
void QueryCost_InterfaceRequestThroughTheChannel(benchmark::State& state) {
  QueryServer server;
  if (!server.problem().empty()) {
    state.SkipWithError(server.problem().c_str());
    return;
  }
  std::string why;
  ORVEX::testing::Bytes request = oneRowQueryRequest(server, why);
  if (request.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  ORVEX::testing::RequestChannel channel(server.server().port(), std::move(request));
  const std::int64_t serverBefore = server.server().cpuMicros();
  for (auto _ : state) {
    if (!isQueryReply(channel.reply(), channel.trip())) {
      state.SkipWithError("the query's own request got no query reply");
      break;
    }
  }
  server.server().countCpu(state, serverBefore);
}
BENCHMARK(QueryCost_InterfaceRequestThroughTheChannel);

// What the benchmarks that take the 1-row query in turns with bare round
// trips share: the server and its table, the query, the values of its row
// and the channel of the query's own bare round trip.
class OneRowQueryInTurns {
 public:
  // False, the benchmark skipped with why, when the server or the query's
  // own trip did not come up.
  bool ready(benchmark::State& state) {
    if (!server_.problem().empty()) {
      state.SkipWithError(server_.problem().c_str());
      return false;
    }
    queryChannel_ = queryTripChannel(server_, why_);
    if (queryChannel_ == nullptr) {
      state.SkipWithError(why_.c_str());
      return false;
    }
    return true;
  }
  const QueryServer& server() const { return server_; }
  ORVEX_Connection& connection() { return server_.connection(); }
  // One query, as QueryCost_Interface makes it: "" or why it failed.
  std::string query() {
    return oneRowRead(queryThroughTheInterface(connection(), sql_, v_, why_), v_, why_);
  }
  // The query executed on `statement`: "" or why it failed.
  std::string queryOn(ORVEX_Statement& statement) {
    return oneRowRead(executeAndReadAll(statement, sql_, v_, why_), v_, why_);
  }
  // The query's own bare round trip: "" or why it failed.
  std::string queryTrip() {
    return isQueryReply(queryChannel_->reply(), queryChannel_->trip())
               ? ""
               : "no query reply to the query's request";
  }

 private:
  QueryServer server_;
  const std::string sql_ = querySql(1);
  RowValues v_;
  std::string why_;
  std::unique_ptr<ORVEX::testing::RequestChannel> queryChannel_;
};

// The 1-row query through the exported interface and two bare round trips
// through the socket channel to the same test server, in turns of
// QUERY_TURN each (bench/testing/cpu_turns.h):
// * trip: a COMMIT request (commit_request.h), whose reply the server makes
//   at once: query_cpu_us over trip_cpu_us is `ratio`.
// * query_trip: the query's own request, as the connection writes it
//   (captured_exchange.h), and the server's reply to it, the same bytes the
//   query receives: query_cpu_us over query_trip_cpu_us is
//   `ratio_query_trip`. The server takes as long to answer it as the query,
//   so this trip also waits as long for its reply.
void QueryCost_InterfaceBesideTheBareTrip(benchmark::State& state) {
  OneRowQueryInTurns q;
  if (!q.ready(state)) return;
  ORVEX::testing::CommitChannel channel(q.server().server().port());
  if (!channel.answered()) {
    state.SkipWithError("no COMMIT reply");
    return;
  }
  ORVEX::testing::measureInTurns(
      state, QUERY_TURN,
      {{"query", [&]() { return q.query(); }},
       {"trip", [&]() -> std::string { return channel.trip() ? "" : "no COMMIT reply"; }},
       {"query_trip", [&]() { return q.queryTrip(); }}});
}
BENCHMARK(QueryCost_InterfaceBesideTheBareTrip);

// What keeping the statement, its result set and their translators from one
// execution to the next would save the 1-row query: in turns of QUERY_TURN
// (cpu_turns.h), the query on one statement made once and executed again
// each time (`reused`, the execution closing the last one's result set),
// the query of QueryCost_Interface (`fresh`: a statement made and released
// each time), and the query's own bare round trip (`query_trip`, as in
// QueryCost_InterfaceBesideTheBareTrip). reused_cpu_us over fresh_cpu_us is
// `ratio`, over query_trip_cpu_us `ratio_query_trip`.
void QueryCost_InterfaceOnOneStatement(benchmark::State& state) {
  OneRowQueryInTurns q;
  if (!q.ready(state)) return;
  ORVEX_Statement* statement = q.connection().createStatement();
  if (statement == nullptr) {
    state.SkipWithError(q.connection().error().getErrorText());
    return;
  }
  ORVEX::testing::measureInTurns(state, QUERY_TURN,
                                 {{"reused", [&]() { return q.queryOn(*statement); }},
                                  {"fresh", [&]() { return q.query(); }},
                                  {"query_trip", [&]() { return q.queryTrip(); }}});
  q.connection().releaseStatement(statement);
}
BENCHMARK(QueryCost_InterfaceOnOneStatement);

}  // namespace
