// A physical connection logs on to the test server over TCP with the logon
// driver and the real methods: both SCRAM methods across random passwords
// (non-ASCII ones included) and iteration counts (LDAP, offered over
// verified TLS only: physical_connection_ldap_logon_against_test_server_test.cpp);
// a wrong password is refused; each of the server's logon fault switches
// ends the logon with its error within a bounded time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/physicalconnection/testing/real_logon_test_server.h"

namespace ORVEX {
namespace {

using testing::RealLogonResult;
using testing::RealLogonServer;
using testing::RealLogonUser;
using testing::RealLogonUserDatabase;

// A password of 1 to 24 characters, some of them outside ASCII.
std::string randomPassword(std::mt19937& random) {
  static const char* const kPieces[] = {"a",
                                        "Z",
                                        "7",
                                        "-",
                                        " ",
                                        "\xC3\xA9" /* e acute */,
                                        "\xC3\x9F" /* sharp s */,
                                        "\xD0\x96" /* Zhe */,
                                        "\xE6\x97\xA5" /* sun */,
                                        "\xF0\x9F\x98\x80" /* smile */};
  std::uniform_int_distribution<std::size_t> length(1, 24);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
  std::string password;
  for (std::size_t n = length(random); n > 0; --n) password += kPieces[piece(random)];
  return password;
}

TEST(PhysicalConnectionRealLogonTest, BothScramMethodsLogOnAcrossPasswordsAndIterationCounts) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("users.py"));
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::int32_t> iterations(15000, 17000);

  RealLogonUserDatabase users;
  // A character beyond U+FFFF is proved in its CESU-8 form (two
  // surrogates), as the client converts it.
  std::vector<RealLogonUser> table = {
      {"smileuser", "\xF0\x9F\x98\x80 smile", "SCRAMPBKDF2SHA256", 15000},
      {"smileuser2", "smile \xF0\x9F\x98\x80", "SCRAMSHA256", 15000}};
  for (const RealLogonUser& u : table) {
    std::string out;
    ASSERT_TRUE(users.add(u, &out)) << out;
  }
  for (int i = 0; i < 6; ++i) {
    RealLogonUser u;
    u.name = "user" + std::to_string(i);
    u.password = randomPassword(random);
    u.method = i % 2 == 0 ? "SCRAMPBKDF2SHA256" : "SCRAMSHA256";
    u.iterations = iterations(random);
    std::string out;
    ASSERT_TRUE(users.add(u, &out)) << out;
    table.push_back(u);
  }
  RealLogonServer server(users, {});
  ASSERT_NE(server.port(), 0) << server.output();
  for (const RealLogonUser& u : table) {
    SCOPED_TRACE(u.name + " " + u.method + " " + std::to_string(u.iterations));
    const RealLogonResult ok = testing::logOnForReal(server.port(), u.name, u.password);
    ASSERT_EQ(ok.openRc, 0) << ok.errorText;
    EXPECT_EQ(ok.logonRc, 0) << ok.errorCode << " " << ok.errorText;
    EXPECT_NE(ok.sessionId, 0);
  }
}

TEST(PhysicalConnectionRealLogonTest, AWrongPasswordIsRefusedByTheServer) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("users.py"));
  RealLogonUserDatabase users;
  const RealLogonUser u{"wronguser", "right \xC3\xA9", "SCRAMPBKDF2SHA256", 15000};
  std::string out;
  ASSERT_TRUE(users.add(u, &out)) << out;
  RealLogonServer server(users, {});
  ASSERT_NE(server.port(), 0) << server.output();
  // The same user with a password one character longer is refused.
  const RealLogonResult refused = testing::logOnForReal(server.port(), u.name, u.password + "x");
  EXPECT_EQ(refused.logonRc, 1) << server.received();
  EXPECT_EQ(refused.errorCode, 10) << refused.errorText;
  EXPECT_EQ(refused.errorText.find(u.password), std::string::npos) << refused.errorText;
}

