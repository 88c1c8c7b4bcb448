// Test support: a suite of tests of the exported interface against one test
// server system started for the suite (by default one member, "a", the
// master), each test with a client runtime and an environment of its own. A
// test is skipped where there is no test server, and fails at once when the
// system did not start.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/client_runtime/client_runtime.h"
#include "interfaces/orvex/impl/connection/testing/test_server_system.h"
#include "interfaces/orvex/impl/physicalconnection/testing/test_server_session.h"
#include "interfaces/orvex/impl/transport/testing/test_server.h"
#include "interfaces/orvex/orvex.h"

namespace ORVEX::testing {

class TestServerSystemSuite : public ::testing::Test {
 protected:
  // A suite of another system hides this with its own, which calls
  // startSystem.
  static void SetUpTestSuite() { startSystem({"a,master"}); }
  static void TearDownTestSuite() {
    delete system_;
    system_ = nullptr;
  }
  // `members` and `options` as TestServerSystem takes them.
  static void startSystem(const std::vector<std::string>& members,
                          const std::vector<std::string>& options = {}) {
    system_ = new TestServerSystem(members, options);
  }

  // A suite's own SetUp calls this first and returns when the test is
  // skipped or has failed.
  void SetUp() override {
    ORVEX_SKIP_UNLESS(testServerMissing("system.py"));
    ASSERT_TRUE(system_->started()) << system_->output();
  }

  // Connects `c` to member "a" as the system user.
  static ORVEX_Retcode connectToTheSystem(ORVEX_Connection& c,
                                          const ORVEX_ConnectProperties& properties = {}) {
    return c.connect(system_->hostList({"a"}).c_str(), "", kSystemUser, kSystemPassword,
                     properties);
  }

  // The system of the suite running now (the suites of a program run one
  // after the other).
  static inline TestServerSystem* system_ = nullptr;
  ClientRuntime runtime_{physicalConnectionTestSetup()};
  ORVEX_Environment environment_{&runtime_};
};

// The suite with `connection_` connected to member "a" as the system user
// before each test, and released after it.
class ConnectedTestServerSystemSuite : public TestServerSystemSuite {
 protected:
  void SetUp() override {
    TestServerSystemSuite::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    connection_ = environment_.createConnection();
    ASSERT_NE(connection_, nullptr);
    ASSERT_EQ(connectToTheSystem(*connection_), ORVEX_OK) << connection_->error().getErrorText();
  }
  void TearDown() override {
    if (connection_ != nullptr) environment_.releaseConnection(connection_);
  }

  // Drops `table` (left by an earlier test of the program, or not there),
  // runs each of `statements` (UTF-8) on `connection_` and commits; a
  // statement that fails fails the test.
  void remakeTable(const char* table, std::initializer_list<const char*> statements) {
    ORVEX_Statement* s = connection_->createStatement();
    ASSERT_NE(s, nullptr);
    s->execute((std::string("DROP TABLE ") + table).c_str());
    std::string failed;
    for (const char* text : statements) {
      if (s->execute(text, ORVEX_StringEncodingType::UTF8) != ORVEX_OK) {
        failed = std::string(text) + ": " + s->error().getErrorText();
        break;
      }
    }
    connection_->releaseStatement(s);
    ASSERT_TRUE(failed.empty()) << failed;
    ASSERT_EQ(connection_->commit(), ORVEX_OK) << connection_->error().getErrorText();
  }

  ORVEX_Connection* connection_ = nullptr;
};

}  // namespace ORVEX::testing
