// The matcher's limits: a runaway pattern is an error, not a hang or a
// crash; the common shapes run within them whatever the text's length.
#include <gtest/gtest.h>

#include <string>

#include "kelp/regexp/regex.h"
#include "zqt/base/zqt_except.h"

namespace {

// The error number of the match, or -1 when it ends (matching or not).
int matchError(const std::string& thePattern, const std::string& theText) {
  zqtc::allocator& anAllocator = zqtc::allocator::get_default();
  const zqt::regex anExpression(thePattern.data(), thePattern.size(), anAllocator);
  zqt::smatch aMatch(anAllocator);
  try {
    zqt::regex_match(theText.data(), theText.data() + theText.size(), aMatch, anExpression,
                     anAllocator);
  } catch (const zqtc::regex_error& anError) {
    return anError.error_number();
  }
  return -1;
}

TEST(RegexLimitsTest, ExponentialBacktrackingStopsAtTheStepLimit) {
  EXPECT_EQ(matchError("(a|aa)*c", std::string(40, 'a')), zqt::regex_constants::error_complexity);
  EXPECT_EQ(matchError("(a*)*b", std::string(30, 'a')), zqt::regex_constants::error_complexity);
  // The same patterns end when the text lets them.
  EXPECT_EQ(matchError("(a|aa)*c", std::string(10, 'a') + "c"), -1);
}

// Each iteration of a loop that is not simple recurses: a long text runs
// out of the stack budget before the process stack.
TEST(RegexLimitsTest, DeepRecursionStopsAtTheStackLimit) {
  EXPECT_EQ(matchError("(?:a|b)*", std::string(200000, 'a')), zqt::regex_constants::error_stack);
}

// Simple loops (a class or literal under a star) run as loops: a text of a
// megabyte matches without coming near either limit.
TEST(RegexLimitsTest, SimpleLoopsNeedNoStack) {
  const std::string aLong(1 << 20, 'x');
  EXPECT_EQ(matchError("[^/]*", aLong), -1);
  EXPECT_EQ(matchError("x+y?", aLong), -1);
  zqtc::allocator& anAllocator = zqtc::allocator::get_default();
  const zqt::regex anExpression(".*\\.bak", 7, anAllocator);
  zqt::smatch aMatch(anAllocator);
  const std::string aPath = aLong + ".bak";
  EXPECT_TRUE(zqt::regex_match(aPath.data(), aPath.data() + aPath.size(), aMatch, anExpression,
                               anAllocator));
}

}  // namespace
