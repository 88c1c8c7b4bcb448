// The matching of positional words against usages.
#include "kelp/command_line/command_syntax.h"

#include <gtest/gtest.h>

#include "basisclient/testing/turkish_locale.h"
#include "kelp/base/testing/failure_message.h"
#include "zqt/base/sstream.h"

namespace {

Words words(std::initializer_list<const char*> theWords) {
  Words aWords;
  for (const char* aWord : theWords) aWords.push_back(zqtc::string(aWord));
  return aWords;
}

// A usage from slot texts; every slot expands to slot<i>=$.
CommandSyntax usage(std::initializer_list<const char*> theSlots) {
  Words aSlots;
  zqtc::vector<ExpansionMap> aMaps;
  int i = 0;
  for (const char* aSlot : theSlots) {
    aSlots.push_back(zqtc::string(aSlot));
    ExpansionMap aMap;
    zqtc_adp::stringstream aName;
    aName << "slot" << i++;
    aMap.try_emplace(aName.str(), zqtc::string("$"));
    aMaps.push_back(aMap);
  }
  return CommandSyntax(aSlots, aMaps);
}

// The expansion as "name=value " pairs, or "-" when the usage rejects.
zqtc::string expansion(const CommandSyntax& theSyntax, const Words& theWords) {
  ExpansionTarget aTarget;
  if (!theSyntax.expandArguments(theWords, aTarget)) return zqtc::string("-");
  zqtc::string aText;
  for (const auto& anEntry : aTarget) {
    for (const zqtc::string& aValue : anEntry.second) aText += anEntry.first + "=" + aValue + " ";
  }
  return aText;
}

TEST(CommandSyntaxTest, SlotRulesAndMandatoryCount) {
  struct Case {
    std::initializer_list<const char*> itsSlots;
    std::uint64_t itsMandatory;
  };
  const Case kCases[] = {
      {{"ACTION", "PACKAGE", "PACKAGE..."}, 2},
      {{"ACTION", "[VENDOR]", "FILENAME"}, 2},
      {{"ACTION", "...", "[]"}, 3},  // the dots and the brackets alone are keywords
      {{"ACTION", "[X]..."}, 1},
  };
  for (const Case& aCase : kCases)
    EXPECT_EQ(usage(aCase.itsSlots).countMandatoryArgs(), aCase.itsMandatory);
}

TEST(CommandSyntaxTest, MatchingTable) {
  struct Case {
    std::initializer_list<const char*> itsSlots;
    std::initializer_list<const char*> itsWords;
    const char* itsExpansion;
  };
  const Case kCases[] = {
      // A repeatable placeholder takes what the mandatory slots spare.
      {{"ACTION", "PACKAGE", "PACKAGE..."},
       {"co", "a", "b", "c"},
       "slot0=co slot1=a slot2=b slot2=c "},
      {{"ACTION", "PACKAGE", "PACKAGE..."}, {"co", "a"}, "slot0=co slot1=a "},
      {{"ACTION", "PACKAGE"}, {"co", "a", "b"}, "-"},  // words left over
      {{"ACTION", "PACKAGE"}, {"co"}, "-"},            // a mandatory slot without word
      // An optional placeholder before a mandatory one needs two words left.
      {{"ACTION", "[VENDOR]", "FILENAME"}, {"x", "f"}, "slot0=x slot2=f "},
      {{"ACTION", "[VENDOR]", "FILENAME"}, {"x", "v", "f"}, "slot0=x slot1=v slot2=f "},
      // Keywords ignore case; an optional keyword that does not fit is skipped.
      {{"ACTION", "inactiveObjects|ios"}, {"x", "IOS"}, "slot0=x slot1=IOS "},
      {{"ACTION", "[deliveryUnit|du]", "DU"}, {"x", "DU1"}, "slot0=x slot2=DU1 "},
      {{"ACTION", "[deliveryUnit|du]", "DU"}, {"x", "du", "DU1"}, "slot0=x slot1=du slot2=DU1 "},
      {{"ACTION", "enabled|disabled"}, {"x", "maybe"}, "-"},
      {{"ACTION", "..."}, {"x", "..."}, "slot0=x slot1=... "},
      {{"ACTION", "[]"}, {"x", "[]"}, "slot0=x slot1=[] "},
      // Trailing optional and repeatable slots may stay empty.
      {{"ACTION", "[trackedPackages]", "PACKAGE..."}, {"x"}, "slot0=x "},
  };
  for (const Case& aCase : kCases) {
    EXPECT_EQ(expansion(usage(aCase.itsSlots), words(aCase.itsWords)), aCase.itsExpansion)
        << *aCase.itsSlots.begin() << " with " << aCase.itsWords.size() << " words";
  }
}

// Only an ASCII capital makes a placeholder: in ISO 8859-9 the C library
// calls 0xC7 and 0xDD capitals, yet slots starting with them stay keywords.
using CommandSyntaxLocaleTest = Basis::testing::TurkishLocaleTest;

TEST_F(CommandSyntaxLocaleTest, OnlyAnASCIICapitalMakesAPlaceholder) {
  EXPECT_EQ(expansion(usage({"ACTION", "\xC7ok"}), words({"x", "other"})), "-");
  EXPECT_EQ(expansion(usage({"ACTION", "\xDDki"}), words({"x", "\xDDki"})),
            "slot0=x slot1=\xDDki ");
  EXPECT_EQ(expansion(usage({"ACTION", "Zed"}), words({"x", "other"})), "slot0=x slot1=other ");
}

TEST(CommandSyntaxTest, OnlyAValueOfOneDollarIsReplaced) {
  Words aSlots = words({"ACTION"});
  zqtc::vector<ExpansionMap> aMaps(1);
  aMaps[0].try_emplace(zqtc::string("a"), zqtc::string("$"));
  aMaps[0].try_emplace(zqtc::string("b"), zqtc::string("$$"));
  aMaps[0].try_emplace(zqtc::string("c"), zqtc::string(" $"));
  EXPECT_EQ(expansion(CommandSyntax(aSlots, aMaps), words({"w"})), "a=w b=$$ c= $ ");
}

TEST(CommandSyntaxTest, CheckOnlyLeavesTheTargetAlone) {
  const CommandSyntax aSyntax = usage({"ACTION", "PACKAGE"});
  ExpansionTarget aTarget;
  EXPECT_TRUE(aSyntax.matchArguments(words({"x", "p"}), true, aTarget));
  EXPECT_FALSE(aSyntax.matchArguments(words({"x"}), true, aTarget));
  EXPECT_TRUE(aTarget.empty());
}

TEST(CommandSyntaxTest, ExpandingASlotWithoutMapIsAnInternalError) {
  const CommandSyntax aSyntax(words({"ACTION", "PACKAGE"}), zqtc::vector<ExpansionMap>(1));
  ExpansionTarget aTarget;
  EXPECT_EQ(failureOf([&] { aSyntax.expand(1, zqtc::string("w"), aTarget); }),
            "Internal error. 1, 1");
}

TEST(CommandSyntaxTest, FindSyntaxComparesTheActionAndTakesTheFirstUsage) {
  zqtc::vector<CommandSyntax> aSyntaxes;
  aSyntaxes.push_back(usage({"ACTION", "PACKAGE"}));
  aSyntaxes.push_back(usage({"ACTION", "[X]"}));
  const ActionSyntax anEntry(zqtc::string("checkOut"), aSyntaxes);
  CommandSyntax aFound;
  EXPECT_FALSE(anEntry.findSyntax(Words(), aFound));
  EXPECT_FALSE(anEntry.findSyntax(words({"check"}), aFound));
  ASSERT_TRUE(anEntry.findSyntax(words({"CHECKOUT"}), aFound));
  EXPECT_EQ(aFound.itsUsageArgs[1], "[X]");
  ASSERT_TRUE(anEntry.findSyntax(words({"checkout", "p"}), aFound));
  EXPECT_EQ(aFound.itsUsageArgs[1], "PACKAGE");
}

TEST(CommandSyntaxTest, UnmatchedWordsNameTheWordAtFault) {
  zqtc::vector<CommandSyntax> aCreate;
  aCreate.push_back(usage({"ACTION", "workSpace|ws", "PATH", "[KEY]"}));
  aCreate.push_back(usage({"ACTION", "change|ch", "DESCRIPTION", "DESCRIPTION..."}));
  zqtc::vector<CommandSyntax> aCheckOut;
  aCheckOut.push_back(usage({"ACTION", "package", "PACKAGE", "PACKAGE..."}));
  CommandSyntaxTable aTable;
  aTable.push_back(ActionSyntax(zqtc::string("create"), aCreate));
  aTable.push_back(ActionSyntax(zqtc::string("checkOut"), aCheckOut));
  struct Case {
    std::initializer_list<const char*> itsWords;
    const char* itsLine;
  };
  const Case kCases[] = {
      {{"stauts"}, "Unknown command \"stauts\"."},
      {{"create", "wrkspace", "x"}, "Unexpected argument \"wrkspace\" after \"kelp create\"."},
      {{"CREATE", "WS", "p", "k", "extra"},
       "Unexpected argument \"extra\" after \"kelp CREATE WS p k\"."},
      {{"create", "ws"}, "Missing arguments after \"kelp create ws\"."},
      {{"checkout"}, "Missing arguments after \"kelp checkout\"."},
      // A repeatable slot takes any number of words.
      {{"checkOut", "pakage", "a", "b"}, "Unexpected argument \"pakage\" after \"kelp checkOut\"."},
      {{}, ""},
  };
  for (const Case& aCase : kCases)
    EXPECT_EQ(describeUnmatchedWords(aTable, words(aCase.itsWords)), aCase.itsLine);
  EXPECT_TRUE(aCreate[1].startsWith(words({"create", "ch", "a", "b", "c"})));
  EXPECT_FALSE(aCreate[0].startsWith(words({"create", "ws", "p", "k", "l"})));
}

}  // namespace
