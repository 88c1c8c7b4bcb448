// The process's identity against the C library's own answers.
#include "platform/process_identity.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace platform {
namespace {

TEST(ProcessIdentityTest, UserAndHostNamesAsTheSystemGivesThem) {
  const passwd* entry = getpwuid(geteuid());
  ASSERT_NE(entry, nullptr);
  const std::string expected = entry->pw_name;
  char name[256];
  EXPECT_EQ(user_name(name, sizeof name), expected.size() + 1);
  EXPECT_EQ(std::string(name), expected);
  // Too small a buffer: the size needed, and an empty text.
  char small[1] = {'x'};
  EXPECT_EQ(user_name(small, sizeof small), expected.size() + 1);
  EXPECT_EQ(small[0], '\0');

  char host[512];
  ASSERT_EQ(gethostname(host, sizeof host), 0);
  char ours[512];
  EXPECT_EQ(host_name(ours, sizeof ours), std::strlen(host));
  EXPECT_STREQ(ours, host);
  char tiny[2] = {'x', 'x'};
  if (std::strlen(host) >= sizeof tiny) {
    EXPECT_EQ(host_name(tiny, sizeof tiny), 0u);
    EXPECT_EQ(tiny[0], '\0');
  }
}

}  // namespace
}  // namespace platform
