// Cancel against the test server, from another thread: nothing to cancel
// on an unconnected, idle or closed connection (100, no second session);
// a statement that waits for its reply is cancelled through a second
// session of the same user (its request gets the server's cancel error and
// the session goes on) or, with force, disconnected (the request fails
// with the disconnect's error); a cancel that runs again and again beside
// a stream of requests disturbs none of them but the one it cancels; a
// cancel reads the session's location while the reply it causes moves the
// session to another site (clean under the thread sanitizer). Every wait
// is bounded: the waiting statement would run for 30 s.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "interfaces/orvex/impl/connection/testing/connected_system_connection.h"
#include "interfaces/orvex/impl/logon_settings/testing/user_store_profiles.h"

namespace ORVEX {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kWaitingStatement[] = "CALL WAIT_FOR_CANCEL(30)";
constexpr std::int32_t kCancelledCode = 9108;
constexpr auto kBound = std::chrono::seconds(10);

// A cancel that reaches the server before the request it is meant for
// finds an idle session and does nothing: the request then runs its time.
// So: cancel `c` again and again until a cancel finds the request (not
// 100), give the request a while to end, and cancel again if it has not;
// all within the bound. `last` is the last cancel that found the request,
// `sent` how many did.
struct Cancels {
  ORVEX_Retcode last = ORVEX_NO_DATA_FOUND;
  int sent = 0;
};

constexpr auto kSettle = std::chrono::seconds(2);

Cancels cancelUntilEnded(Session::Connection& c, bool force, const std::atomic<bool>& ended) {
  const auto deadline = Clock::now() + kBound;
  Cancels cancels;
  while (!ended.load() && Clock::now() < deadline) {
    const ORVEX_Retcode rc = c.cancel(force);
    if (rc == ORVEX_NO_DATA_FOUND) {
      std::this_thread::yield();
      continue;
    }
    cancels.last = rc;
    ++cancels.sent;
    const auto settle = std::min(Clock::now() + kSettle, deadline);
    while (!ended.load() && Clock::now() < settle) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return cancels;
}

TEST(CancelAgainstTestServer, NothingToCancelSendsNothing) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  testing::ConnectedSystemConnection t;
  ASSERT_TRUE(t.system().started()) << t.system().output();
  EXPECT_EQ(t.c.cancel(false), ORVEX_NO_DATA_FOUND);  // never connected
  ASSERT_EQ(t.connect(), ORVEX_OK) << t.c.error().getErrorText();
  const std::ptrdiff_t accepted = t.system().countEvents("accept", "a");
  EXPECT_EQ(t.c.cancel(false), ORVEX_NO_DATA_FOUND);  // idle
  EXPECT_EQ(t.c.cancel(true), ORVEX_NO_DATA_FOUND);
  EXPECT_EQ(t.system().countEvents("accept", "a"), accepted);
  EXPECT_EQ(t.execute("PING"), ORVEX_OK) << t.error.getErrorText();
  t.c.close(Connection::CloseMode::ROLLBACK);
  EXPECT_EQ(t.c.cancel(false), ORVEX_NO_DATA_FOUND);  // closed
  EXPECT_EQ(t.system().countEvents("accept", "a"), accepted);
}

TEST(CancelAgainstTestServer, AWaitingStatementIsCancelledOrDisconnected) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  struct Case {
    const char* name;
    bool force;
    std::int32_t code;  // of the cancelled request
  };
  const Case cases[] = {
      {"cancel", false, kCancelledCode},
      {"disconnect", true, -10807},  // "... due to cancel with disconnect"
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    testing::ConnectedSystemConnection t;
    ASSERT_TRUE(t.system().started()) << t.system().output();
    ASSERT_EQ(t.connect(), ORVEX_OK) << t.c.error().getErrorText();
    const std::int32_t serverId = t.c.anchor()->getServerConnectionId();
    Clock::duration took{};
    std::atomic<bool> ended{false};
    std::thread request([&] {
      const auto start = Clock::now();
      t.execute(kWaitingStatement);
      took = Clock::now() - start;
      ended.store(true);
    });
    const Cancels cancels = cancelUntilEnded(t.c, k.force, ended);
    request.join();
    EXPECT_EQ(cancels.last, ORVEX_OK);
    EXPECT_EQ(t.error.getErrorCode(), k.code) << t.error.getErrorText();
    EXPECT_LT(took, kBound);
    // Each second session is gone again; its text named the session's id.
    EXPECT_TRUE(t.system().waitForOpenSessions("a", t.c.isConnected() ? 1 : 0))
        << t.system().events();
    EXPECT_GE(cancels.sent, 1);
    EXPECT_EQ(t.system().countEvents("cancel-session", "a"), cancels.sent) << t.system().events();
    EXPECT_NE(t.system().events().find("\"target\": " + std::to_string(serverId)),
              std::string::npos)
        << t.system().events();
    if (!k.force) {
      EXPECT_EQ(t.execute("PING"), ORVEX_OK) << t.error.getErrorText();
    }
  }
}

