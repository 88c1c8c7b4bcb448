// The text routines of the tool utilities, the Latin-1 and UTF-8
// conversions, the escaping of paths for patterns, the help page, the
// yes/no question and the owned buffer.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "kelp/base/parameter_store.h"
#include "kelp/base/testing/failure_message.h"
#include "kelp/base/utils.h"
#include "zqt/base/iostream.h"

namespace {

std::string text(const zqtc::string& theText) {
  return std::string(theText.data(), theText.size());
}

TEST(UtilsTextTest, LeadingNumberReadsAsTheCLibraryAndCutsTo32Bits) {
  const struct {
    const char* text;
    std::int32_t number;
  } cases[] = {
      {"0", 0},
      {"42", 42},
      {"-42", -42},
      {"+7", 7},
      {"  12x", 12},
      {"\t-3 4", -3},
      {"0012", 12},
      {"1.5", 1},
      {"x1", 0},
      {"", 0},
      {"-", 0},
      {"2147483647", 2147483647},
      {"2147483648", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"-2147483649", -2147483647 - 1},
      {"99999999999999999999", 2147483647},
      {"-99999999999999999999", -2147483647 - 1},
  };
  for (const auto& aCase : cases) {
    EXPECT_EQ(utils::leadingNumber(zqtc::string(aCase.text)), aCase.number) << aCase.text;
  }
}

TEST(UtilsTextTest, SmallRoutines) {
  EXPECT_TRUE(utils::isPositiveInteger(zqtc::string("000")));
  EXPECT_TRUE(utils::isPositiveInteger(zqtc::string("12")));
  for (const char* aText : {"", "-1", "1a", " 1", "+1"}) {
    EXPECT_FALSE(utils::isPositiveInteger(zqtc::string(aText))) << aText;
  }
  EXPECT_TRUE(utils::endsWith(zqtc::string("a/"), '/'));
  EXPECT_FALSE(utils::endsWith(zqtc::string(), '/'));
  EXPECT_EQ(utils::quote(zqtc::string("a\"b")), "\"a\"b\"");
  EXPECT_EQ(utils::toString(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(utils::toString(0), "0");
  zqtc::vector<zqtc::string> aParts;
  aParts.push_back(zqtc::string("one"));
  zqtc::string aJoined;
  utils::join(aParts, ',', aJoined);
  EXPECT_EQ(aJoined, "one");
}

TEST(UtilsTextTest, SplitAtTheFirstSeparatorOutsideQuotes) {
  struct Case {
    const char* itsText;
    char itsSeparator;
    const char* itsHead;
    const char* itsTail;  // null: fails with the unclosed-quote message
  };
  const Case kCases[] = {
      {"\"a b\" c", ' ', "\"a b\"", "c"},
      {"abc", '.', "abc", ""},
      {"\"a.b", '.', "", nullptr},
      {"a.\"b", '.', "a", "\"b"},
      {"a.\"b.c\".d", '.', "a", "\"b.c\".d"},
      {"\"b.c\".d", '.', "\"b.c\"", "d"},
      {"", '.', "", ""},
  };
  for (const Case& aCase : kCases) {
    SCOPED_TRACE(aCase.itsText);
    if (aCase.itsTail == nullptr) {
      EXPECT_EQ(
          failureOf([&] { utils::splitFirst(zqtc::string(aCase.itsText), aCase.itsSeparator); }),
          std::string("Unclosed quote: ") + aCase.itsText);
      continue;
    }
    const auto aSplit = utils::splitFirst(zqtc::string(aCase.itsText), aCase.itsSeparator);
    EXPECT_EQ(aSplit.first, aCase.itsHead);
    EXPECT_EQ(aSplit.second, aCase.itsTail);
  }
}

TEST(UtilsTextTest, ReplaceAllNeverSearchesWhatItInserted) {
  const auto replaced = [](const char* theText, const char* theFrom, const char* theTo) {
    return text(
        utils::replaceAll(zqtc::string(theText), zqtc::string(theFrom), zqtc::string(theTo)));
  };
  EXPECT_EQ(replaced("%b and %b", "%b", "\"x\""), "\"x\" and \"x\"");
  EXPECT_EQ(replaced("%b", "%b", "<%b%b>"), "<%b%b>");
  EXPECT_EQ(replaced("aaa", "aa", "b"), "ba");
  EXPECT_EQ(replaced("a-b-c", "-", "_"), "a_b_c");
  EXPECT_EQ(replaced("", "-", "_"), "");
}

TEST(UtilsTextTest, Latin1AndUtf8) {
  EXPECT_EQ(text(*utils::toUTF8(zqtc::string("a\xE9\xFF"))), "a\xC3\xA9\xC3\xBF");
  EXPECT_EQ(text(*utils::fromUTF8(zqtc::string("\xC3\xA9"))), "\xE9");
  EXPECT_EQ(text(*utils::fromUTF8(zqtc::string("\xC5\x93"))), "\x53");
  EXPECT_EQ(text(*utils::fromUTF8(zqtc::string("A\xC3"))), "A");
  EXPECT_EQ(failureOf([] { utils::fromUTF8(zqtc::string("\xE2\x82\xAC")); }),
            "Invalid UTF-8 start byte (\"\xE2\" 0xe2)");
  EXPECT_EQ(failureOf([] { utils::fromUTF8(zqtc::string("\x80")); }),
            "Invalid UTF-8 start byte (\"\x80\" 0x80)");
  EXPECT_EQ(failureOf([] {
              utils::fromUTF8(
                  zqtc::string("\xC3"
                               "A"));
            }),
            "Invalid second UTF-8 byte (\"A\" 0x41)");
  EXPECT_EQ(failureOf([] { utils::fromUTF8(zqtc::string("\xC3\x05", 2)); }),
            "Invalid second UTF-8 byte (\"\x05\" 0x 5)");
  // Every Latin-1 text survives the round trip.
  zqtc::string anAll;
  for (int i = 0; i < 256; ++i) anAll.push_back(static_cast<char>(i));
  EXPECT_EQ(*utils::fromUTF8(*utils::toUTF8(anAll)), anAll);
}

// The conversion of a text in two pieces, cut at every position (a
// character split between them included), gives fromUTF8's result or
// failure for the whole.
TEST(UtilsTextTest, Latin1FromUTF8InPiecesIsFromUTF8OfTheWhole) {
  const std::string aTexts[] = {"a\xC3\xA9\xC3\xBF\xC5\x93z", "A\xC3", "x\xE2\x82\xAC",
                                "\xC3"
                                "A",
                                std::string("\xC3\x05", 2)};
  for (const std::string& aText : aTexts) {
    const std::string aWhole =
        failureOf([&] { utils::fromUTF8(zqtc::string(aText.data(), aText.size())); });
    for (std::size_t aCut = 0; aCut <= aText.size(); ++aCut) {
      zqtc::string anOut;
      const std::string aFailure = failureOf([&] {
        utils::Latin1FromUTF8 aConversion;
        aConversion.convert(aText.data(), aCut, anOut);
        aConversion.convert(aText.data() + aCut, aText.size() - aCut, anOut);
      });
      EXPECT_EQ(aFailure, aWhole) << aCut;
      if (aWhole == "(no error)") {
        EXPECT_EQ(anOut, *utils::fromUTF8(zqtc::string(aText.data(), aText.size()))) << aCut;
      }
    }
  }
}

// Every character with a meaning in a pattern is escaped, so that a path
// embedded in a pattern matches only itself (before, only '\', '.', '('
// and ')' were, and a directory named "c++" or "a+b" was read as pattern
// syntax).
TEST(UtilsTextTest, EscapedPathsHoldNoPatternSyntax) {
  EXPECT_EQ(text(escapeRegExp(zqtc::string("C:\\ws (1).x"))), "C:\\\\ws \\(1\\)\\.x");
  EXPECT_EQ(text(escapeRegExp(zqtc::string("/h/c++/a+b/[x]{2}*?^$|"))),
            "/h/c\\+\\+/a\\+b/\\[x\\]\\{2\\}\\*\\?\\^\\$\\|");
  EXPECT_EQ(text(escapeRegExp(zqtc::string("plain-_ /\xE9"))), "plain-_ /\xE9");
}

TEST(UtilsTextTest, HelpPages) {
  zqtc::string aPage("kept:");
  utils::writeHtmlPage(zqtc::string("<ol><li>1) one</ol>"), zqtc::string("Kelp help"), aPage);
  EXPECT_EQ(text(aPage),
            "kept:<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>\nKelp help\n"
            "</title>\n<style type=\"text/css\">\n<!--\nli {margin-bottom: 8px;}\n"
            "pre {margin-bottom: 0;}\n//-->\n</style>\n</head>\n<body>\n<ol><li> one</ol>\n"
            "</body>\n</html>");
  const auto stripped = [](const char* theText) {
    zqtc::string anOut;
    utils::stripListNumbers(zqtc::string(theText), anOut);
    return text(anOut);
  };
  EXPECT_EQ(stripped("<li>12) item"), "<li> item");
  EXPECT_EQ(stripped("<li>* item"), "<li> item");
  EXPECT_EQ(stripped("<li>item"), "<li>item");
  EXPECT_EQ(stripped("<li>3<li>4) x"), "<li><li>4) x");
  // A "<" right after "<" starts nothing (the scanner goes back to its
  // first state).
  EXPECT_EQ(stripped("<<li>1x"), "<<li>1x");
  const auto untagged = [](const char* theText) {
    zqtc::string anOut;
    utils::stripTags(zqtc::string(theText), anOut);
    return text(anOut);
  };
  EXPECT_EQ(untagged("a<b>c"), "ac");
  EXPECT_EQ(untagged("a<b"), "a");
  EXPECT_EQ(untagged("a>b"), "a>b");
}

// The answer the question gives for theInput typed on standard input.
std::string answered(const std::string& theInput, bool theDefault) {
  int anInput[2];
  int anOutput[2];
  if (pipe(anInput) != 0 || pipe(anOutput) != 0) return "pipe failed";
  const pid_t aChild = fork();
  if (aChild < 0) return "fork failed";
  if (aChild == 0) {
    dup2(anInput[0], 0);
    dup2(anOutput[1], 1);
    close(anInput[1]);
    setParameters(RCP<ParameterStore>(new ParameterStore()));
    const bool aFirst = utils::askYesNo(zqtc::string("Resolve it?"), theDefault);
    // A second question reads the next line: the rest of the first is gone.
    const bool aSecond = utils::askYesNo(zqtc::string("Again?"), false);
    zqtc::cout() << "[" << (aFirst ? "yes" : "no") << "," << (aSecond ? "yes" : "no") << "]";
    zqtc::cout().flush();
    _exit(0);
  }
  close(anInput[0]);
  close(anOutput[1]);
  if (write(anInput[1], theInput.data(), theInput.size()) < 0) return "write failed";
  close(anInput[1]);
  std::string aPrinted;
  char aBuffer[256];
  for (ssize_t n; (n = read(anOutput[0], aBuffer, sizeof aBuffer)) > 0;)
    aPrinted.append(aBuffer, n);
  close(anOutput[0]);
  waitpid(aChild, nullptr, 0);
  return aPrinted;
}

TEST(UtilsTextTest, YesNoQuestions) {
  EXPECT_EQ(answered("\ny\n", false), "Resolve it? (y/N): Again? (y/N): [no,yes]");
  EXPECT_EQ(answered("\n\n", true), "Resolve it? (Y/n): Again? (y/N): [yes,no]");
  EXPECT_EQ(answered("Y\n", false), "Resolve it? (y/N): Again? (y/N): [yes,no]");
  EXPECT_EQ(answered("yes no\ny\n", false), "Resolve it? (y/N): Again? (y/N): [yes,yes]");
  EXPECT_EQ(answered("nope\n", true), "Resolve it? (Y/n): Again? (y/N): [no,no]");
  EXPECT_EQ(answered("", true), "Resolve it? (Y/n): Again? (y/N): [no,no]");
}

}  // namespace

// The address and thread sanitizers' allocators end the process on a
// request they cannot meet; the allocation failure below needs the C
// library's answer, null.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }

namespace {

TEST(UtilsTextTest, OwnedBuffers) {
  RCP<utils::CharBuf> aBuffer(new utils::CharBuf(16));
  EXPECT_NE(aBuffer->get(), nullptr);
  EXPECT_EQ(aBuffer->getSize(), 16u);
  const utils::CharBuf anEmpty(0);
  EXPECT_NE(anEmpty.get(), nullptr);
  EXPECT_EQ(failureOf([] { utils::CharBuf aHuge(~std::uint64_t{0} >> 1); }),
            "Could not allocate: 9223372036854775807 bytes.");
}

}  // namespace
