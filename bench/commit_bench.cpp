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
#include <vector>

#include "bench/testing/channel_round_trip.h"
#include "bench/testing/commit_request.h"
#include "bench/testing/cpu_turns.h"
#include "bench/testing/test_server_peer.h"
#include "interfaces/orvex/orvex_connection.h"
#include "interfaces/orvex/orvex_environment.h"
#include "interfaces/orvex/orvex_error_handle.h"
#include "interfaces/orvex/runtime_getters.h"

namespace {

using ORVEX::testing::Bytes;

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
  ORVEX::testing::Channel channel(ORVEX::testing::uriFor(peer.port()));
  channel->open(5000);
  const Bytes request = ORVEX::testing::commitRequest();
  std::vector<std::uint8_t> storage(4096);
  // The server answers this request as it answers a commit (not with a
  // refusal), before the round trips are timed.
  if (!ORVEX::testing::isCommitReply(storage.data(),
                                     ORVEX::testing::channelRoundTrip(channel, request, storage))) {
    state.SkipWithError("no COMMIT reply");
    channel->close();
    return;
  }
  const std::int64_t serverBefore = peer.cpuMicros();
  for (auto _ : state) {
    if (ORVEX::testing::channelRoundTrip(channel, request, storage) < 56) {
      state.SkipWithError("no COMMIT reply");
      break;
    }
  }
  peer.countCpu(state, serverBefore);
  state.SetItemsProcessed(state.iterations());
  channel->close();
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
  ORVEX::testing::Channel channel(ORVEX::testing::uriFor(session.server().port()));
  channel->open(5000);
  const Bytes request = ORVEX::testing::commitRequest();
  std::vector<std::uint8_t> storage(4096);
  if (!ORVEX::testing::isCommitReply(storage.data(),
                                     ORVEX::testing::channelRoundTrip(channel, request, storage))) {
    state.SkipWithError("no COMMIT reply");
    channel->close();
    return;
  }
  ORVEX_Connection& connection = session.connection();
  ORVEX::testing::measureInTurns(
      state, COMMIT_TURN, "interface",
      [&]() -> std::string {
        return connection.commit() == ORVEX_OK ? "" : connection.error().getErrorText();
      },
      "channel",
      [&]() -> std::string {
        return ORVEX::testing::channelRoundTrip(channel, request, storage) >= 56
                   ? ""
                   : "no COMMIT reply";
      });
  channel->close();
}
BENCHMARK(BM_CommitBesideTheChannel);

}  // namespace
