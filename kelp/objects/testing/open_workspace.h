// The fixture of the tests that need an open workspace (object ids derive
// their file names from it): the workspace "ws" of the scratch directory,
// opened without its lock, and JSON texts parsed into objects that live as
// long as the fixture.
#pragma once

#include <gtest/gtest.h>

#include <list>
#include <string>

#include "kelp/json/json.h"
#include "kelp/workspace/testing/workspace_fixture.h"
#include "kelp/workspace/workspace.h"

namespace kelp_testing {

class OpenWorkSpaceTest : public WorkSpaceTest {
 protected:
  void SetUp() override {
    WorkSpaceTest::SetUp();
    makeWorkSpace("ws");
    enter("ws");
    RepositoryAccess::WorkSpace::openWorkSpace(false);
    ASSERT_TRUE(RepositoryAccess::WorkSpace::isInWorkSpace());
  }

  // The object of theText, which must parse.
  const json::Object& parsed(const std::string& theText) {
    itsObjects.emplace_back();
    if (!json::jsonParse(theText.data(), theText.size(), itsObjects.back(), itsAllocator))
      ADD_FAILURE() << "not JSON: " << theText;
    return itsObjects.back();
  }

  // theRelative below the workspace directory.
  std::string inWorkSpace(const std::string& theRelative) const {
    return path("ws/" + theRelative);
  }

 private:
  json::Allocator itsAllocator;
  std::list<json::Object> itsObjects;
};

}  // namespace kelp_testing
