// The command syntax table as read from action rows: the usage notation in
// both modes, the entries of the rows in order, and malformed lines.
#include <stdlib.h>

#include <gtest/gtest.h>

#include "kelp/base/testing/failure_message.h"
#include "kelp/command_line/action.h"
#include "kelp/command_line/command_syntax.h"
#include "zqt/base/sstream.h"

namespace {

// The table as text: per entry "action/what:", then per usage its slots as
// text{name=value,...}, usages separated by " | ".
zqtc::string render(const CommandSyntaxTable& theTable) {
  zqtc_adp::stringstream aText;
  for (const ActionSyntax& anEntry : theTable) {
    aText << anEntry.itsAction << "/" << anEntry.itsWhat << ":";
    const char* aSeparator = " ";
    for (const CommandSyntax& aSyntax : anEntry.itsSyntaxes) {
      aText << aSeparator;
      aSeparator = " | ";
      for (std::size_t i = 0; i < aSyntax.itsUsageArgs.size(); ++i) {
        aText << (i == 0 ? "" : " ") << aSyntax.itsUsageArgs[i] << "{";
        const char* aComma = "";
        for (const auto& anExpansion : aSyntax.itsExpansionMaps[i]) {
          aText << aComma << anExpansion.first << "=" << anExpansion.second;
          aComma = ",";
        }
        aText << "}";
      }
    }
    aText << "\n";
  }
  return aText.str();
}

void noRunner() {}

const Usages kDeleteUsages = {
    "ACTION{what=change,action=$} [change|ch]~change|ch CHANGEID{changeId=$}",
    "+ ACTION{action=$} change|ch{what=change}",
};
const Usages kAloneUsages = {"ACTION{action=$}"};

const Action kSyntaxTableRows[] = {
    {&actions::delete_,
     &noRunner,
     setup::none,
     {{&whats::change, &kDeleteUsages}, {nullptr, &kAloneUsages}}},
    {&actions::version, &noRunner, setup::none, {{nullptr, &kAloneUsages}}},
};

TEST(CommandSyntaxTableTest, RowsAndTheNotationInBothModes) {
  struct Mode {
    const char* itsValue;
    const char* itsTable;
  };
  const Mode kModes[] = {
      {"",
       "delete/change: ACTION{action=$,what=change} change|ch{} CHANGEID{changeId=$}\n"
       "delete/: ACTION{action=$}\n"
       "version/: ACTION{action=$}\n"},
      {"yes",
       "delete/change: ACTION{action=$,what=change} [change|ch]{} CHANGEID{changeId=$}"
       " | ACTION{action=$} change|ch{what=change}\n"
       "delete/: ACTION{action=$}\n"
       "version/: ACTION{action=$}\n"},
  };
  for (const Mode& aMode : kModes) {
    setenv("KELP_ADVANCED", aMode.itsValue, 1);
    EXPECT_EQ(render(buildCommandSyntaxes(ActionTable(kSyntaxTableRows))), aMode.itsTable)
        << "KELP_ADVANCED=" << aMode.itsValue;
  }
  unsetenv("KELP_ADVANCED");
}

TEST(CommandSyntaxTableTest, TheRunsTableIsTheInstalledOne) {
  EXPECT_TRUE(buildCommandSyntaxes().empty());
  installActions(ActionTable(kSyntaxTableRows));
  EXPECT_EQ(render(buildCommandSyntaxes()),
            render(buildCommandSyntaxes(ActionTable(kSyntaxTableRows))));
  installActions(ActionTable());
}

// The entries of one command are those of the whole table with its name,
// whatever the case of the word; an unknown word has none.
TEST(CommandSyntaxTableTest, TheEntriesOfOneCommandAreThoseOfTheTable) {
  installActions(ActionTable(kSyntaxTableRows));
  const struct {
    const char* itsWord;
    const char* itsEntries;
  } kCases[] = {
      {"delete",
       "delete/change: ACTION{action=$,what=change} change|ch{} CHANGEID{changeId=$}\n"
       "delete/: ACTION{action=$}\n"},
      {"DeLeTe",
       "delete/change: ACTION{action=$,what=change} change|ch{} CHANGEID{changeId=$}\n"
       "delete/: ACTION{action=$}\n"},
      {"version", "version/: ACTION{action=$}\n"},
      {"versions", ""},
      {"", ""},
  };
  for (const auto& aCase : kCases) {
    EXPECT_EQ(render(buildCommandSyntaxesOf(zqtc::string(aCase.itsWord))), aCase.itsEntries)
        << aCase.itsWord;
  }
  installActions(ActionTable());
}

TEST(CommandSyntaxTableTest, AMalformedLineIsAnInternalError) {
  for (const char* aLine : {"ACTION{action}", "ACTION{=x}", "ACTION{a=1,a=2}", "ACTION{a=1",
                            "ACTION {a=$}", "ACTION  X"}) {
    const Usages aUsages = {aLine};
    const Action aRows[] = {{&actions::version, &noRunner, setup::none, {{nullptr, &aUsages}}}};
    EXPECT_EQ(failureOf([&] { buildCommandSyntaxes(ActionTable(aRows)); }),
              std::string("Internal error. Malformed command syntax: ") + aLine);
  }
}

}  // namespace
