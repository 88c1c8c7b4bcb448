// The option table: its size, the lookup of spellings in any ASCII case,
// the refused names and the password spellings.
#include "kelp/command_line/option_spellings.h"

#include <gtest/gtest.h>

#include <string>

#include "basisclient/testing/turkish_locale.h"
#include "kelp/base/testing/failure_message.h"

namespace {

TEST(OptionSpellingsTest, TableAndLookup) {
  EXPECT_EQ(parameterSpellingCount(), 188u);
  struct Case {
    const char* itsSpelling;
    const char* itsName;
  };
  const Case kCases[] = {
      {"hostName", "hostName"}, {"HOSTNAME", "hostName"}, {"host", "hostName"},
      {"DU", "deliveryUnit"},   {"du", "deliveryUnit"},   {"version_sp", "versionSP"},
      {"s", "search"},          {"action", "action"},     {"passwd", "passWord"}};
  for (const Case& aCase : kCases) {
    EXPECT_EQ(
        lookupParameterName(RCP<zqtc::string>(new zqtc::string(aCase.itsSpelling))).getValue(),
        aCase.itsName);
  }
  for (const char* aName : {"hostNam", "verb", "b", "a,b", ""}) {
    EXPECT_EQ(failureOf([&] { lookupParameterName(RCP<zqtc::string>(new zqtc::string(aName))); }),
              std::string("The parameter: ") + aName + " is not supported");
  }
  EXPECT_TRUE(isPasswordSpelling(zqtc::string("SOURCEPASSWD")));
  EXPECT_FALSE(isPasswordSpelling(zqtc::string("user")));
}

using TurkishLocale = Basis::testing::TurkishLocaleTest;

// The C library folds 'i' to 0xDD and 'I' to 0xFD here: a spelling still
// matches in any ASCII case.
TEST_F(TurkishLocale, OptionSpellingsMatchInAnyASCIICase) {
  RCP<zqtc::string> aCanonical;
  ASSERT_TRUE(findParameterName(zqtc::string("FILENAME"), aCanonical));
  EXPECT_EQ(aCanonical.getValue(), "fileName");
}

}  // namespace
