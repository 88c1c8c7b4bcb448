// clientlib_commit and clientlib_rollback of a transaction whose session
// is gone, against the test server killed (SIGKILL) and started again on
// its port and database file while the application waits: with auto-commit
// off a row written, the server gone and back, the next statement failed,
// the commit fails with the error of the loss (RECONNECT on and off) and
// the row is not there; a COMMIT the server died on says in its message
// that the outcome is unknown; a rollback, a disconnect and a connect end
// the lost transaction; a commit with nothing to commit succeeds.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "capi/include/calder/clientlib.h"
#include "interfaces/orvex/impl/transport/testing/restartable_test_server.h"

namespace capi {
namespace {

constexpr char kLostUser[] = "lost-user";
constexpr char kLostPassword[] = "Verl\xC3\xB6ren;1";  // "Verlören;1" in UTF-8

class ClientlibLostSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ORVEX_SKIP_UNLESS(ORVEX::testing::testServerMissing());
    ASSERT_TRUE(server_.addUser(kLostUser, kLostPassword));
    ASSERT_TRUE(server_.start()) << server_.output();
    environment_ = clientlib_acquire_default_environment("capi-lost-session-tests");
    ASSERT_NE(environment_, nullptr);
    clientlib_connection* setup = connect(true);
    ASSERT_EQ(clientlib_execute_direct(setup, "CREATE TABLE T (K INTEGER PRIMARY KEY)"), 1)
        << errorOf(setup);
  }
  void TearDown() override {
    if (environment_ == nullptr) return;
    for (clientlib_connection* c : connections_) clientlib_release_connection(environment_, c);
    clientlib_release_default_environment();
  }

  // A new connection (auto-commit off, as a connection starts) to the
  // server with RECONNECT as `reconnect`; its connect is expected to work.
  clientlib_connection* connect(bool reconnect) {
    clientlib_connection* c = clientlib_create_connection(environment_);
    EXPECT_NE(c, nullptr);
    connections_.push_back(c);
    const std::string text = "SERVER=" + server_.address() + ";USER=" + kLostUser + ";PASSWORD={" +
                             kLostPassword +
                             "};COMMUNICATIONTIMEOUT=30000;RECONNECT=" + (reconnect ? "1" : "0");
    EXPECT_EQ(clientlib_connect(c, text.c_str()), 1) << errorOf(c);
    return c;
  }
  static int insert(clientlib_connection* c, int key) {
    return clientlib_execute_direct(c,
                                    ("INSERT INTO T VALUES (" + std::to_string(key) + ")").c_str());
  }
  // The code and the message of the connection's error record.
  static std::string errorOf(clientlib_connection* c) {
    const std::size_t length = clientlib_get_error_text_length(c);
    std::string text(length, '\0');
    const std::int32_t code = clientlib_get_error_text(c, text.data(), length);
    if (length != 0) text.resize(length - 1);
    return std::to_string(code) + " " + text;
  }
  // The keys of T as a connection of its own reads them, "1 3 ".
  std::string committedKeys() {
    clientlib_connection* c = connect(true);
    clientlib_cursor* cursor = clientlib_execute(c, "SELECT K FROM T ORDER BY K");
    if (cursor == nullptr) return "<failed: " + errorOf(c) + ">";
    std::int32_t key = 0;
    std::int64_t length = 0;
    clientlib_binding binding{};
    binding.type = CLIENTLIB_TYPE_INT32;
    binding.data = &key;
    binding.buffer_length = sizeof key;
    binding.lengths = &length;
    std::string keys;
    if (clientlib_bind_column(cursor, 0, &binding) != 1) return "<bind: " + errorOf(c) + ">";
    while (clientlib_fetch_next(cursor) == 1) keys += std::to_string(key) + " ";
    clientlib_release_cursor(cursor);
    return keys;
  }
  // Empties T and commits (a DELETE of no row ends with code 100).
  void emptyTable() {
    clientlib_connection* c = connect(true);
    if (clientlib_execute_direct(c, "DELETE FROM T") != 1) {
      ASSERT_EQ(clientlib_get_error_text(c, nullptr, 0), 100) << errorOf(c);
    }
    ASSERT_EQ(clientlib_commit(c), 1) << errorOf(c);
  }
  void restart() {
    server_.kill();
    ASSERT_TRUE(server_.start()) << server_.output();
  }
  std::ptrdiff_t requests() const { return server_.countEvents("request"); }

  ORVEX::testing::RestartableTestServer server_;
  clientlib_environment* environment_ = nullptr;

 private:
  std::vector<clientlib_connection*> connections_;
};

