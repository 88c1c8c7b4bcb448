// Test support: the test server and its peers (testserver/README.md) as
// processes of a test, each skipping the test with a clear message when
// what it needs is not installed (scripts/setup installs all of it).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interfaces/orvex/impl/transport/testing/peer_process.h"

namespace ORVEX::testing {

// The reason a test of the test server cannot run, or "".
inline std::string testServerMissing(const std::string& module = "serve.py") {
  if (!testServerHas(module)) {
    return "the test server's " + module + " is not in " + testServerDirectory() +
           "/calder_testserver (set CALDER_TESTSERVER_DIR)";
  }
  if (!pythonHas("lz4.block")) return "python3-lz4 is not installed (scripts/setup)";
  return "";
}

#define ORVEX_SKIP_UNLESS(reason)            \
  do {                                       \
    const std::string why_ = (reason);       \
    if (!why_.empty()) GTEST_SKIP() << why_; \
  } while (false)

// The test server with `options`. Its lifetime only ends a server whose
// test died without stopping it: a suite that shares one server runs for
// many minutes under the sanitizers on a loaded machine.
inline std::vector<std::string> serverArguments(std::vector<std::string> options = {}) {
  options.push_back("--lifetime");
  options.push_back("900");
  return options;
}

}  // namespace ORVEX::testing
