// Version texts: three dot-separated numbers, printed without leading
// zeros.
#include "kelp/workspace/version.h"

#include <gtest/gtest.h>

#include <string>

#include "kelp/base/testing/failure_message.h"

namespace {

TEST(VersionTest, ParsingAndPrinting) {
  struct Case {
    const char* itsText;
    const char* itsPrinted;  // null: "Bad version: "
  };
  const Case kCases[] = {
      {"0001.0001.0000", "1.1.0"},
      {"0001.0001.0003", "1.1.3"},
      {"1.2.3.", "1.2.3"},
      {"1..3", "1.0.3"},
      {"x.y.z", "0.0.0"},
      {" 2.-1.+4x", "2.-1.4"},
      {"1.2", nullptr},
      {"", nullptr},
      {"0001.0001.0003.0004", nullptr},
  };
  for (const Case& aCase : kCases) {
    SCOPED_TRACE(aCase.itsText);
    if (aCase.itsPrinted == nullptr) {
      EXPECT_EQ(failureOf([&] { Version(zqtc::string(aCase.itsText)); }),
                std::string("Bad version: ") + aCase.itsText +
                    ", expected version of the format: "
                    "[0-9][0-9][0-9][0-9].[0-9][0-9][0-9][0-9].[0-9][0-9][0-9][0-9]");
      continue;
    }
    zqtc::string aPrinted;
    Version(zqtc::string(aCase.itsText)).toString(aPrinted);
    EXPECT_EQ(aPrinted, aCase.itsPrinted);
  }
  EXPECT_EQ(getToolVersion(), "0001.0001.0003");
  EXPECT_EQ(getClientFormatVersion(), "0001.0001.0000");
  const Version aVersion(getClientFormatVersion());
  EXPECT_EQ(aVersion.getMajor(), 1);
  EXPECT_EQ(aVersion.getMinor(), 1);
  EXPECT_EQ(aVersion.getMicro(), 0);
}

}  // namespace
