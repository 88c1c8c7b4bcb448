// The insert benchmark end to end: 100,000 rows of (INTEGER, VARCHAR(20))
// as one array execution of a prepared INSERT through the exported
// interface (ORVEX_PreparedStatement: bound column-wise, the integers from
// 32-bit integers, the names from UTF-8 text) on a connection to the test
// server on loopback, in the client's CPU time (the benchmark thread's; the
// server's is the counter server_cpu_us). The rows are those of the
// in-process benchmark (prepared_insert_bench.cpp), so that the two figures
// show what a real peer costs the client beside the stand-in.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/testing/insert_rows.h"
#include "bench/testing/test_server_peer.h"
#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/orvex_connection.h"
#include "interfaces/orvex/orvex_error_handle.h"
#include "interfaces/orvex/orvex_statement.h"

namespace {

using ORVEX::testing::INSERT_ROWS;

void BM_PreparedInsert_ArrayExecutionToTheTestServer(benchmark::State& state) {
  const ORVEX::testing::InsertRows& rows = ORVEX::testing::insertRows();
  ORVEX::testing::TestServerSession session;
  session.run("CREATE TABLE T (ID INTEGER, NAME VARCHAR(20))");
  if (!session.problem().empty()) {
    state.SkipWithError(session.problem().c_str());
    return;
  }
  ORVEX_Connection& connection = session.connection();
  ORVEX_PreparedStatement* s = connection.createPreparedStatement();
  if (s == nullptr || s->prepare("INSERT INTO T (ID, NAME) VALUES (?, ?)") != ORVEX_OK) {
    state.SkipWithError(s == nullptr ? connection.error().getErrorText()
                                     : s->error().getErrorText());
    if (s != nullptr) connection.releaseStatement(s);
    return;
  }
  s->setBatchSize(static_cast<std::uint32_t>(INSERT_ROWS));
  s->bindParameter(1, ORVEX_HOSTTYPE_INT4, const_cast<std::int32_t*>(rows.numbers.data()), nullptr,
                   4, false);
  s->bindParameter(2, ORVEX_HOSTTYPE_UTF8, const_cast<char*>(rows.names.data()),
                   const_cast<std::int64_t*>(rows.nameLengths.data()),
                   ORVEX::testing::INSERT_TEXT_SIZE, false);
  std::int64_t inserted = 0;
  const std::int64_t serverBefore = session.server().cpuMicros();
  for (auto _ : state) {
    if (s->execute() != ORVEX_OK || s->getRowsAffected() != INSERT_ROWS ||
        connection.commit() != ORVEX_OK) {
      state.SkipWithError(("execute failed: " + std::string(s->error().getErrorText())).c_str());
      break;
    }
    inserted += INSERT_ROWS;
  }
  session.server().countCpu(state, serverBefore);
  state.counters["rows"] =
      benchmark::Counter(static_cast<double>(inserted), benchmark::Counter::kAvgIterations);
  connection.releaseStatement(s);
}
// The server takes about a second for each execution.
BENCHMARK(BM_PreparedInsert_ArrayExecutionToTheTestServer)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
