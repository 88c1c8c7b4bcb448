// Test support: the test server (a system of one member, testserver/README.md)
// for the tests of the C interface, started once per test program on first
// use, with two users of its user database (SCRAM verifiers only; each
// password reaches the user tool through the environment): one whose
// password holds non-ASCII letters and ";", one of ASCII alone. And the
// frame of a test that holds the default environment and one connection
// to the server, with the diagnostics its callback received.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "capi/include/calder/clientlib.h"
#include "interfaces/orvex/impl/transport/testing/test_server.h"

namespace capi::testing {

inline constexpr char kUser[] = "capi-user";
inline constexpr char kPassword[] = "P\xC3\xA4sswort;1";  // "Pässwort;1" in UTF-8
inline constexpr char kAsciiUser[] = "capi-ascii";
inline constexpr char kAsciiPassword[] = "plain-secret";

// The server runs arrays of parameters completely, as servers do; with
// `scrollable` it also grants scrollable results (to every connection:
// the server grants what it announces, whatever the client asks).
class ClientlibServer {
 public:
  explicit ClientlibServer(bool scrollable = false) {
    usersOk_ = addUser(kUser, kPassword) && addUser(kAsciiUser, kAsciiPassword);
    std::vector<std::string> arguments = {"--user-db",    users(),
                                          "--log",        directory_.file("events.jsonl"),
                                          "--capability", "CompleteArrayExecution",
                                          "--member",     "a,master"};
    if (scrollable) {
      arguments.push_back("--capability");
      arguments.push_back("ScrollableResultSet");
    }
    process_ = std::make_unique<ORVEX::testing::PeerProcess>(
        "system", ORVEX::testing::serverArguments(arguments), std::chrono::seconds(20),
        "--ports-file");
  }

  bool started() const { return usersOk_ && port() != 0; }
  std::uint16_t port() const {
    const std::regex entry("\"a\": ([0-9]+)");
    std::smatch match;
    const std::string text = process_->portFileText();
    return std::regex_search(text, match, entry)
               ? static_cast<std::uint16_t>(std::stoul(match[1].str()))
               : 0;
  }
  // "127.0.0.1:PORT".
  std::string address() const { return "127.0.0.1:" + std::to_string(port()); }
  // A connect text of the first user, with `more` pairs after it.
  std::string connectText(const std::string& more = "") const {
    return "SERVER=" + address() + ";USER=" + kUser + ";PASSWORD={" + kPassword + "}" +
           (more.empty() ? "" : ";" + more);
  }
  std::string output() const { return process_->output(); }
  // A further user with a SCRAMSHA256 verifier of `password`, read by every
  // later logon; false when the user tool refused.
  bool addUser(const std::string& name, const std::string& password) {
    ::setenv("CAPI_TEST_PASSWORD", password.c_str(), 1);
    int status = -1;
    ORVEX::testing::runTestServerModule("users",
                                        "add --db '" + users() + "' --user '" + name +
                                            "' --password-env CAPI_TEST_PASSWORD --method SCRAMSHA256",
                                        &status);
    ::unsetenv("CAPI_TEST_PASSWORD");
    return status == 0;
  }
  // The server's event log, one JSON object a line.
  std::string events() const { return testing_support::readWholeFile(directory_.file("events.jsonl")); }

 private:
  std::string users() const { return directory_.file("users.sqlite"); }

