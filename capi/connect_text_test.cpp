// The connect text read pair by pair, against the pairs a reader of the
// syntax expects; the key classification, the encoding and true words.
#include "capi/connect_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace capi {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs readAll(std::string_view text) {
  Pairs pairs;
  std::size_t position = 0;
  std::string_view key;
  std::string_view value;
  while (nextConnectOption(text, position, key, value)) {
    pairs.emplace_back(std::string(key), std::string(value));
    if (pairs.size() > 20) break;  // a reader that does not advance
  }
  return pairs;
}

struct TextCase {
  const char* text;
  Pairs pairs;
};

TEST(ClientlibConnectText, ReadsThePairsOfEachText) {
  const TextCase cases[] = {
      {"", {}},
      {"A=1", {{"A", "1"}}},
      {"A=1;B=2", {{"A", "1"}, {"B", "2"}}},
      {"A=1;B=2;", {{"A", "1"}, {"B", "2"}}},
      {"  user  =  me  ;  Server = h:1 ", {{"user", "me"}, {"Server", "h:1"}}},
      // Quotes keep ";" and are dropped; blanks after the closing quote.
      {"PASSWORD=\"a;b\";X=1", {{"PASSWORD", "a;b"}, {"X", "1"}}},
      {"PASSWORD='a;\"b' ;X=1", {{"PASSWORD", "a;\"b"}, {"X", "1"}}},
      {"P=\"\";X=1", {{"P", ""}, {"X", "1"}}},
      // Braces keep ";" and the blanks inside, and are dropped.
      {"P={a; b };X=1", {{"P", "a; b "}, {"X", "1"}}},
      {"P={a;b}", {{"P", "a;b"}}},
      {"P=x{a;b}  ;X=1", {{"P", "x{a;b}"}, {"X", "1"}}},
      // A brace after the first ";" is plain text of a later pair.
      {"P=a;Q={b}", {{"P", "a"}, {"Q", "b"}}},
      {"P={a}", {{"P", "a"}}},
      {"P=a=b;Q=c", {{"P", "a=b"}, {"Q", "c"}}},
      // Where the text cannot be read as a pair, it ends.
      {"A=1;trailing words", {{"A", "1"}}},
      {"A=1;B=", {{"A", "1"}}},
      {"A=1;B=   ", {{"A", "1"}}},
      {"A=\"open;B=2", {}},
      {"A=\"x\" y;B=2", {}},
      {"A={open;B=2", {}},
      {"A={x} y;B=2", {}},
      {"A=1;B='x'z;C=3", {{"A", "1"}}},
      {"=v;B=2", {{"", "v"}, {"B", "2"}}},
  };
  for (const TextCase& c : cases) EXPECT_EQ(readAll(c.text), c.pairs) << c.text;
}

TEST(ClientlibConnectText, APairEndsWhereTheNextBegins) {
  const std::string_view text = "A = 1 ;B=2";
  std::size_t position = 0;
  std::string_view key;
  std::string_view value;
  ASSERT_TRUE(nextConnectOption(text, position, key, value));
  EXPECT_EQ(position, 7u);
  ASSERT_TRUE(nextConnectOption(text, position, key, value));
  EXPECT_EQ(position, text.size());
  EXPECT_FALSE(nextConnectOption(text, position, key, value));
}

TEST(ClientlibConnectText, ClassifiesKeysWithoutRegardToCase) {
  const std::pair<const char*, OptionKey> cases[] = {
      {"USER", OptionKey::User},         {"user", OptionKey::User},
      {"Password", OptionKey::Password}, {"sErVeR", OptionKey::Server},
      {"encoding", OptionKey::Encoding}, {"TruncationError", OptionKey::Truncation},
      {"USERS", OptionKey::Property},    {"USE", OptionKey::Property},
      {"", OptionKey::Property},         {"CURRENTSCHEMA", OptionKey::Property},
  };
  for (const auto& [key, kind] : cases) EXPECT_EQ(classifyOptionKey(key), kind) << key;
}

TEST(ClientlibConnectText, KnowsTheEncodingAndTrueWords) {
  EXPECT_EQ(encodingOptionOfWord("ascii"), 1);
  EXPECT_EQ(encodingOptionOfWord("UTF8"), 2);
  EXPECT_EQ(encodingOptionOfWord("Ucs2"), 3);
  for (const char* word : {"", "UTF-8", "UCS-2", "LATIN1", "UTF"}) {
    EXPECT_EQ(encodingOptionOfWord(word), 0) << word;
  }
  for (const char* word : {"1", "true", "TRUE", "yes", "Yes"}) EXPECT_TRUE(isTrueWord(word)) << word;
  for (const char* word : {"", "0", "2", "false", "no", "on", "TRUEX"}) {
    EXPECT_FALSE(isTrueWord(word)) << word;
  }
}

}  // namespace
}  // namespace capi
