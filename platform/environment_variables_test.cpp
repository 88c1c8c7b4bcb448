// Setting and removing variables, seen in the whole environment.
#include "platform/environment_variables.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace platform {
namespace {

int countEntries(const std::string& entry) {
  int found = 0;
  for (char** e = process_environment(); *e != nullptr; ++e) found += entry == *e;
  return found;
}

TEST(EnvironmentVariables, SetReplacesAndRemoveTakesAway) {
  const char* name = "CALDER_PLATFORM_ENVIRONMENT_TEST";
  ASSERT_EQ(set_environment_variable(name, "first value"), 0);
  EXPECT_EQ(countEntries("CALDER_PLATFORM_ENVIRONMENT_TEST=first value"), 1);
  ASSERT_EQ(set_environment_variable(name, "gr\xC3\xBC\xC3\x9F=x"), 0);
  EXPECT_EQ(countEntries("CALDER_PLATFORM_ENVIRONMENT_TEST=first value"), 0);
  EXPECT_EQ(countEntries("CALDER_PLATFORM_ENVIRONMENT_TEST=gr\xC3\xBC\xC3\x9F=x"), 1);
  remove_environment_variable(name);
  EXPECT_EQ(countEntries("CALDER_PLATFORM_ENVIRONMENT_TEST=gr\xC3\xBC\xC3\x9F=x"), 0);
}

TEST(EnvironmentVariables, RefusesNamesThatCannotBeSet) {
  EXPECT_EQ(set_environment_variable("", "x"), EINVAL);
  EXPECT_EQ(set_environment_variable("A=B", "x"), EINVAL);
}

}  // namespace
}  // namespace platform