  ORVEX::testing::TemporaryDirectory directory_;
  bool usersOk_ = false;
  std::unique_ptr<ORVEX::testing::PeerProcess> process_;
};

// The program's servers, each started on first use.
inline ClientlibServer& server() {
  static ClientlibServer instance;
  return instance;
}
inline ClientlibServer& scrollableServer() {
  static ClientlibServer instance(true);
  return instance;
}

// One call of a diagnostic callback.
struct Diagnostic {
  clientlib_cursor* cursor;
  std::string message;
  std::int32_t code;
  std::string state;
};

// A callback that records into the std::vector<Diagnostic> its data points
// at.
inline void recordDiagnostic(clientlib_cursor* cursor, const char* message, std::int32_t code,
                             const char* state, void* data) {
  static_cast<std::vector<Diagnostic>*>(data)->push_back({cursor, message, code, state});
}

// A buffer binding of rows (any pointer may be null).
inline clientlib_binding bindingOf(std::int32_t type, void* data, std::int64_t size,
                                   std::int64_t* lengths = nullptr,
                                   std::int32_t* nulls = nullptr) {
  clientlib_binding b{};
  b.type = type;
  b.data = data;
  b.buffer_length = size;
  b.lengths = lengths;
  b.null_flags = nulls;
  return b;
}

// A parameter binding of the sides `flags` (CLIENTLIB_PARAMETER_...).
inline clientlib_parameter_binding parameterOf(std::int32_t flags, const clientlib_binding& b) {
  clientlib_parameter_binding p{};
  p.flags = flags;
  p.binding = b;
  return p;
}

// A test with the default environment and a connection connected to the
// server (skipped when the server cannot run here), released after it with
// every cursor it made.
class ConnectedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ORVEX_SKIP_UNLESS(ORVEX::testing::testServerMissing("system.py"));
    ASSERT_TRUE(theServer().started()) << theServer().output();
    environment_ = clientlib_acquire_default_environment("capi-tests");
    ASSERT_NE(environment_, nullptr);
    connection_ = clientlib_create_connection(environment_);
    ASSERT_NE(connection_, nullptr);
    ASSERT_EQ(clientlib_set_diagnostic_callback(connection_, recordDiagnostic, &diagnostics_), 1);
    ASSERT_EQ(clientlib_connect(connection_, connectText().c_str()), 1) << error();
  }
  void TearDown() override {
    if (environment_ == nullptr) return;
    clientlib_release_connection(environment_, connection_);
    clientlib_release_default_environment();
  }
  // The server of the test and the connect text of its connection.
  virtual ClientlibServer& theServer() const { return server(); }
  virtual std::string connectText() const { return theServer().connectText(); }

  // "code state message" of the connection's error record.
  std::string error() const { return errorOf(connection_); }
  static std::string errorOf(clientlib_connection* connection) {
    char state[6] = {};
    char text[512] = {};
    clientlib_get_sql_state(connection, state, sizeof state);
    const std::int32_t code = clientlib_get_error_text(connection, text, sizeof text);
    return std::to_string(code) + " " + state + " " + text;
  }
  std::int32_t code() const { return clientlib_get_error_text(connection_, nullptr, 0); }
  std::string state() const {
    char state[6] = {};
    clientlib_get_sql_state(connection_, state, sizeof state);
    return state;
  }
  // A table name of this test's own (all sessions share one database).
  static std::string tableName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("T_") + info->test_suite_name() + "_" + info->name();
    for (char& c : name) {
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
  }
  // A cursor of `sql` executed / prepared on the connection, expected to be
  // made.
  clientlib_cursor* execute(const std::string& sql) {
    clientlib_cursor* c = clientlib_execute(connection_, sql.c_str());
    EXPECT_NE(c, nullptr) << sql << ": " << error();
    return c;
  }
  clientlib_cursor* prepare(const std::string& sql) {
    clientlib_cursor* c = clientlib_prepare(connection_, sql.c_str());
    EXPECT_NE(c, nullptr) << sql << ": " << error();
    return c;
  }
  // Runs `sql` on the connection, expecting it to succeed.
  void run(const std::string& sql) {
    ASSERT_EQ(clientlib_execute_direct(connection_, sql.c_str()), 1) << sql << ": " << error();
  }

  clientlib_environment* environment_ = nullptr;
  clientlib_connection* connection_ = nullptr;
  std::vector<Diagnostic> diagnostics_;
};

}  // namespace capi::testing
