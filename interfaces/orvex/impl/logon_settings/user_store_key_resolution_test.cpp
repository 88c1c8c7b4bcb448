// The resolution of a user-store key against real store files in a
// temporary home directory: profiles written with the records and flags the
// user store tool writes, the refused key, missing and incomplete profiles
// with their errors, and the cache that a changed data file (a newer
// modification time) replaces.
#include "interfaces/orvex/impl/logon_settings/user_store_key_resolution.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <ctime>

#include <string>
#include <vector>

#include "interfaces/orvex/impl/error/connection_item.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/logon_settings/testing/encoded_text.h"
#include "interfaces/orvex/impl/logon_settings/testing/user_store_profiles.h"
#include "interfaces/orvex/impl/properties/connect_properties.h"
#include "interfaces/securestore/files/stash_box.h"
#include "interfaces/securestore/profiles/secure_store.h"
#include "platform/testing/failing_system_random.h"
#include "testing_support/temporary_directory.h"

namespace ORVEX {
namespace {

zqtc::allocator& heap() { return zqtc::allocator::get_default(); }

class NoRuntimeItem : public ConnectionItem {
 public:
  ErrorTraceRuntime* getErrorTraceRuntime() const noexcept override { return nullptr; }
};

using testing::encodedText;

class UserStoreKey : public ::testing::Test {
 protected:
  void SetUp() override { directory_ = testing::UserStoreHome::storeDirectory(kHost); }

  void writeProfile(const char* key, const char* environment, const char* user,
                    const char* password, const char* database) {
    testing::UserStoreHome::writeProfile(kHost, key, environment, user, password, database);
  }

  // Sets the data file's modification time `seconds` from now, as the tool's
  // wait after an update moves it.
  // Sets the data file's modification time to `seconds` after the test's
  // start (one fixed moment: an update between two calls may take longer
  // than a second).
  void setDataFileTime(long seconds) {
    const struct timeval times[2] = {{start_ + seconds, 0}, {start_ + seconds, 0}};
    ASSERT_EQ(utimes((directory_ + "/KVLT_WYD.DAT").c_str(), times), 0);
  }
  const time_t start_ = time(nullptr);

  struct Resolution {
    std::int32_t result;
    std::string serverList, userName, password, databaseName, currentUser;
    std::int32_t errorCode;
    std::string errorText;
    std::vector<std::string> furtherErrors;  // "code text" of the entries after the first
  };

  Resolution resolve(const char* key) {
    ConnectProperties properties(heap());
    Error error(heap());
    UserStoreKeyContext context{properties, kHost, 0, true, cache_, error, item_};
    ConnectionLogonValues values(heap());
    Resolution r;
    r.result = UserStoreKeyResolution::resolve(key, context, values);
    r.serverList = encodedText(values.serverList);
    r.userName = encodedText(values.userName);
    r.password = encodedText(values.password);
    r.databaseName = encodedText(values.databaseName);
    const char* current = properties.getProperty("CURRENTUSER", nullptr);
    r.currentUser = current != nullptr ? current : "<none>";
    r.errorCode = error.hasError() ? error.getErrorCode() : 0;
    r.errorText = error.hasError() ? error.getErrorText() : "";
    for (std::uint64_t i = 1; i < error.getErrorCount(); ++i) {
      r.furtherErrors.push_back(std::to_string(error.getErrorCode(static_cast<std::int64_t>(i))) +
                                " " + error.getErrorText(static_cast<std::int64_t>(i)));
    }
    return r;
  }