// A connection that logged on with a user-store key: the second session
// logs on with the user and password the connect kept, without the key
// (whose profile is gone by then).
TEST(CancelAgainstTestServer, TheSecondSessionLogsOnWithoutTheKey) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  testing::ConnectedSystemConnection t;
  ASSERT_TRUE(t.system().started()) << t.system().output();
  {
    testing::UserStoreHome home("cancelhost");
    testing::UserStoreHome::writeProfile("cancelhost", "CANCELKEY",
                                         t.system().hostList({"a"}).c_str(), testing::kSystemUser,
                                         testing::kSystemPassword, nullptr);
    ConnectProperties properties(t.c.getAllocator());
    properties.setProperty("KEY", "CANCELKEY");
    ASSERT_EQ(t.c.connect("", 0, "", 0, "", 0, ORVEX_StringEncodingType::Ascii, properties),
              ORVEX_OK)
        << t.c.error().getErrorText();
  }
  std::atomic<bool> ended{false};
  std::thread request([&] {
    t.execute(kWaitingStatement);
    ended.store(true);
  });
  const Cancels cancels = cancelUntilEnded(t.c, false, ended);
  request.join();
  EXPECT_EQ(cancels.last, ORVEX_OK);
  EXPECT_EQ(t.error.getErrorCode(), kCancelledCode) << t.error.getErrorText();
}

TEST(CancelAgainstTestServer, ARepeatedCancelBesideAStreamOfRequests) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  testing::ConnectedSystemConnection t;
  ASSERT_TRUE(t.system().started()) << t.system().output();
  ASSERT_EQ(t.connect(), ORVEX_OK) << t.c.error().getErrorText();
  std::atomic<bool> done{false};
  std::atomic<int> found{0};  // cancels that met a request
  std::thread canceller([&] {
    const auto deadline = Clock::now() + kBound;
    while (!done.load() && Clock::now() < deadline) {
      const ORVEX_Retcode rc = t.c.cancel(false);
      if (rc != ORVEX_NO_DATA_FOUND) found.fetch_add(1);
      std::this_thread::yield();
    }
  });
  // Short requests: each answered, or refused by a cancel that met it.
  for (int i = 0; i < 30; ++i) {
    const ORVEX_Retcode rc = t.execute("SELECT 1");
    EXPECT_EQ(rc, ORVEX_OK) << t.error.getErrorText();
    if (t.error.getErrorCode() != 0) {
      EXPECT_EQ(t.error.getErrorCode(), kCancelledCode) << t.error.getErrorText();
    }
  }
  // The waiting one ends only through a cancel.
  const auto start = Clock::now();
  t.execute(kWaitingStatement);
  EXPECT_EQ(t.error.getErrorCode(), kCancelledCode) << t.error.getErrorText();
  EXPECT_LT(Clock::now() - start, kBound);
  done.store(true);
  canceller.join();
  EXPECT_GE(found.load(), 1);
  EXPECT_EQ(t.execute("PING"), ORVEX_OK) << t.error.getErrorText();
  EXPECT_EQ(t.c.cancel(false), ORVEX_NO_DATA_FOUND);
}

// Each waiting statement's reply carries a topology that puts the session
// on another site: its location is replaced (the old one freed) right
// after the cancel that ended the statement read it.
TEST(CancelAgainstTestServer, ACancelBesideRepliesThatMoveTheSession) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  testing::ConnectedSystemConnection t;
  ASSERT_TRUE(t.system().started()) << t.system().output();
  ASSERT_EQ(t.connect(), ORVEX_OK) << t.c.error().getErrorText();
  const Session::Connection::Handle session = t.c.anchor();
  for (int site = 2; site < 8; ++site) {
    SCOPED_TRACE(site);
    const std::string arm = "ARM TOPOLOGY SITE=a:" + std::to_string(site);
    ASSERT_EQ(t.execute(arm), ORVEX_OK) << t.error.getErrorText();
    std::atomic<bool> ended{false};
    Cancels cancels;
    std::thread canceller([&] { cancels = cancelUntilEnded(t.c, false, ended); });
    t.execute(kWaitingStatement);
    ended.store(true);
    canceller.join();
    EXPECT_EQ(cancels.last, ORVEX_OK);
    EXPECT_EQ(t.error.getErrorCode(), kCancelledCode) << t.error.getErrorText();
    EXPECT_EQ(session->getSiteVolumeId(), site << 24 | 1);
  }
  EXPECT_EQ(t.execute("PING"), ORVEX_OK) << t.error.getErrorText();
  EXPECT_EQ(session->getSiteVolumeId(), 1 << 24 | 1);
}

}  // namespace
}  // namespace ORVEX
