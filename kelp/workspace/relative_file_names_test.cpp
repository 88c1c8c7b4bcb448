// Workspace file names printed relative to the workspace, in set order.
#include "kelp/workspace/relative_file_names.h"

#include <gtest/gtest.h>

#include <string>

#include "kelp/workspace/testing/workspace_fixture.h"
#include "kelp/workspace/workspace.h"
#include "zqt/base/sstream.h"

namespace kelp_testing {
namespace {

std::string text(const zqtc::string& theText) {
  return std::string(theText.data(), theText.size());
}

class RelativeFileNamesTest : public WorkSpaceTest {};

TEST_F(RelativeFileNamesTest, OneTabbedLineEachInSetOrder) {
  makeWorkSpace("ws");
  enter("ws");
  RepositoryAccess::WorkSpace::openWorkSpace(false);
  ASSERT_TRUE(RepositoryAccess::WorkSpace::isInWorkSpace());
  zqtc::set<zqtc::string> aNames;
  aNames.insert(zpath("ws/p/b.txt"));
  aNames.insert(zpath("ws/p/a.txt"));
  zqtc_adp::stringstream aText;
  aText.width(5);  // a width pads the first tab only
  aText.fill('*');
  EXPECT_EQ(&RepositoryAccess::printRelativeFileNames(aNames.begin(), aNames.end(), aText), &aText);
  EXPECT_EQ(text(aText.str()), "****\tp/a.txt\n\tp/b.txt\n");
  RepositoryAccess::printRelativeFileNames(aNames.end(), aNames.end(), aText);
  EXPECT_EQ(text(aText.str()), "");
}

TEST_F(RelativeFileNamesTest, NoWorkSpaceFailsBeforeAnyLine) {
  zqtc::set<zqtc::string> aNames;
  aNames.insert(zpath("a.txt"));
  zqtc_adp::stringstream aText;
  EXPECT_ANY_THROW(RepositoryAccess::printRelativeFileNames(aNames.begin(), aNames.end(), aText));
  EXPECT_EQ(text(aText.str()), "");
}

}  // namespace
}  // namespace kelp_testing
