// Close, abort, the connection trace dump and the statement layer's
// questions of a logical connection that is not connected (connected to the
// test server: connection_close_against_test_server_test.cpp).
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/orvex/impl/connection/testing/recording_connection_statement.h"
#include "interfaces/orvex/impl/connection/testing/session_runtime.h"
#include "interfaces/orvex/impl/physicalconnection/testing/captured_trace.h"
#include "zqt/base/sstream.h"

namespace ORVEX {
namespace {

using Session::Connection;
using testing::SessionRuntime;
using CloseMode = ORVEX::Connection::CloseMode;

std::string traceOf(Connection& c) {
  zqtc::ostringstream out(zqtc::allocator::get_default());
  c.traceConnection(out);
  return std::string(out.str().c_str());
}

TEST(UnconnectedConnection, RefusesEveryCloseAndHasNothingToAbortOrTest) {
  SessionRuntime s;
  Connection& c = s.connection();
  for (const CloseMode mode : {CloseMode::ROLLBACK, CloseMode::COMMIT, CloseMode::DISCONNECT}) {
    EXPECT_EQ(c.close(mode), ORVEX_NOT_OK);
    EXPECT_EQ(c.error().getErrorCode(), -10821);
    EXPECT_FALSE(c.isDisconnected());
  }
  EXPECT_EQ(c.abort(), ORVEX_NO_DATA_FOUND);
  Error target(c.getAllocator());
  EXPECT_EQ(c.testAllPhysicalConnections(target), ORVEX_OK);
  EXPECT_FALSE(target.hasError());
  const std::string trace = traceOf(c);
  EXPECT_NE(trace.find("  LAST KNOWN STATE    : DISCONNECTED\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("  LAST SQL ERROR      :-10821 / Session not connected\n"),
            std::string::npos)
      << trace;
  EXPECT_EQ(trace.find("PHYSICAL CONNECTION SET TRACE"), std::string::npos) << trace;
  EXPECT_EQ(trace.rfind("==END CONNECTION TRACE\n"), trace.size() - 23) << trace;
  s.release(c);
}

TEST(StatementQuestions, CursorsOfHoldabilityNoneCloseWithTheirTransaction) {
  SessionRuntime s;
  Connection& c = s.connection();
  const std::uint64_t current = c.transaction().getTransactionCounter();
  const struct {
    std::int32_t holdability;
    std::uint64_t transaction;
    bool open;
  } cases[] = {
      {21, current, true},     {21, current + 1, false}, {20, current + 1, true},
      {22, current + 1, true}, {23, current + 1, true},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(c.isCursorOpenInCurrentTransaction(k.holdability, k.transaction), k.open)
        << k.holdability << " " << k.transaction;
  }
  s.release(c);
}

TEST(StatementQuestions, SQLModeNames) {
  SessionRuntime s;
  Connection& c = s.connection();
  const struct {
    std::int32_t mode;
    const char* name;
  } modes[] = {{0, ""}, {1, ""}, {2, "INTERNAL"}, {3, "ANSI"}, {6, "TESSANCORVID"}, {7, ""}};
  for (const auto& m : modes) {
    c.fields().sqlMode = m.mode;
    EXPECT_STREQ(c.getSQLModeName(), m.name) << m.mode;
  }
  s.release(c);
}

TEST(StatementQuestions, CursorNamesAreNumberedOnceAcrossThreads) {
  SessionRuntime s;
  Connection& c = s.connection();
  constexpr int kPerThread = 200;
  std::vector<std::string> names[2];
  const auto makeNames = [&](std::vector<std::string>& into) {
    for (int i = 0; i < kPerThread; ++i) {
      EncodedString name(ORVEX_StringEncodingType::Ascii, c.getAllocator());
      c.initStatementCursorName(name);
      into.emplace_back(name.buffer(), static_cast<std::size_t>(name.byteLength()));
    }
  };
  std::thread other(makeNames, std::ref(names[1]));
  makeNames(names[0]);
  other.join();
  std::vector<bool> seen(2 * kPerThread + 1, false);
  for (const auto& list : names) {
    for (const std::string& name : list) {
      ASSERT_EQ(name.rfind("SQLCURS_", 0), 0u) << name;
      const int number = std::stoi(name.substr(8));
      ASSERT_GE(number, 1);
      ASSERT_LE(number, 2 * kPerThread);
      EXPECT_FALSE(seen[static_cast<std::size_t>(number)]) << name;
      seen[static_cast<std::size_t>(number)] = true;
    }
  }
  s.release(c);
}

}  // namespace
}  // namespace ORVEX
