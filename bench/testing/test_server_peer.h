// Bench support: the test server on loopback with a bench user in its user
// database, the server's share of a benchmark's CPU time, and a connection
// logged on to it through the exported interface, for the benchmarks that
// go through the real connection to a real peer.
#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/testing/process_cpu_time.h"
#include "interfaces/orvex/orvex_connection.h"
#include "interfaces/orvex/orvex_environment.h"
#include "interfaces/orvex/orvex_error_handle.h"
#include "interfaces/orvex/orvex_statement.h"
#include "interfaces/orvex/runtime_getters.h"
#include "testing_support/temporary_directory.h"
#include "testing_support/test_server.h"

namespace ORVEX::testing {

inline constexpr const char* BENCH_USER = "benchuser";
inline constexpr const char* BENCH_PASSWORD = "bench password";

class TestServerPeer {
 public:
  TestServerPeer() {
    ::setenv("CALDER_BENCH_PASSWORD", BENCH_PASSWORD, 1);
    testing_support::runTestServerModule(
        "users",
        "add --db '" + users_.file("users.sqlite") + "' --user " + BENCH_USER +
            " --password-env CALDER_BENCH_PASSWORD --method SCRAMSHA256",
        &status_);
    ::unsetenv("CALDER_BENCH_PASSWORD");
    process_ = std::make_unique<testing_support::PeerProcess>(
        "serve",
        std::vector<std::string>{"--user-db", users_.file("users.sqlite"), "--lifetime", "600"});
  }
  // "" when the server runs, else why not.
  std::string problem() const {
    if (status_ != 0) return "the bench user could not be added (scripts/setup)";
    if (process_->port() == 0) return "the test server did not start: " + process_->output();
    return "";
  }
  std::uint16_t port() const { return process_->port(); }
  // The server's CPU time so far (microseconds, -1 when unknown).
  std::int64_t cpuMicros() const { return processCpuMicros(process_->pid()); }
  // The server's CPU time per iteration since `before`, as the counter
  // server_cpu_us: the wall time of a round trip is about the client's CPU
  // time and this, so it shows which side a slower figure comes from.
  void countCpu(benchmark::State& state, std::int64_t before) const {
    const std::int64_t after = cpuMicros();
    if (before < 0 || after < before) return;
    state.counters["server_cpu_us"] =
        benchmark::Counter(static_cast<double>(after - before), benchmark::Counter::kAvgIterations);
  }

 private:
  testing_support::TemporaryDirectory users_;
  int status_ = -1;
  std::unique_ptr<testing_support::PeerProcess> process_;
};

// A test server and a connection logged on to it as the bench user.
class TestServerSession {
 public:
  TestServerSession() : connection_(environment_.createConnection()) {
    if (const std::string why = server_.problem(); !why.empty()) {
      problem_ = why;
      return;
    }
    const std::string host = "127.0.0.1:" + std::to_string(server_.port());
    if (connection_ == nullptr ||
        connection_->connect(host.c_str(), "", BENCH_USER, BENCH_PASSWORD) != ORVEX_OK) {
      problem_ = connection_ == nullptr ? "no connection" : connection_->error().getErrorText();
    }
  }
  ~TestServerSession() {
    if (connection_ == nullptr) return;
    connection_->disconnect();
    environment_.releaseConnection(connection_);
  }
  TestServerSession(const TestServerSession&) = delete;
  TestServerSession& operator=(const TestServerSession&) = delete;

  // "" while the connection and everything run did well, else why not.
  const std::string& problem() const { return problem_; }
  ORVEX_Connection& connection() { return *connection_; }
  const TestServerPeer& server() const { return server_; }
  // Executes `sql` on a statement of its own, then commits; the problem
  // when that fails. Nothing after a problem.
  void run(const std::string& sql) {
    if (!problem_.empty()) return;
    ORVEX_Statement* s = connection_->createStatement();
    if (s == nullptr) {
      problem_ = connection_->error().getErrorText();
      return;
    }
    if (s->execute(sql.c_str()) != ORVEX_OK) problem_ = sql + ": " + s->error().getErrorText();
    connection_->releaseStatement(s);
    if (problem_.empty() && connection_->commit() != ORVEX_OK) {
      problem_ = connection_->error().getErrorText();
    }
  }

 private:
  TestServerPeer server_;
  ORVEX_Environment environment_{GetClientRuntime()};
  ORVEX_Connection* connection_;
  std::string problem_;
};

}  // namespace ORVEX::testing
