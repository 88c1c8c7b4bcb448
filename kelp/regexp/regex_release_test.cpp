// The release of compiled programs: every node record and what it owns
// goes back to the allocator exactly once, whatever the pattern's shape,
// also when a compile fails half-way; programs are shared by count.
#include <gtest/gtest.h>

#include <string>

#include "kelp/base/rcp.h"
#include "kelp/regexp/regex.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/zqt_except.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace {

using zqtc::testing::counting_allocator;

// Patterns of every node kind: alternations (also nested in lookaheads in
// alternatives in lookaheads), classes with collating elements, loops.
const char* const kShapes[] = {
    "ab|cd|ef",
    "(?=a(?!b|c(?=d|e))|f)x",
    "[a-c[.xy.][:digit:]]+?(\\d|\\w)*",
    "(a)(?:b(c)|d)\\2{2,5}$|^\\bz\\B",
    "[^\\,^\\/,^\\:,^\\?,^\\<,^\\>,^\\|]*\\.x",
    "",
};

TEST(RegexReleaseTest, EveryBlockGoesBackOnce) {
  for (const char* aPattern : kShapes) {
    SCOPED_TRACE(aPattern);
    counting_allocator anAllocator;
    {
      const zqt::regex anExpression(aPattern, std::char_traits<char>::length(aPattern),
                                    anAllocator);
      EXPECT_GT(anAllocator.live_blocks(), 0);
      EXPECT_EQ(anExpression.program()->reference_count, 1);
    }
    EXPECT_EQ(anAllocator.live_blocks(), 0);
  }
}

// Whichever allocation fails, the half-built list is freed and the
// expression keeps the program it had.
TEST(RegexReleaseTest, ACompileThatRunsOutOfMemoryKeepsNothing) {
  for (const char* aPattern : kShapes) {
    SCOPED_TRACE(aPattern);
    const std::size_t aLength = std::char_traits<char>::length(aPattern);
    for (std::size_t aSucceeding = 0;; ++aSucceeding) {
      counting_allocator anAllocator;
      zqt::regex anExpression("x", 1, anAllocator);
      const std::ptrdiff_t aBefore = anAllocator.live_blocks();
      const zqt::regex_nodes::begin_node* const aProgram = anExpression.program();
      anAllocator.fail_after(aSucceeding);
      bool aFailed = false;
      try {
        anExpression.assign(aPattern, aLength);
      } catch (const zqtc::bad_alloc&) {
        aFailed = true;
      }
      anAllocator.stop_failing();
      if (!aFailed) break;
      EXPECT_EQ(anAllocator.live_blocks(), aBefore) << "failing after " << aSucceeding;
      EXPECT_EQ(anExpression.program(), aProgram);
    }
  }
}

TEST(RegexReleaseTest, ACompileErrorKeepsNothing) {
  counting_allocator anAllocator;
  for (const char* aPattern : {"(a|(?=b|c[x", "ab(cd|ef)**", "[[.xy.]z-a]", "(?=(a|b)\\9)"}) {
    SCOPED_TRACE(aPattern);
    EXPECT_THROW(zqt::regex(aPattern, std::char_traits<char>::length(aPattern), anAllocator),
                 zqtc::regex_error);
    EXPECT_EQ(anAllocator.live_blocks(), 0);
  }
}

// Copies share the program: only the last one frees it. An expression
// given its own program again keeps it.
TEST(RegexReleaseTest, SharedProgramsAreFreedByTheLastHolder) {
  counting_allocator anAllocator;
  {
    RCP<zqt::regex> aFirst(new zqt::regex("ab|cd", 5, anAllocator));
    const std::ptrdiff_t aCompiled = anAllocator.live_blocks();
    {
      RCP<zqt::regex> aSecond(new zqt::regex(*aFirst));
      EXPECT_EQ(aFirst->program(), aSecond->program());
      EXPECT_EQ(aFirst->program()->reference_count, 2);
      RCP<zqt::regex> aHolder(aFirst);
      EXPECT_EQ(aFirst.useCount(), 2);
    }
    EXPECT_EQ(anAllocator.live_blocks(), aCompiled);
    EXPECT_EQ(aFirst->program()->reference_count, 1);
    *aFirst = *aFirst;
    EXPECT_EQ(anAllocator.live_blocks(), aCompiled);
    EXPECT_EQ(aFirst->program()->reference_count, 1);
  }
  EXPECT_EQ(anAllocator.live_blocks(), 0);
  // A holder without an object frees only its counter.
  RCP<zqt::regex> anEmpty;
  EXPECT_TRUE(anEmpty.isNull());
}

TEST(RegexReleaseTest, ARunThatStartsAtItsStopReleasesNothing) {
  counting_allocator anAllocator;
  zqt::regex anExpression("abc", 3, anAllocator);
  const std::ptrdiff_t aCompiled = anAllocator.live_blocks();
  auto* aHead = const_cast<zqt::regex_nodes::begin_node*>(anExpression.program());
  zqtc::impl::regex_free_nodes(aHead, aHead, anAllocator);
  EXPECT_EQ(anAllocator.live_blocks(), aCompiled);
  zqt::regex_nodes::node* anEmptySlot = nullptr;
  zqtc::impl::regex_free_chain(&anEmptySlot, anAllocator);
  EXPECT_EQ(anAllocator.live_blocks(), aCompiled);
}

}  // namespace
