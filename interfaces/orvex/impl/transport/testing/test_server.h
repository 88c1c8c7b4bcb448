// Test support: the test server and its peers (testserver/README.md) as
// processes of a test, each skipping the test with a clear message when
// what it needs is not installed (scripts/setup installs all of it).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing_support/temporary_directory.h"
#include "testing_support/test_server.h"

namespace ORVEX::testing {

// The test support's peers and temporary directory under the names these
// tests use.
using testing_support::PeerProcess;
using testing_support::programInstalled;
using testing_support::pythonHas;
using testing_support::runTestServerModule;
using testing_support::TemporaryDirectory;
using testing_support::testServerDirectory;
using testing_support::testServerHas;
using testing_support::testServerMissing;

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
