// The abort line of the default crash handlers goes out through zqtc::cerr,
// whatever state that stream is in.
#include <gtest/gtest.h>

#include "zqt/base/crash_handlers.h"
#include "zqt/base/iostream.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace zqtc {
namespace {

using testing::abort_line;

TEST(AbortLineDeathTest, GoesThroughTheErrorStream) {
  EXPECT_DEATH(
      {
        cerr() << "before ";
        impl::fatal_abort("zqt/impl/x", 17, "fatal text");
      },
      "^before " + abort_line("zqt/impl/x", 17, "fatal text") + "$");
}

TEST(AbortLineDeathTest, AFailedOrRaisingErrorStreamStillCarriesIt) {
  EXPECT_DEATH(
      {
        cerr().setstate(ios_base::failbit | ios_base::badbit);
        impl::fatal_abort("f", 1, "after failure");
      },
      "^" + abort_line("f", 1, "after failure") + "$");
  EXPECT_DEATH(
      {
        cerr().clear();
        cerr().exceptions(ios_base::badbit | ios_base::failbit);
        impl::fatal_abort_code("f", 2, nullptr, 26);
      },
      "^" + abort_line("f", 2, "UNKNOWN ERROR: 0x1a") + "$");
}

TEST(AbortLineDeathTest, ALongLineIsOneLine) {
  const std::string text(5000, 't');
  EXPECT_DEATH(impl::fatal_abort("f", 3, text.c_str()), "^" + abort_line("f", 3, text) + "$");
}

}  // namespace
}  // namespace zqtc
