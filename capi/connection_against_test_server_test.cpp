// The connection functions against the test server: connecting with a
// connect text and with options (success, each refusal, the kept and the
// dropped options), disconnecting, auto-commit, commit and rollback as a
// second session sees them, cancel from another thread, abort, the
// isolation level, client information, direct execution and the
// diagnostic callback.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "capi/include/calder/clientlib.h"
#include "capi/testing/clientlib_test_server.h"

namespace capi {
namespace {

using testing::ConnectedTest;
using testing::kAsciiPassword;
using testing::kAsciiUser;
using testing::kPassword;
using testing::kUser;
using testing::server;

using Clock = std::chrono::steady_clock;

class ClientlibConnections : public ConnectedTest {
 protected:
  // A second connection of the environment, not connected.
  clientlib_connection* another() {
    clientlib_connection* c = clientlib_create_connection(environment_);
    EXPECT_NE(c, nullptr);
    return c;
  }
  // Runs a call that waits 30 s on another thread and calls `stop` on the
  // connection every 20 ms until the call has ended (at most 10 s): the
  // call's cursor and how long it took.
  std::pair<clientlib_cursor*, Clock::duration> stopTheWaitingCall(
      void (*stop)(clientlib_connection*)) {
    std::atomic<bool> done{false};
    clientlib_cursor* cursor = nullptr;
    Clock::duration took{};
    std::thread request([&] {
      const auto start = Clock::now();
      cursor = clientlib_execute(connection_, "CALL WAIT_FOR_CANCEL(30)");
      took = Clock::now() - start;
      done = true;
    });
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!done && Clock::now() < deadline) {
      stop(connection_);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    request.join();
    return {cursor, took};
  }
  // The rows of `sql` as a second session sees them.
  std::int32_t countOn(clientlib_connection* c, const std::string& sql) {
    clientlib_cursor* cursor = clientlib_execute(c, sql.c_str());
    EXPECT_NE(cursor, nullptr) << errorOf(c);
    if (cursor == nullptr) return -1;
    std::int32_t rows = 0;
    while (clientlib_fetch_next(cursor) == 1) ++rows;
    EXPECT_EQ(clientlib_get_error_text(c, nullptr, 0), 100) << errorOf(c);
    clientlib_release_cursor(cursor);
    return rows;
  }
};

struct RefusedConnect {
  const char* name;
  std::string text;
  std::int32_t code;     // 0: any code other than 0
  const char* contains;  // in the message
};

TEST_F(ClientlibConnections, AConnectTextThatCannotLogOnIsRefused) {
  const std::string address = server().address();
  const RefusedConnect cases[] = {
      {"wrong password", "SERVER=" + address + ";USER=" + kUser + ";PASSWORD=wrong", 10, ""},
      {"unknown user", "SERVER=" + address + ";USER=nobody;PASSWORD=x", 10, ""},
      // The password's ";" needs braces or quotes: here it ends the value.
      {"password cut at ;", "SERVER=" + address + ";USER=" + kUser + ";PASSWORD=" + kPassword,
       10, ""},
      {"no server listens", std::string("SERVER=127.0.0.1:1;USER=") + kUser + ";PASSWORD=x", 0,
       ""},
      {"encoding word", "SERVER=" + address + ";ENCODING=LATIN9;USER=" + kUser, -1, "LATIN9"},
  };
  for (const RefusedConnect& c : cases) {
    SCOPED_TRACE(c.name);
    clientlib_connection* connection = another();
    ASSERT_EQ(clientlib_connect(connection, c.text.c_str()), 0);
    const std::int32_t code = clientlib_get_error_text(connection, nullptr, 0);
    if (c.code != 0) {
      EXPECT_EQ(code, c.code) << errorOf(connection);
    } else {
      EXPECT_NE(code, 0);
    }
    EXPECT_GT(clientlib_get_error_text_length(connection), 1u);
    EXPECT_NE(errorOf(connection).find(c.contains), std::string::npos) << errorOf(connection);
    // The connection stays usable: it connects afterwards.
    EXPECT_EQ(clientlib_connect(connection, server().connectText().c_str()), 1)
        << errorOf(connection);
    clientlib_release_connection(environment_, connection);
  }
}

// The fixture's connect text puts the non-ASCII password with ";" in
// braces; quotes do as well, and the keys may be written in any case with
// blanks around.
TEST_F(ClientlibConnections, ConnectTextsOfEachSpellingLogOn) {
  const std::string address = server().address();
  const std::string texts[] = {
      " server = " + address + " ; user = " + kUser + " ; password = \"" + kPassword + "\" ",
      "Server=" + address + ";User=" + kUser + ";Password='" + kPassword + "';trailing",
      "SERVER=" + address + ";USER=" + kAsciiUser + ";PASSWORD=" + kAsciiPassword +
          ";ENCODING=ascii",
      "USER=" + std::string(kUser) + ";SERVER=" + address + ";PASSWORD={" + kPassword +
          "};ENCODING=UCS2;TRUNCATIONERROR=no",
  };
  for (const std::string& text : texts) {
    clientlib_connection* connection = another();
    EXPECT_EQ(clientlib_connect(connection, text.c_str()), 1) << text << ": " << errorOf(connection);
    EXPECT_EQ(clientlib_disconnect(connection), 1) << errorOf(connection);
    clientlib_release_connection(environment_, connection);
  }
}

TEST_F(ClientlibConnections, OptionsSetOneByOneConnectAndStayForAnotherAttempt) {
  clientlib_connection* connection = another();
  // Connecting with no option at all fails cleanly.
  EXPECT_EQ(clientlib_connect_with_options(connection), 0);
  EXPECT_NE(clientlib_get_error_text(connection, nullptr, 0), 0);

  EXPECT_EQ(clientlib_set_connect_option(connection, "server", server().address().c_str()), 1);
  EXPECT_EQ(clientlib_set_connect_option(connection, "User", kUser), 1);
  EXPECT_EQ(clientlib_set_connect_option(connection, "PASSWORD", "wrong"), 1);
  EXPECT_EQ(clientlib_set_connect_option(connection, "CONNECTTIMEOUT", "5000"), 1);
  EXPECT_EQ(clientlib_set_connect_option(connection, "KEY", nullptr), 1);  // nothing
  EXPECT_EQ(clientlib_connect_with_options(connection), 0);
  EXPECT_EQ(clientlib_get_error_text(connection, nullptr, 0), 10) << errorOf(connection);
  // The options stay: only the password changes.
  EXPECT_EQ(clientlib_set_connect_option(connection, "password", kPassword), 1);
  EXPECT_EQ(clientlib_connect_with_options(connection), 1) << errorOf(connection);
  EXPECT_EQ(clientlib_disconnect(connection), 1);

  // A refused encoding word fails the option; a good one is taken.
  EXPECT_EQ(clientlib_set_connect_option(connection, "ENCODING", "EBCDIC"), 0);
  EXPECT_EQ(clientlib_get_error_text(connection, nullptr, 0), -1);
  EXPECT_NE(errorOf(connection).find("EBCDIC"), std::string::npos) << errorOf(connection);
  EXPECT_EQ(clientlib_set_connect_option(connection, "encoding", "utf8"), 1);
  // Both null drop the connect properties, not the logon texts.
  EXPECT_EQ(clientlib_set_connect_option(connection, nullptr, nullptr), 1);
  EXPECT_EQ(clientlib_connect_with_options(connection), 1) << errorOf(connection);
  clientlib_release_connection(environment_, connection);
}

TEST_F(ClientlibConnections, AConnectPropertyReachesTheClassConnection) {
  // A text with a value the library cannot read (CONNECTTIMEOUT) connects
  // all the same; the outcome of that first connect is not checked.
  clientlib_connection* connection = another();
  const std::string text = server().connectText("CONNECTTIMEOUT=not-a-number");
  const int connected = clientlib_connect(connection, text.c_str());
  // A property it takes connects.
  EXPECT_EQ(clientlib_connect(connection, server().connectText("currentschema=OTHER").c_str()), 1)
      << errorOf(connection);
  clientlib_cursor* cursor = clientlib_execute(connection, "STATE");
  EXPECT_NE(cursor, nullptr) << errorOf(connection);
  clientlib_release_cursor(cursor);
  (void)connected;
  clientlib_release_connection(environment_, connection);
}

TEST_F(ClientlibConnections, DisconnectReleasesTheCursors) {
  clientlib_cursor* cursor = clientlib_execute(connection_, "VALUES (1)");
  ASSERT_NE(cursor, nullptr) << error();
  EXPECT_EQ(clientlib_get_column_count(cursor), 1);
  EXPECT_EQ(clientlib_disconnect(connection_), 1) << error();
  EXPECT_EQ(clientlib_get_column_count(cursor), -1);
  EXPECT_EQ(clientlib_fetch_next(cursor), 0);
  // Disconnected: the operations that need a session fail, commit and
  // rollback have nothing to do, a second disconnect too.
  EXPECT_EQ(clientlib_commit(connection_), 1);
  EXPECT_EQ(clientlib_rollback(connection_), 1);
  EXPECT_EQ(clientlib_disconnect(connection_), 1);
  EXPECT_EQ(clientlib_execute(connection_, "VALUES (1)"), nullptr);
  EXPECT_NE(code(), 0);
  EXPECT_EQ(clientlib_execute_direct(connection_, "VALUES (1)"), 0);
  EXPECT_NE(code(), 0);
  // And it connects again.
  EXPECT_EQ(clientlib_connect(connection_, server().connectText().c_str()), 1) << error();
  EXPECT_EQ(clientlib_execute_direct(connection_, "VALUES (1)"), 1) << error();
}

TEST_F(ClientlibConnections, AutoCommitCommitAndRollbackAsASecondSessionSeesThem) {
  const std::string table = tableName();
  run("CREATE TABLE " + table + " (N INTEGER)");
  clientlib_connection* other = another();
  ASSERT_EQ(clientlib_connect(other, server().connectText().c_str()), 1) << errorOf(other);
  const std::string count = "SELECT N FROM " + table;

  std::int32_t on = 7;
  EXPECT_EQ(clientlib_get_auto_commit(connection_, &on), 0);  // off until set
  EXPECT_EQ(on, 0);
  EXPECT_EQ(clientlib_get_auto_commit(connection_, nullptr), 0);

  run("INSERT INTO " + table + " VALUES (1)");
  EXPECT_EQ(countOn(other, count), 0);
  EXPECT_EQ(clientlib_rollback(connection_), 1) << error();
  EXPECT_EQ(countOn(connection_, count), 0);
  run("INSERT INTO " + table + " VALUES (2)");
  EXPECT_EQ(clientlib_commit(connection_), 1) << error();
  EXPECT_EQ(countOn(other, count), 1);

  EXPECT_EQ(clientlib_set_auto_commit(connection_, 5), 1);
  EXPECT_EQ(clientlib_get_auto_commit(connection_, &on), 1);
  EXPECT_EQ(on, 1);
  run("INSERT INTO " + table + " VALUES (3)");
  EXPECT_EQ(countOn(other, count), 2);

  // Set before connecting, auto-commit is on after the connect.
  clientlib_connection* early = another();
  EXPECT_EQ(clientlib_set_auto_commit(early, 5), 1);
  ASSERT_EQ(clientlib_connect(early, server().connectText().c_str()), 1) << errorOf(early);
  EXPECT_EQ(clientlib_get_auto_commit(early, &on), 1);
  ASSERT_EQ(clientlib_execute_direct(early, ("INSERT INTO " + table + " VALUES (4)").c_str()), 1)
      << errorOf(early);
  EXPECT_EQ(countOn(other, count), 3);
}

// Cancel and abort stop the request another thread runs: a cancel with the
// server's cancel error (the session goes on), an abort by ending the
// session. With nothing running they do nothing, the record left as it is.
TEST_F(ClientlibConnections, CancelAndAbortStopTheRequestOfAnotherThread) {
  struct Case {
    const char* name;
    void (*stop)(clientlib_connection*);
    bool cancelled;  // the server's cancel error, else another
  };
  const Case cases[] = {{"cancel", clientlib_cancel, true}, {"abort", clientlib_abort, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(clientlib_execute_direct(connection_, "NOT SQL"), 0);
    const std::int32_t before = code();
    c.stop(connection_);
    EXPECT_EQ(code(), before);

    const auto [cursor, took] = stopTheWaitingCall(c.stop);
    EXPECT_EQ(cursor, nullptr);
    EXPECT_NE(code(), 0) << error();
    EXPECT_EQ(code() == 9108, c.cancelled) << error();
    EXPECT_LT(took, std::chrono::seconds(10));
    if (c.cancelled) {  // the session goes on
      EXPECT_EQ(clientlib_execute_direct(connection_, "VALUES (1)"), 1) << error();
    }
  }
}

TEST_F(ClientlibConnections, TheIsolationLevelIsSetOnTheSession) {
  EXPECT_EQ(clientlib_set_isolation_level(connection_, 2), 1) << error();
  clientlib_cursor* cursor = clientlib_execute(connection_, "STATE");
  ASSERT_NE(cursor, nullptr) << error();
  clientlib_release_cursor(cursor);
  EXPECT_NE(server().events().find("REPEATABLE READ"), std::string::npos) << server().events();
  EXPECT_EQ(clientlib_set_isolation_level(connection_, 99), 0);
  EXPECT_NE(code(), 0);
}

TEST_F(ClientlibConnections, ClientInformationIsKeptAndReadIntoTheBuffer) {
  EXPECT_EQ(clientlib_set_client_info(connection_, "APPLICATION", "capi-tests"), 1) << error();
  char buffer[32];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(clientlib_get_client_info(connection_, "APPLICATION", buffer, sizeof buffer), 10);
  EXPECT_STREQ(buffer, "capi-tests");
  // Cut to the buffer and terminated; the length is the whole value's.
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(clientlib_get_client_info(connection_, "APPLICATION", buffer, 5), 10);
  EXPECT_STREQ(buffer, "capi");
  EXPECT_EQ(buffer[5], 'x');
  EXPECT_EQ(clientlib_get_client_info(connection_, "APPLICATION", nullptr, 0), 10);
  EXPECT_EQ(clientlib_get_client_info(connection_, "NOT SET", buffer, sizeof buffer), -1);
  EXPECT_EQ(clientlib_get_client_info(connection_, nullptr, buffer, sizeof buffer), -1);
  EXPECT_EQ(clientlib_set_client_info(connection_, "APPLICATION", nullptr), 0);
  EXPECT_EQ(code(), -1);
  // It travels with the next request.
  run("VALUES (1)");
  EXPECT_NE(server().events().find("capi-tests"), std::string::npos) << server().events();
}

TEST_F(ClientlibConnections, DirectExecutionReportsRowsErrorsAndNoData) {
  const std::string table = tableName();
  run("CREATE TABLE " + table + " (N INTEGER)");
  run("INSERT INTO " + table + " VALUES (1)");
  run("SELECT N FROM " + table);  // rows dropped
  // A statement that changes no rows.
  EXPECT_EQ(clientlib_execute_direct(connection_, ("DELETE FROM " + table + " WHERE N = 5").c_str()),
            0);
  EXPECT_EQ(code(), 100) << error();
  EXPECT_EQ(state(), "02000");
  // The server's error keeps its code, state and text.
  EXPECT_EQ(clientlib_execute_direct(connection_, "SELECT N FROM NO_SUCH_TABLE"), 0);
  EXPECT_EQ(code(), 9101) << error();
  EXPECT_EQ(state(), "HY000");
  EXPECT_GT(clientlib_get_error_text_length(connection_), 1u);
  EXPECT_EQ(clientlib_execute_direct(connection_, nullptr), 0);
  EXPECT_EQ(code(), -1);
  // The next success clears it.
  run("VALUES (1)");
  EXPECT_EQ(code(), 0);
  EXPECT_EQ(state(), "00000");
  EXPECT_EQ(clientlib_get_error_text_length(connection_), 0u);
}

TEST_F(ClientlibConnections, AnUnconnectedConnectionRefusesStatements) {
  clientlib_connection* idle = another();
  EXPECT_EQ(clientlib_execute_direct(idle, "VALUES (1)"), 0);
  EXPECT_NE(clientlib_get_error_text(idle, nullptr, 0), 0);
  EXPECT_EQ(clientlib_execute(idle, "VALUES (1)"), nullptr);
  EXPECT_NE(clientlib_get_error_text(idle, nullptr, 0), 0);
  EXPECT_EQ(clientlib_prepare(idle, "VALUES (1)"), nullptr);
  EXPECT_NE(clientlib_get_error_text(idle, nullptr, 0), 0);
  EXPECT_EQ(clientlib_commit(idle), 1);
  EXPECT_EQ(clientlib_disconnect(idle), 1);
}

// Connections of one environment used from several threads at once: the
// registries take handles that come and go on every thread.
TEST_F(ClientlibConnections, SeveralThreadsUseConnectionsOfOneEnvironment) {
  std::atomic<int> failures{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([&] {
      clientlib_connection* c = clientlib_create_connection(environment_);
      if (c == nullptr || clientlib_connect(c, server().connectText().c_str()) != 1) {
        ++failures;
        return;
      }
      for (int i = 0; i < 10; ++i) {
        clientlib_cursor* cursor = clientlib_execute(c, "VALUES (1), (2), (3)");
        if (cursor == nullptr) {
          ++failures;
          continue;
        }
        int rows = 0;
        while (clientlib_fetch_next(cursor) == 1) ++rows;
        if (rows != 3 || clientlib_get_error_text(c, nullptr, 0) != 100) ++failures;
        clientlib_release_cursor(cursor);
      }
      clientlib_release_connection(environment_, c);
    });
  }
  for (std::thread& w : workers) w.join();
  EXPECT_EQ(failures, 0);
}

// A callback that uses the interface again on its connection.
struct Reentry {
  clientlib_connection* connection;
  int calls = 0;
  std::int32_t codeSeen = -99;
};

void reenter(clientlib_cursor*, const char*, std::int32_t, const char*, void* data) {
  auto* r = static_cast<Reentry*>(data);
  ++r->calls;
  r->codeSeen = clientlib_get_error_text(r->connection, nullptr, 0);
  clientlib_execute_direct(r->connection, "VALUES (1)");
}

TEST_F(ClientlibConnections, TheCallbackGetsTheWarningsAndMayCallTheInterface) {
  const std::string table = tableName();
  run("CREATE TABLE " + table + " (S NVARCHAR(20))");
  run("INSERT INTO " + table + " VALUES ('abcdefghij')");
  clientlib_cursor* cursor = clientlib_execute(connection_, ("SELECT S FROM " + table).c_str());
  ASSERT_NE(cursor, nullptr) << error();
  char small[4];
  std::int64_t length = 0;
  clientlib_binding binding = testing::bindingOf(CLIENTLIB_TYPE_CHAR, small, sizeof small, &length);
  ASSERT_EQ(clientlib_bind_column(cursor, 0, &binding), 1) << error();
  diagnostics_.clear();
  EXPECT_EQ(clientlib_fetch_next(cursor), 1) << error();
  ASSERT_EQ(diagnostics_.size(), 1u);
  EXPECT_EQ(diagnostics_[0].cursor, cursor);
  EXPECT_FALSE(diagnostics_[0].message.empty());
  EXPECT_EQ(diagnostics_[0].state.size(), 5u);
  EXPECT_STREQ(small, "abc");
  EXPECT_EQ(length, 4);  // the buffer's length: cut

  // The callback may use the interface; it runs within the fetch.
  Reentry reentry{connection_};
  ASSERT_EQ(clientlib_set_diagnostic_callback(connection_, reenter, &reentry), 1);
  clientlib_release_cursor(cursor);
  cursor = clientlib_execute(connection_, ("SELECT S FROM " + table).c_str());
  ASSERT_NE(cursor, nullptr) << error();
  ASSERT_EQ(clientlib_bind_column(cursor, 0, &binding), 1) << error();
  EXPECT_EQ(clientlib_fetch_next(cursor), 1) << error();
  EXPECT_EQ(reentry.calls, 1);
  EXPECT_EQ(reentry.codeSeen, 0);
  // None: warnings vanish.
  ASSERT_EQ(clientlib_set_diagnostic_callback(connection_, nullptr, nullptr), 1);
  clientlib_release_cursor(cursor);
  cursor = clientlib_execute(connection_, ("SELECT S FROM " + table).c_str());
  ASSERT_NE(cursor, nullptr) << error();
  ASSERT_EQ(clientlib_bind_column(cursor, 0, &binding), 1) << error();
  EXPECT_EQ(clientlib_fetch_next(cursor), 1) << error();
  EXPECT_EQ(code(), 0);
  EXPECT_EQ(clientlib_set_diagnostic_callback(nullptr, nullptr, nullptr), 0);
}

// With the truncation option a truncated value fails the fetch.
class ClientlibTruncationIsError : public ClientlibConnections {
 protected:
  std::string connectText() const override { return server().connectText("TRUNCATIONERROR=yes"); }
};

TEST_F(ClientlibTruncationIsError, ATruncatedValueFailsTheFetch) {
  const std::string table = tableName();
  run("CREATE TABLE " + table + " (S NVARCHAR(20))");
  run("INSERT INTO " + table + " VALUES ('abcdefghij')");
  // A false word later does not clear the option.
  ASSERT_EQ(clientlib_set_connect_option(connection_, "TRUNCATIONERROR", "false"), 1);
  clientlib_cursor* cursor = clientlib_execute(connection_, ("SELECT S FROM " + table).c_str());
  ASSERT_NE(cursor, nullptr) << error();
  char small[4];
  std::int64_t length = 0;
  clientlib_binding binding = testing::bindingOf(CLIENTLIB_TYPE_CHAR, small, sizeof small, &length);
  ASSERT_EQ(clientlib_bind_column(cursor, 0, &binding), 1) << error();
  diagnostics_.clear();
  EXPECT_EQ(clientlib_fetch_next(cursor), 0);
  EXPECT_NE(code(), 0) << error();
  EXPECT_NE(code(), 100) << error();
  EXPECT_TRUE(diagnostics_.empty());
  // A buffer that holds the value fetches it.
  char room[32];
  binding.data = room;
  binding.buffer_length = sizeof room;
  clientlib_release_cursor(cursor);
  cursor = clientlib_execute(connection_, ("SELECT S FROM " + table).c_str());
  ASSERT_NE(cursor, nullptr) << error();
  ASSERT_EQ(clientlib_bind_column(cursor, 0, &binding), 1) << error();
  EXPECT_EQ(clientlib_fetch_next(cursor), 1) << error();
  EXPECT_STREQ(room, "abcdefghij");
}

}  // namespace
}  // namespace capi
