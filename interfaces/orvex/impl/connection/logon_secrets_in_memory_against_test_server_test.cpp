// The secrets of a logon in the process's memory, read as a core file would
// hold them (testing_support/heap_scan.h): after a logon of the logical
// connection through each method (both SCRAM methods with a password, JWT
// with a ticket, a user store key's profile) its secret and the session
// cookie the server granted lie in the heap once each, the copies a
// reconnect needs; once the connection is released they lie nowhere, freed
// blocks included (whatever the allocator wrote over their first bytes;
// the sanitizer build keeps every freed block), so those copies were wiped
// when they went and every other copy before it was freed. The secrets are
// literals (read-only data, never scanned) or stack bytes, and never reach
// a test message.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "interfaces/orvex/impl/connection/testing/session_runtime.h"
#include "interfaces/orvex/impl/logon_settings/testing/user_store_profiles.h"
#include "testing_support/heap_scan.h"

namespace ORVEX {
namespace {

using testing_support::findSecretInHeap;

struct SecretLogon {
  const char* method;  // of the user's verifier, or the ticket's method
  const char* user;    // the database user
  const char* secret;  // the password, or the ticket
  bool ticket;         // logs on without a user name, the ticket as the password
};

const SecretLogon secretLogons[] = {
    {"SCRAMSHA256", "heapscram", "Hq7-scan-me-SCRAMSHA256-secret-e41b07", false},
    {"SCRAMPBKDF2SHA256", "heappbkdf", "Hq7-scan-me-PBKDF2SHA256-secret-9d2c55", false},
    {"JWT", "heapjwt", "eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiJoZWFwand0In0.aGVhcC1zY2FuLW1l", true},
};

// Runs `work` in a child process, true when it returned true there: the
// copies of the secrets that setting them up makes (the user tool's
// environment entries and command texts, the store writer's buffers) stay
// out of this process's heap.
template <class Work>
bool apart(Work work) {
  const pid_t child = fork();
  if (child == 0) _exit(work() ? 0 : 1);
  int status = -1;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// The users and tickets of secretLogons in the system's user database.
bool addSecretLogons(testing::TestServerSystem& system) {
  for (const SecretLogon& l : secretLogons) {
    const bool added = l.ticket ? system.addTicket(l.method, l.user, l.secret)
                                : system.addUser(l.user, l.secret, l.method);
    if (!added) return false;
  }
  return true;
}

TEST(LogonSecretsInMemory, EachSecretLiesOnlyInTheCopyTheReconnectNeeds) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  testing::TestServerSystem system({"a,master"});
  ASSERT_TRUE(system.started()) << system.output();
  ASSERT_TRUE(apart([&] { return addSecretLogons(system); }));
  const std::string hosts = system.hostList({"a"});
  for (const SecretLogon& l : secretLogons) {
    SCOPED_TRACE(l.method);
    ASSERT_TRUE(findSecretInHeap(l.secret).empty());
    char cookie[ConnectionLogonContext::SESSION_COOKIE_SIZE] = {};
    bool granted = false;
    {
      testing::SessionRuntime s;
      Session::Connection& c = s.connection();
      ConnectProperties properties(c.getAllocator());
      ASSERT_EQ(
          c.connect(hosts.c_str(), EncodedString::NTS, l.ticket ? "" : l.user, EncodedString::NTS,
                    l.secret, EncodedString::NTS, ORVEX_StringEncodingType::UTF8, properties),
          ORVEX_OK)
          << c.error().getErrorText();
      EXPECT_EQ(findSecretInHeap(l.secret).size(), 1u) << "copies of the secret after the logon";
      // A ticket logon is granted a cookie (a password logon may be).
      granted = c.credentials().hasSessionCookie();
      if (l.ticket) {
        EXPECT_TRUE(granted);
      }
      std::memcpy(cookie, c.credentials().sessionCookie, sizeof cookie);
      if (granted) {
        EXPECT_EQ(findSecretInHeap(std::string_view(cookie, sizeof cookie)).size(), 1u)
            << "copies of the session cookie after the logon";
      }
      s.release(c);
    }
    EXPECT_EQ(findSecretInHeap(l.secret).size(), 0u) << "copies of the secret after the release";
    if (granted) {
      EXPECT_EQ(findSecretInHeap(std::string_view(cookie, sizeof cookie)).size(), 0u)
          << "copies of the session cookie after the release";
    }
  }
}

// A connect with a user-store key: the password deciphered from the
// profile lies in the heap once after the logon, the connection's copy (the
// runtime's cache of the last resolved profile keeps it masked), also after
// a second connect that takes the profile from the cache; nowhere once the
// connections are released.
TEST(LogonSecretsInMemory, TheProfilePasswordLiesOnlyInTheConnectionsCopy) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  const char* const user = "heapkey";
  const char* const password = "Hq7-scan-me-profile-password-0b6fa3";
  testing::TestServerSystem system({"a,master"});
  ASSERT_TRUE(system.started()) << system.output();
  ASSERT_TRUE(apart([&] { return system.addUser(user, password); }));
  testing::UserStoreHome home("heaphost");
  const std::string hosts = system.hostList({"a"});
  ASSERT_TRUE(apart([&] {
    testing::UserStoreHome::writeProfile("heaphost", "HEAPKEY", hosts.c_str(), user, password,
                                         nullptr);
    return !::testing::Test::HasFailure();
  }));
  ASSERT_TRUE(findSecretInHeap(password).empty());
  {
    testing::SessionRuntime s;
    for (const char* connect : {"read from the store", "taken from the cache"}) {
      SCOPED_TRACE(connect);
      Session::Connection& c = s.connection();
      ConnectProperties properties(c.getAllocator());
      properties.setProperty("KEY", "HEAPKEY");
      ASSERT_EQ(c.connect("", 0, "", 0, "", 0, ORVEX_StringEncodingType::Ascii, properties),
                ORVEX_OK)
          << c.error().getErrorText();
      EXPECT_EQ(findSecretInHeap(password).size(), 1u) << "copies of the password after the logon";
      s.release(c);
      EXPECT_EQ(findSecretInHeap(password).size(), 0u)
          << "copies of the password after the release";
    }
  }
  EXPECT_EQ(findSecretInHeap(password).size(), 0u) << "copies of the password after the runtime";
}

}  // namespace
}  // namespace ORVEX