TEST_F(ClientlibLostSession, ACommitAfterTheSessionWasLostFails) {
  for (const bool reconnect : {true, false}) {
    SCOPED_TRACE(reconnect ? "RECONNECT=1" : "RECONNECT=0");
    clientlib_connection* c = connect(reconnect);
    ASSERT_EQ(insert(c, 1), 1) << errorOf(c);
    restart();
    EXPECT_EQ(insert(c, 2), 0);
    const std::string loss = errorOf(c);
    ASSERT_EQ(loss.rfind("-10807 Connection down: [", 0), 0u) << loss;
    const std::ptrdiff_t before = requests();

    EXPECT_EQ(clientlib_commit(c), 0);
    EXPECT_EQ(errorOf(c), loss) << "the error of the loss, and no more";
    EXPECT_EQ(requests(), before) << server_.events();
    EXPECT_EQ(committedKeys(), "");
    if (reconnect) {
      // The next transaction is the application's own: it commits.
      ASSERT_EQ(insert(c, 3), 1) << errorOf(c);
      EXPECT_EQ(clientlib_commit(c), 1) << errorOf(c);
      EXPECT_EQ(committedKeys(), "3 ");
      emptyTable();
    } else {
      // Down: the next statement says so, and a commit has nothing left to
      // commit.
      EXPECT_EQ(insert(c, 3), 0);
      EXPECT_EQ(errorOf(c), "-10821 Session not connected");
      EXPECT_EQ(clientlib_commit(c), 1) << errorOf(c);
    }
  }
}

// The server received the COMMIT and died before it answered: the flat
// error's message says, on the line after the connection-down text, that
// the outcome is unknown, and it is: the killed server had committed the
// row (its reply held back, STOP 0) or not (the COMMIT held unrun, STALL).
TEST_F(ClientlibLostSession, ACommitTheServerDiedOnSaysItsOutcomeIsUnknown) {
  struct Case {
    const char* arm;
    const char* keys;
  };
  const Case cases[] = {{"ARM STOP 0", "1 "}, {"ARM STALL", ""}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.arm);
    clientlib_connection* c = connect(false);
    ASSERT_EQ(insert(c, 1), 1) << errorOf(c);
    ASSERT_EQ(clientlib_execute_direct(c, k.arm), 1) << errorOf(c);
    const std::ptrdiff_t stalls = server_.countEvents("stall");
    std::future<int> committed =
        std::async(std::launch::async, [c] { return clientlib_commit(c); });
    ASSERT_TRUE(server_.waitForEvents("stall", stalls + 1)) << server_.events();
    server_.kill();
    ASSERT_EQ(committed.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(committed.get(), 0);
    const std::string error = errorOf(c);
    const std::size_t line = error.find('\n');
    ASSERT_NE(line, std::string::npos) << error;
    EXPECT_EQ(error.rfind("-10807 Connection down: [", 0), 0u) << error;
    EXPECT_EQ(error.substr(line + 1),
              "The outcome of the COMMIT is unknown: the connection was lost after the COMMIT "
              "was sent and before its reply arrived, so the transaction may have been "
              "committed or not");
    // Nothing more to end: the connection is down with nothing to commit.
    EXPECT_EQ(clientlib_commit(c), 1) << errorOf(c);
    ASSERT_TRUE(server_.start()) << server_.output();
    EXPECT_EQ(committedKeys(), k.keys);
    emptyTable();
  }
}

// A rollback, a disconnect or a new connect ends the lost transaction on a
// connection that went down with it: a commit afterwards has nothing to
// commit.
TEST_F(ClientlibLostSession, RollbackDisconnectAndConnectEndTheLostTransaction) {
  struct Case {
    const char* name;
    int (*end)(clientlib_connection*);
  };
  const Case cases[] = {
      {"rollback", clientlib_rollback},
      {"disconnect", clientlib_disconnect},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    clientlib_connection* c = connect(false);
    ASSERT_EQ(insert(c, 1), 1) << errorOf(c);
    restart();
    ASSERT_EQ(insert(c, 2), 0);
    const std::ptrdiff_t before = requests();
    EXPECT_EQ(k.end(c), 1) << errorOf(c);
    EXPECT_EQ(clientlib_commit(c), 1) << errorOf(c);
    EXPECT_EQ(requests(), before) << "nothing to undo, nothing to commit";
  }
  clientlib_connection* c = connect(false);
  ASSERT_EQ(insert(c, 1), 1) << errorOf(c);
  restart();
  ASSERT_EQ(insert(c, 2), 0);
  const std::string text = "SERVER=" + server_.address() + ";USER=" + kLostUser + ";PASSWORD={" +
                           kLostPassword + "};RECONNECT=0";
  ASSERT_EQ(clientlib_connect(c, text.c_str()), 1) << errorOf(c);
  EXPECT_EQ(clientlib_commit(c), 1) << errorOf(c);
  EXPECT_EQ(committedKeys(), "");
}

// Nothing to commit: on a connected connection one COMMIT goes out; on one
// that went down without a write transaction none does, and the commit
// succeeds.
TEST_F(ClientlibLostSession, ACommitWithNothingToCommitSucceeds) {
  clientlib_connection* c = connect(false);
  std::ptrdiff_t before = requests();
  EXPECT_EQ(clientlib_commit(c), 1) << errorOf(c);
  EXPECT_EQ(requests() - before, 1) << server_.events();
  restart();
  EXPECT_EQ(clientlib_execute_direct(c, "SELECT 1 FROM T"), 0);
  before = requests();
  EXPECT_EQ(clientlib_commit(c), 1) << errorOf(c);
  EXPECT_EQ(clientlib_rollback(c), 1) << errorOf(c);
  EXPECT_EQ(requests(), before);
}

}  // namespace
}  // namespace capi
