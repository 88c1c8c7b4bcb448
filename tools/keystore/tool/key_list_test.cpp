// The key lists of Export and Remove split as a table of cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/keystore/tool/key_list.h"

namespace {

TEST(KeyList, ItemsQuotesAndBlanks) {
  struct Case {
    const char* text;
    bool ok;
    std::vector<std::string> items;
  };
  const std::vector<Case> cases = {
      {"a,b", true, {"a", "b"}},
      {" a ,\tb\r\n", true, {"a", "b"}},
      {"'a,b'", true, {"a,b"}},
      {"\" a, b \" , c", true, {" a, b ", "c"}},
      {"'a' , \"b;c\"", true, {"a", "b;c"}},
      {"\"it's\"", true, {"it's"}},
      // A closing quote not followed by ',' or the end quotes nothing.
      {"'a'x,b", true, {"'a'x", "b"}},
      {"'a' x", true, {"'a' x"}},
      {"a,,b", true, {"a", "", "b"}},
      {"", true, {""}},
      {"a,", true, {"a", ""}},
      {"'a", false, {}},
      {"a,'b\"", false, {"a"}},
  };
  for (const Case& c : cases) {
    zqtc::vector<zqtc::string> items;
    EXPECT_EQ(splitKeyList(c.text, items), c.ok) << c.text;
    std::vector<std::string> got;
    for (const zqtc::string& item : items) got.emplace_back(item.c_str(), item.size());
    EXPECT_EQ(got, c.items) << c.text;
  }
}

}  // namespace
