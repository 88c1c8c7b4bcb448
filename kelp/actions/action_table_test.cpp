// kelp's action table: one row per action word, and the command syntax
// table its usages make.
#include "kelp/actions/action_table.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include "kelp/base/utils.h"
#include "kelp/command_line/command_syntax.h"

namespace {

// Every word of the vocabulary has exactly one row, and no two rows have
// names equal without regard to case, so the dispatcher's order of
// comparison does not matter; reBase alone has no runner.
TEST(ActionTableTest, OneRowPerActionWord) {
#define KELP_ACTION_TEXT(function, text) text,
  const char* const kWords[] = {KELP_ACTION_NAMES(KELP_ACTION_TEXT)};
#undef KELP_ACTION_TEXT
  const ActionTable aTable = actionTable();
  EXPECT_EQ(aTable.size(), std::size(kWords));
  for (const char* aWord : kWords) {
    int aRows = 0;
    for (const Action& anAction : aTable) {
      if (utils::equalsIgnoreCase(anAction.itsName().getValue(), zqtc::string(aWord))) {
        ++aRows;
        EXPECT_EQ(anAction.itsRunner == nullptr, zqtc::string(aWord) == "reBase") << aWord;
      }
    }
    EXPECT_EQ(aRows, 1) << aWord;
  }
}

// 65 entries with 130 usages, 208 in advanced mode, one map per slot
// everywhere.
TEST(ActionTableTest, CommandSyntaxSizesInBothModes) {
  struct Mode {
    const char* itsValue;
    std::uint64_t itsUsages;
  };
  for (const Mode& aMode : {Mode{"", 130}, Mode{"YES", 130}, Mode{"yes", 208}}) {
    setenv("KELP_ADVANCED", aMode.itsValue, 1);
    const CommandSyntaxTable aTable = buildCommandSyntaxes(actionTable());
    EXPECT_EQ(aTable.size(), 65u);
    std::uint64_t aUsages = 0;
    for (const ActionSyntax& anEntry : aTable) {
      for (const CommandSyntax& aSyntax : anEntry.itsSyntaxes) {
        ++aUsages;
        EXPECT_EQ(aSyntax.itsUsageArgs.size(), aSyntax.itsExpansionMaps.size());
        EXPECT_EQ(aSyntax.itsUsageArgs[0], "ACTION");
      }
    }
    EXPECT_EQ(aUsages, aMode.itsUsages) << "KELP_ADVANCED=" << aMode.itsValue;
  }
  unsetenv("KELP_ADVANCED");
}

}  // namespace
