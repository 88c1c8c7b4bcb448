// Test helpers of the crypto configuration: a scope that gives a test the
// process configuration slot of its own choosing (empty by default) and
// puts the process's configuration back afterwards, and a simultaneous
// start of several threads, bounded as Basis::testing::runBounded.
#pragma once

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "basisclient/testing/bounded_runs_and_crash_reports.h"
#include "crypto/shared/configuration/configuration.h"

namespace Crypto::testing {

class ScopedProcessConfiguration {
 public:
  explicit ScopedProcessConfiguration(const Configuration::Handle& installed = {})
      : saved_(Configuration::getCurrentConfiguration()) {
    Configuration::setCurrentConfiguration(installed);
  }
  ~ScopedProcessConfiguration() { Configuration::setCurrentConfiguration(saved_); }
  ScopedProcessConfiguration(const ScopedProcessConfiguration&) = delete;
  ScopedProcessConfiguration& operator=(const ScopedProcessConfiguration&) = delete;

 private:
  Configuration::Handle saved_;
};

// Runs body(0) ... body(threads - 1) on threads of their own that start
// together, and waits for all of them (a hang ends the process).
inline void startTogether(int threads, const std::function<void(int)>& body) {
  std::atomic<int> waiting{threads};
  Basis::testing::runBounded([&] {
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) {
      running.emplace_back([&, t] {
        waiting.fetch_sub(1);
        while (waiting.load() > 0) std::this_thread::yield();
        body(t);
      });
    }
    for (std::thread& t : running) t.join();
  });
}

}  // namespace Crypto::testing
