// The check of connect property names and values before a connect: every
// name of the table (and its alias) in any case, session variables, and for
// each kind the values it reads as written and those it does not.
#include "interfaces/orvex/impl/properties/connect_property_check.h"

#include <gtest/gtest.h>

#include <string>

#include "interfaces/orvex/impl/properties/connect_property_table.h"

namespace ORVEX {
namespace {

using ConnectPropertyCheck::check;
using ConnectPropertyCheck::Verdict;

std::string lowerCased(std::string s) {
  for (char& c : s) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return s;
}

TEST(ConnectPropertyCheck, EveryNameOfTheTableIsKnownInAnyCase) {
  for (const ConnectPropertyRow& row : ConnectPropertyTable::ROWS) {
    SCOPED_TRACE(row.name);
    EXPECT_NE(check(row.name, ""), Verdict::UnknownName);
    EXPECT_NE(check(lowerCased(row.name).c_str(), ""), Verdict::UnknownName);
    if (row.alias != nullptr) {
      EXPECT_NE(check(row.alias, ""), Verdict::UnknownName);
    }
    EXPECT_NE(ConnectPropertyCheck::expectedValueOf(row.name), nullptr);
  }
  const char* const unknown[] = {"FOO", "", "CONNECTTIMEOUTS", "SESSIONVARIABLE:", nullptr};
  for (const char* name : unknown) {
    EXPECT_EQ(check(name, "1"), Verdict::UnknownName) << (name != nullptr ? name : "(null)");
    EXPECT_EQ(ConnectPropertyCheck::expectedValueOf(name), nullptr);
  }
  // Any session variable takes any text; its name keeps its case.
  EXPECT_EQ(check("SESSIONVARIABLE:MyVar", "anything"), Verdict::Accepted);
  EXPECT_EQ(check("sessionvariable:x", ""), Verdict::Accepted);
}

TEST(ConnectPropertyCheck, EachKindTakesTheValuesItReadsAsWritten) {
  const struct {
    const char* name;  // a property of the kind
    const char* value;
    bool accepted;
  } cases[] = {
      // Unsigned, base by prefix.
      {"CONNECTTIMEOUT", "700", true},
      {"CONNECTTIMEOUT", " 700 ", true},
      {"CONNECTTIMEOUT", "+5", true},
      {"CONNECTTIMEOUT", "0x1F", true},
      {"CONNECTTIMEOUT", "017", true},
      {"CONNECTTIMEOUT", "4294967295", true},
      {"CONNECTTIMEOUT", "4294967296", false},
      {"CONNECTTIMEOUT", "abc", false},
      {"CONNECTTIMEOUT", "", false},
      {"CONNECTTIMEOUT", "12ms", false},
      {"CONNECTTIMEOUT", "-1", false},
      {"CONNECTTIMEOUT", "08", false},  // an octal prefix and no octal digit
      // Unsigned, decimal only.
      {"FETCHSIZE", "0x10", false},
      {"FETCHSIZE", "32", true},
      // Signed.
      {"ANCHORCONNID", "-42", true},
      {"ANCHORCONNID", "9223372036854775807", true},
      {"ANCHORCONNID", "-9223372036854775808", true},
      {"ANCHORCONNID", "9223372036854775808", false},
      {"ANCHORCONNID", "1.5", false},
      // Boolean.
      {"COMPRESS", "1", true},
      {"COMPRESS", "true", true},
      {"COMPRESS", "Yes", true},
      {"COMPRESS", "off", true},
      {"COMPRESS", "FALSE", true},
      {"COMPRESS", "maybe", false},
      {"COMPRESS", "", false},
      {"COMPRESS", "2", false},
      // Scope.
      {"DISTRIBUTION", "statement", true},
      {"DISTRIBUTION", "CONNECTION", true},
      {"DISTRIBUTION", "off", true},
      {"DISTRIBUTION", "everything", false},
      // Port.
      {"PROXY_PORT", "1080", true},
      {"proxyPort", "65535", true},
      {"PROXY_PORT", "0", false},
      {"PROXY_PORT", "65536", false},
      {"PROXY_PORT", "http", false},
      // Text.
      {"CURRENTSCHEMA", "any text at all", true},
      {"CURRENTSCHEMA", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check(c.name, c.value), c.accepted ? Verdict::Accepted : Verdict::UnreadableValue)
        << c.name << "=" << c.value;
  }
}

}  // namespace
}  // namespace ORVEX
