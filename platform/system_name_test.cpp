// The host name against the C library's own answer.
#include "platform/system_name.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace platform {
namespace {

TEST(SystemNameTest, HostNameAsTheSystemGivesItCutToTheBuffer) {
  char host[512];
  ASSERT_EQ(gethostname(host, sizeof host), 0);
  char ours[512];
  EXPECT_EQ(host_name(ours, sizeof ours), std::strlen(host));
  EXPECT_STREQ(ours, host);
  // Too small a buffer: the name cut to it, NUL-terminated.
  char tiny[2] = {'x', 'x'};
  EXPECT_EQ(host_name(tiny, sizeof tiny), std::strlen(host) > 0 ? 1u : 0u);
  EXPECT_EQ(std::string(tiny), std::string(host).substr(0, 1));
}

}  // namespace
}  // namespace platform
