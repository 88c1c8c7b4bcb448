// The merge tool's command: the line shown and the argument vector run, for
// templates and paths a shell would read otherwise.
#include "kelp/commands/merge_tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  const char* itsTemplate;
  const char* itsLocal;
  const char* itsShown;
  std::vector<std::string> itsArguments;
};

TEST(MergeToolTest, CommandOfTemplate) {
  const Case aCases[] = {
      {"",
       "/w/a.txt",
       "p4merge \"/b\" \"/r\" \"/w/a.txt\" \"/w/a.txt\"",
       {"p4merge", "/b", "/r", "/w/a.txt", "/w/a.txt"}},
      {"\"/opt/my tool\" -o=%l  %b%r",
       "/w/a b.txt",
       "\"/opt/my tool\" -o=\"/w/a b.txt\"  \"/b\"\"/r\"",
       {"/opt/my tool", "-o=/w/a b.txt", "/b/r"}},
      // A placeholder in a path stays; so do the path's quotes and blanks.
      {"t %l %r",
       "/w/%r \"x\".txt",
       "t \"/w/%r \"x\".txt\" \"/r\"",
       {"t", "/w/%r \"x\".txt", "/r"}},
      // A path that would read as an option is given as a relative path.
      {"t %l x%l", "-rf", "t \"-rf\" x\"-rf\"", {"t", "./-rf", "x-rf"}},
      {"t %x %% %", "/l", "t %x %% %", {"t", "%x", "%%", "%"}},
  };
  for (const Case& aCase : aCases) {
    const MergeToolCommand aCommand =
        makeMergeToolCommand(zqtc::string(aCase.itsTemplate), zqtc::string(aCase.itsLocal),
                             zqtc::string("/r"), zqtc::string("/b"));
    EXPECT_EQ(std::string(aCommand.itsShown.c_str()), aCase.itsShown) << aCase.itsTemplate;
    std::vector<std::string> anArguments;
    for (const zqtc::string& anArgument : aCommand.itsArguments)
      anArguments.emplace_back(anArgument.c_str());
    EXPECT_EQ(anArguments, aCase.itsArguments) << aCase.itsTemplate;
  }
}

}  // namespace
