#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "zqt/base/crash_handlers.h"
#include "zqt/base/critical_scope.h"
#include "zqt/base/exception.h"
#include "zqt/base/import.h"
#include "zqt/base/zqt_errors.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace zqtc {
namespace {

using zqtc::testing::abort_line;
using zqtc::testing::counting_allocator;
using zqtc::testing::recording_hooks;

TEST(FatalAbortDeathTest, WritesTheAbortLine) {
  EXPECT_DEATH(impl::fatal_abort("zqt/x", 123, "message"), abort_line("zqt/x", 123, "message"));
}

TEST(FatalAbortDeathTest, CodeIsAppendedInHex) {
  const std::string long_text(300, 'a');
  struct case_t {
    const char* text;
    std::int64_t code;
    std::string expected;
  };
  const case_t cases[] = {
      {nullptr, 26, "UNKNOWN ERROR: 0x1a"},
      {"Index", 0, "Index: 0x0"},
      {"negative", -2, "negative: 0xfffffffffffffffe"},
      {"code", 1000001, "code: 0xf4241"},
      {long_text.c_str(), 5, std::string(256, 'a') + ": 0x5"},
  };
  for (const case_t& c : cases) {
    EXPECT_DEATH(impl::fatal_abort_code("f", 7, c.text, c.code), abort_line("f", 7, c.expected));
  }
}

TEST(ReportUnhandledDeathTest, ReportsTheFirstEntry) {
  const exception e("/src/zqt/y.cpp", 31, 1000003, "Index $IDX$ out of range");
  EXPECT_DEATH(impl::report_unhandled(e),
               abort_line("/src/zqt/y.cpp", 31, "Index $IDX$ out of range: 0xf4243"));
  e.set_handled();
}

// Without a record there is no template: the exception's own code, file
// and line are reported with "UNKNOWN ERROR".
TEST(ReportUnhandledDeathTest, WithoutRecord) {
  counting_allocator failing;
  failing.fail_after(0);
  const exception e("zqt/z.cpp", 77, 1000002, "Allocation failed", &failing);
  ASSERT_FALSE(e.has_record());
  EXPECT_DEATH(impl::report_unhandled(e), abort_line("zqt/z.cpp", 77, "UNKNOWN ERROR: 0xf4242"));
}

TEST(ReportUnhandled, ContinuesWhenTheHookAsks) {
  struct continuing : recording_hooks {
    bool continue_after_unhandled() override { return true; }
  } hooks;
  const exception e("f", 1, 42, "t");
  impl::report_unhandled(e);
  EXPECT_EQ(hooks.unhandled, std::vector<std::int32_t>{42});
  e.set_handled();
}

TEST(CriticalScopeDeathTest, ExceptionStartedInsideEndsTheProcess) {
  EXPECT_DEATH(
      {
        try {
          critical_scope scope;
          throw std::runtime_error("inside");
        } catch (...) {
        }
      },
      abort_line("zqt/impl/exception", 48,
                 "Unknown unhandled exception in critical scope detected: 0xf4241"));
}

// check does not compare with the entry: while an exception unwinds it
// reports; with nothing unwinding and no exception in flight it reports
// nothing, even when forced.
TEST(CriticalScopeDeathTest, Check) {
  struct checker {
    ~checker() {
      const critical_scope scope;
      scope.check(false);
    }
  };
  EXPECT_DEATH(
      {
        try {
          checker c;
          throw std::runtime_error("outside");
        } catch (...) {
        }
      },
      abort_line("zqt/impl/exception", 48,
                 "Unknown unhandled exception in critical scope detected: 0xf4241"));
  const critical_scope scope;
  scope.check(true);
  scope.check(false);
}

// A scope entered while an exception unwinds and left by that same
// exception reports nothing; so does leaving a scope normally.
TEST(CriticalScope, QuietCases) {
  struct entered_while_unwinding {
    ~entered_while_unwinding() {
      const critical_scope scope;
      EXPECT_TRUE(uncaught_exception());
    }
  };
  try {
    entered_while_unwinding guard;
    throw std::runtime_error("outside");
  } catch (const std::runtime_error&) {
  }
  { const critical_scope scope; }
  EXPECT_FALSE(uncaught_exception());
}

TEST(SourceRoot, FoundInFrontOfTheLibrary) {
  const impl::source_root root = impl::find_source_root("/home/ci/calder/zqt/base/impl/import.cpp");
  EXPECT_EQ(std::string(root.first, root.first_length), "ci");
  EXPECT_EQ(std::string(root.second, root.second_length), "calder");
  for (const char* path : {"zqt/base/impl/import.cpp", "x/zqt/base/impl/import.cpp",
                           "/a/bzqt/base/impl/import.cpp", "C:\\t\\zqt\\base\\impl\\import.cpp"}) {
    const impl::source_root fallback = impl::find_source_root(path);
    EXPECT_EQ(std::string(fallback.first, fallback.first_length), "sys") << path;
    EXPECT_EQ(std::string(fallback.second, fallback.second_length), "src") << path;
  }
}

TEST(SourceRoot, StripTable) {
  const impl::source_root root{"ci", 2, "calder", 6};
  const impl::source_root fallback = impl::find_source_root("nowhere");
  struct case_t {
    const impl::source_root& root;
    const char* path;
    const char* expected;
  };
  const case_t cases[] = {
      {root, "/home/ci/calder/zqt/impl/memory.cpp", "zqt/impl/memory.cpp"},
      {root, "zqt/impl/memory", "zqt/impl/memory"},
      {root, "/home/circle/calder/x.cpp", "/home/circle/calder/x.cpp"},  // only inside a name
      {root, "/home/ci/other/x.cpp", "/home/ci/other/x.cpp"},
      {root, "/ci/x/ci/calder/y.cpp", "y.cpp"},  // the second occurrence
      {root, "c:\\ci\\calder\\y.cpp", "y.cpp"},
      {root, "/home/ci/calder", "/home/ci/calder"},
      {fallback, "/build/sys/src/zqt/string.cpp", "zqt/string.cpp"},
      {fallback, "/build/xsys/src/a.cpp", "a.cpp"},
      {fallback, "/build/sys/srcs/a.cpp", "/build/sys/srcs/a.cpp"},
  };
  for (const case_t& c : cases) {
    EXPECT_STREQ(impl::strip_source_root(c.path, c.root), c.expected) << c.path;
  }
  EXPECT_EQ(impl::strip_source_root(nullptr, root), nullptr);
  // This build's own files come out relative to the source tree.
  EXPECT_STREQ(impl::strip_source_root(__FILE__), "zqt/impl/crash_handlers_test.cpp");
}

TEST(ImportHooks, SupplyNothing) {
  char buffer[8];
  EXPECT_EQ(zqtc_extern::stream_prefix_hook(buffer, sizeof buffer), nullptr);
  EXPECT_EQ(zqtc_extern::allocator_hook(), nullptr);
}

}  // namespace
}  // namespace zqtc
