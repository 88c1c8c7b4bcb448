// The effective user's name against the C library's own answer.
#include "platform/user_accounts.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <string>

namespace platform {
namespace {

TEST(UserAccountsTest, EffectiveUserNameAsTheSystemGivesItCutToTheBuffer) {
  const passwd* entry = getpwuid(geteuid());
  ASSERT_NE(entry, nullptr);
  const std::string expected = entry->pw_name;
  char name[256];
  EXPECT_EQ(effective_user_name(name, sizeof name), expected.size());
  EXPECT_EQ(std::string(name), expected);
  // Too small a buffer: the name cut to it, NUL-terminated.
  char tiny[2] = {'x', 'x'};
  EXPECT_EQ(effective_user_name(tiny, sizeof tiny), expected.empty() ? 0u : 1u);
  EXPECT_EQ(std::string(tiny), expected.substr(0, 1));
}

}  // namespace
}  // namespace platform
