// The option table: its size, the lookup of spellings in any ASCII case,
// the refused names and the password spellings.
#include "kelp/command_line/option_spellings.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "basisclient/ascii_case.h"
#include "basisclient/testing/turkish_locale.h"
#include "kelp/base/names.h"
#include "kelp/base/testing/failure_message.h"
#include "kelp/base/utils.h"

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

// Every canonical name is a spelling of itself as written, in capitals and
// in small letters; the name found is the very constant of names.h.
TEST(OptionSpellingsTest, EveryCanonicalNameInAnyCase) {
#define KELP_NAME_CASE(name) &parameters::name,
  const RCP<zqtc::string>& (*const kNames[])() = {KELP_PARAMETER_NAMES(KELP_NAME_CASE)};
#undef KELP_NAME_CASE
  EXPECT_EQ(std::size(kNames), 130u);
  for (const auto aName : kNames) {
    const zqtc::string& aText = aName().getValue();
    zqtc::string aSmall;
    for (const char aChar : aText) aSmall.push_back(Basis::toLowerASCII(aChar));
    for (const zqtc::string& aSpelling : {aText, utils::toUpper(aText), aSmall}) {
      RCP<zqtc::string> aCanonical;
      ASSERT_TRUE(findParameterName(aSpelling, aCanonical)) << aSpelling.c_str();
      EXPECT_EQ(&aCanonical.getValue(), &aText) << aSpelling.c_str();
    }
  }
  RCP<zqtc::string> aCanonical;
  EXPECT_FALSE(findParameterName(zqtc::string("hostNam"), aCanonical));
  EXPECT_FALSE(findParameterName(zqtc::string("hostNamee"), aCanonical));
  EXPECT_TRUE(aCanonical.isNull());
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
