// COMMIT round trips through the exported interface (ORVEX_Connection::commit
// on a connection logged on to the test server over loopback TCP) beside the
// transport's raw round trip of the same COMMIT request (its COMMITOPTIONS
// part included) through the socket channel to the same server, in the same
// run (goal: within 1.3x). Both go to the test server (Python), which reads
// the same request and answers it with the same committed reply, so the
// ratio shows what the connection adds on top of the channel. The server's
// CPU time (server_cpu_us) is most of both figures and varies from one
// server process to the next with the machine's load: compare the medians
// of interleaved repetitions (--benchmark_repetitions=8
// --benchmark_enable_random_interleaving=true), and the CPU columns: the
// CPU column is the benchmark thread's alone, which the server's share of
// the machine leaves nearly steady; pinned to one core (taskset -c N) its
// ratio varies least. BM_CommitBesideTheChannel takes both in turns
// against one server.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/testing/commit_channel.h"
#include "bench/testing/cpu_turns.h"
#include "bench/testing/test_server_peer.h"
#include "interfaces/orvex/orvex_connection.h"
#include "interfaces/orvex/orvex_environment.h"
#include "interfaces/orvex/orvex_error_handle.h"
#include "interfaces/orvex/runtime_getters.h"

namespace {

using CommitPeer = ORVEX::testing::TestServerPeer;
using ORVEX::testing::BENCH_PASSWORD;
using ORVEX::testing::BENCH_USER;

void BM_CommitThroughTheInterface(benchmark::State& state) {
  CommitPeer peer;
  if (const std::string why = peer.problem(); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  ORVEX_Environment environment(ORVEX::GetClientRuntime());
  ORVEX_Connection* connection = environment.createConnection();
  const std::string host = "127.0.0.1:" + std::to_string(peer.port());
  if (connection == nullptr ||
      connection->connect(host.c_str(), "", BENCH_USER, BENCH_PASSWORD) != ORVEX_OK) {
    state.SkipWithError(connection == nullptr ? "no connection"
                                              : connection->error().getErrorText());
    environment.releaseConnection(connection);
    return;
  }
  const std::int64_t serverBefore = peer.cpuMicros();
  for (auto _ : state) {
    if (connection->commit() != ORVEX_OK) {
      state.SkipWithError(connection->error().getErrorText());
      break;
    }
  }
  peer.countCpu(state, serverBefore);
  state.SetItemsProcessed(state.iterations());
  connection->disconnect();
  environment.releaseConnection(connection);
}
BENCHMARK(BM_CommitThroughTheInterface)->UseRealTime();

void BM_CommitRequestThroughTheChannel(benchmark::State& state) {
  CommitPeer peer;
  if (const std::string why = peer.problem(); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  ORVEX::testing::CommitChannel channel(peer.port());
  if (!channel.answered()) {
    state.SkipWithError("no COMMIT reply");
    return;
  }
  const std::int64_t serverBefore = peer.cpuMicros();
  for (auto _ : state) {
    if (!channel.trip()) {
      state.SkipWithError("no COMMIT reply");
      break;
    }
  }
  peer.countCpu(state, serverBefore);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CommitRequestThroughTheChannel)->UseRealTime();

// The COMMIT through the interface and the same COMMIT request through the
// socket channel, to the same test server, in turns of COMMIT_TURN each
// (bench/testing/cpu_turns.h): interface_cpu_us, channel_cpu_us and their
// ratio, where the two benchmarks above each start a server of their own.
constexpr int COMMIT_TURN = 20;

void BM_CommitBesideTheChannel(benchmark::State& state) {
  ORVEX::testing::TestServerSession session;
  if (!session.problem().empty()) {
    state.SkipWithError(session.problem().c_str());
    return;
  }
  ORVEX::testing::CommitChannel channel(session.server().port());
  if (!channel.answered()) {
    state.SkipWithError("no COMMIT reply");
    return;
  }
  ORVEX_Connection& connection = session.connection();
  ORVEX::testing::measureInTurns(
      state, COMMIT_TURN, "interface",
      [&]() -> std::string {
        return connection.commit() == ORVEX_OK ? "" : connection.error().getErrorText();
      },
      "channel", [&]() -> std::string { return channel.trip() ? "" : "no COMMIT reply"; });
}
BENCHMARK(BM_CommitBesideTheChannel);

}  // namespace