  static constexpr const char* kHost = "resolverhost";
  testing::UserStoreHome home_;
  std::string directory_;
  UserStoreProfileCache cache_{heap()};
  NoRuntimeItem item_;
};

TEST_F(UserStoreKey, AProfileIsFoundAndTheUserBecomesTheCurrentUser) {
  writeProfile("K1", "host1:30015", "user1", "secret1", "DB1");
  writeProfile("K2", "host2:30015", "user2", "secret2", nullptr);
  const Resolution one = resolve("K1");
  EXPECT_EQ(one.result, UserStoreKeyResolution::RESOLVED);
  EXPECT_EQ(one.serverList, "host1:30015");
  EXPECT_EQ(one.userName, "user1");
  EXPECT_EQ(one.password, "secret1");
  EXPECT_EQ(one.databaseName, "DB1");
  EXPECT_EQ(one.currentUser, "user1");
  EXPECT_EQ(one.errorCode, 0);
  const Resolution two = resolve("K2");
  EXPECT_EQ(two.result, UserStoreKeyResolution::RESOLVED);
  EXPECT_EQ(two.serverList, "host2:30015");
  EXPECT_EQ(two.databaseName, "<null>") << "no database record";
}

TEST_F(UserStoreKey, KeysThatDoNotResolve) {
  writeProfile("K1", "host1:30015", "user1", "secret1", nullptr);
  writeProfile("NOPASSWORD", "host3:1", "user3", nullptr, nullptr);
  const std::string directoryError = "Invalid value for KEY, directory search path: " + directory_;
  struct Case {
    const char* key;
    std::int32_t result;
    const char* text;
  } cases[] = {
      {"SQLOPT", UserStoreKeyResolution::REFUSED, "Invalid value for KEY"},
      {"MISSING", UserStoreKeyResolution::NOT_RESOLVED, directoryError.c_str()},
      {"NOPASSWORD", UserStoreKeyResolution::NOT_RESOLVED, directoryError.c_str()},
  };
  for (const Case& c : cases) {
    const Resolution r = resolve(c.key);
    EXPECT_EQ(r.result, c.result) << c.key;
    EXPECT_EQ(r.errorCode, -10104) << c.key;
    EXPECT_EQ(r.errorText, c.text) << c.key;
  }
  EXPECT_FALSE(cache_.valid()) << "only a resolved profile is cached";
}

TEST_F(UserStoreKey, ARefusedStoreSaysWhyAfterTheKeyError) {
  writeProfile("K1", "host1:30015", "user1", "secret1", nullptr);
  const std::string directoryError = "Invalid value for KEY, directory search path: " + directory_;
  const std::string parent = directory_.substr(0, directory_.rfind('/'));
  // (what is refused, its mode, the first error, the entry that follows it)
  struct Case {
    std::string path;
    mode_t refused;
    mode_t restored;
    std::string first;
    std::string reason;
  } cases[] = {
      {parent, 0777, 0700, "Invalid value for KEY",
       "91014 Store directory " + parent + " is refused: group or others may write it"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(::chmod(c.path.c_str(), c.refused), 0);
    const Resolution r = resolve("K1");
    ASSERT_EQ(::chmod(c.path.c_str(), c.restored), 0);
    EXPECT_EQ(r.result, UserStoreKeyResolution::NOT_RESOLVED) << c.path;
    EXPECT_EQ(r.errorText, c.first) << c.path;
    EXPECT_EQ(r.furtherErrors, std::vector<std::string>{c.reason}) << c.path;
  }
  // A key that is simply not there has no further entry.
  EXPECT_EQ(resolve("MISSING").furtherErrors, std::vector<std::string>{});
  EXPECT_EQ(resolve("K1").result, UserStoreKeyResolution::RESOLVED);
}

TEST_F(UserStoreKey, AChangedStoreIsReadAgain) {
  writeProfile("K1", "old:1", "olduser", "oldsecret", nullptr);
  setDataFileTime(-10);
  EXPECT_EQ(resolve("K1").serverList, "old:1");
  EXPECT_TRUE(cache_.valid());
  // A data file not newer than the cached time: the cached profile, its
  // password too.
  writeProfile("K1", "new:2", "newuser", "newsecret", "ARCHIVE");
  setDataFileTime(-10);
  const Resolution cached = resolve("K1");
  EXPECT_EQ(cached.serverList, "old:1");
  EXPECT_EQ(cached.password, "oldsecret");
  // Moved forward, as every update of the tool moves it: read again.
  setDataFileTime(0);
  const Resolution changed = resolve("K1");
  EXPECT_EQ(changed.serverList, "new:2");
  EXPECT_EQ(changed.userName, "newuser");
  EXPECT_EQ(changed.password, "newsecret");
  EXPECT_EQ(changed.databaseName, "ARCHIVE");
  // Another key is read from the store, whatever the time.
  writeProfile("K2", "other:3", "user2", "secret2", nullptr);
  setDataFileTime(-10);
  EXPECT_EQ(resolve("K2").serverList, "other:3");
}

// The cache keeps the password masked and gives it back as the store
// holds it, byte for byte: beyond ASCII, long, empty (still not null).
// Without random bytes for the mask nothing is cached, and the profile
// still resolves.
TEST_F(UserStoreKey, TheCacheGivesThePasswordBackAsTheStoreHoldsIt) {
  const std::string longPassword(120, 'p');
  const char* const passwords[] = {"secret1", "p\xc3\xa4ssw\xc3\xb6rd-\xe2\x82\xac-\xf0\x9f\x98\x80",
                                   longPassword.c_str(), ""};
  int number = 0;
  for (const char* password : passwords) {
    const std::string key = "P" + std::to_string(++number);
    writeProfile(key.c_str(), "host:1", "user", password, nullptr);
    setDataFileTime(-10);
    const Resolution read = resolve(key.c_str());
    ASSERT_TRUE(cache_.valid()) << key;
    const Resolution hit = resolve(key.c_str());
    EXPECT_EQ(read.password, password) << key;
    EXPECT_EQ(hit.password, password) << key;
    EXPECT_EQ(hit.serverList, "host:1") << key;
  }
  writeProfile("NORANDOM", "host:2", "user", "secret2", nullptr);
  {
    const platform::ScopedFailingSystemRandom failing;
    const Resolution r = resolve("NORANDOM");
    EXPECT_EQ(r.result, UserStoreKeyResolution::RESOLVED);
    EXPECT_EQ(r.password, "secret2");
    EXPECT_FALSE(cache_.valid()) << "a password that cannot be masked is not cached";
  }
  EXPECT_EQ(resolve("NORANDOM").password, "secret2");
  EXPECT_TRUE(cache_.valid());
}

}  // namespace
}  // namespace ORVEX