TEST(PhysicalConnectionRealLogonTest, EachServerFaultEndsTheLogonWithItsErrorWithinItsBound) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("users.py"));
  RealLogonUserDatabase users;
  const RealLogonUser pbkdf2{"pbkdf2user", "p\xC3\xA4ssword", "SCRAMPBKDF2SHA256", 15000};
  const RealLogonUser few{"fewuser", "p\xC3\xA4ssword", "SCRAMPBKDF2SHA256", 14999};
  std::string out;
  ASSERT_TRUE(users.add(pbkdf2, &out)) << out;
  ASSERT_TRUE(users.add(few, &out)) << out;
  struct Case {
    const char* name;
    std::vector<std::string> options;
    const char* user;
    bool logsOn;
    const char* text;             // in the error text when it does not log on
    const char* limit = nullptr;  // PBKDF2ITERATIONLIMIT, when given
  };
  const Case cases[] = {
      {"no fault, 15,000 iterations", {}, "pbkdf2user", true, ""},
      {"iterations 15,000 sent", {"--send-iterations", "15000"}, "pbkdf2user", true, ""},
      {"stored with 14,999 iterations", {}, "fewuser", false, "RTE:["},
      {"iterations 14,999 sent", {"--send-iterations", "14999"}, "pbkdf2user", false, "RTE:["},
      // The work a server can ask for is bounded: refused at once, with
      // the reason.
      {"iterations 2^31 - 1 sent",
       {"--send-iterations", "2147483647"},
       "pbkdf2user",
       false,
       "RTE:[-1] Number of iterations is too large: 2147483647 (at most 1000000)"},
      {"iterations one above the default limit",
       {"--send-iterations", "1000001"},
       "pbkdf2user",
       false,
       "Number of iterations is too large: 1000001 (at most 1000000)"},
      {"iterations at the limit given", {}, "pbkdf2user", true, "", "15000"},
      {"iterations above the limit given",
       {"--send-iterations", "15001"},
       "pbkdf2user",
       false,
       "Number of iterations is too large: 15001 (at most 15000)",
       "15000"},
      {"wrong server proof",
       {"--fault", "wrong-proof"},
       "pbkdf2user",
       false,
       "RTE:[200106] Protocol error, invalid authentication packet"},
      {"salt of 15 bytes",
       {"--salt-length", "15"},
       "pbkdf2user",
       false,
       "Salt length is too small: 15"},
      {"salt of 17 bytes",
       {"--salt-length", "17"},
       "pbkdf2user",
       false,
       "SaltLength must be 16 but is 17"},
      {"token too short",
       {"--token-fault", "too-short"},
       "pbkdf2user",
       false,
       "RTE:[-1] Could not parse input parameters"},
      {"token count both",
       {"--token-fault", "count-both"},
       "pbkdf2user",
       false,
       "RTE:[-1] Could not parse input parameters"},
      {"token beyond end",
       {"--token-fault", "beyond-end"},
       "pbkdf2user",
       false,
       "RTE:[-1] Could not parse input parameters"},
      {"token wrong method", {"--token-fault", "wrong-method"}, "pbkdf2user", false, "RTE:["},
      {"nested token broken", {"--token-fault", "nested-broken"}, "pbkdf2user", false, "RTE:["},
      {"connect token broken",
       {"--token-fault", "too-short@connect"},
       "pbkdf2user",
       false,
       "RTE:[200106] Protocol error, invalid authentication packet"},
      {"closed after the initialization", {"--init-then", "close"}, "pbkdf2user", false, "RTE:["},
      {"stall at the logon",
       {"--fault", "stall"},
       "pbkdf2user",
       false,
       "Connect failed (connect timeout expired)"},
      {"session id in the first reply",
       {"--first-reply-session-id", "7"},
       "pbkdf2user",
       false,
       "RTE:[200110] Invalid connect reply"},
      {"packet count in the first reply",
       {"--first-reply-packet-count", "3"},
       "pbkdf2user",
       false,
       "RTE:[200110] Invalid connect reply"},
  };
  constexpr std::int64_t kBudgetMs = 1500;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RealLogonServer server(users, c.options);
    ASSERT_NE(server.port(), 0) << server.output();
    const auto began = std::chrono::steady_clock::now();
    testing::RealLogonExtras extras;
    if (c.limit != nullptr) extras.properties = {{"PBKDF2ITERATIONLIMIT", c.limit}};
    const RealLogonResult r =
        testing::logOnForReal(server.port(), c.user, pbkdf2.password, kBudgetMs, extras);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - began);
    EXPECT_LT(took.count(), 2 * kBudgetMs + 1000);
    const std::int32_t rc = r.openRc != 0 ? r.openRc : r.logonRc;
    EXPECT_EQ(rc, c.logsOn ? 0 : 1) << r.errorCode << " " << r.errorText;
    if (!c.logsOn) {
      EXPECT_EQ(r.errorCode, -10709);  // connection failed
      EXPECT_NE(r.errorText.find(c.text), std::string::npos) << r.errorText;
    }
    EXPECT_EQ(r.errorText.find(pbkdf2.password), std::string::npos) << r.errorText;
  }
}

}  // namespace
}  // namespace ORVEX
