// The fixture of the repository operation tests: the test server's
// repository (its fixtures: testserver/calder_testserver/repository/
// fixtures.py), logged on as DEVELOPER from the open workspace "ws", LF
// line ends; object ids made from texts; the number of repository calls
// the server has received; failure texts compared by their start.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/testing/failure_message.h"
#include "kelp/connection/testing/repository_server.h"
#include "kelp/objects/object_id.h"

namespace kelp_testing {

inline std::string text(const zqtc::string& theText) {
  return std::string(theText.data(), theText.size());
}

class OperationsTest : public RepositoryServerTest {
 protected:
  void SetUp() override {
    RepositoryServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    logOn();
    setParameterValue(parameters::lineEnd(), zqtc::string("UNIX"));
  }

  objects::ObjectId object(const std::string& thePackage, const std::string& theName,
                           const std::string& theSuffix) {
    return objects::ObjectId(parsed("{\"package\":\"" + thePackage + "\",\"name\":\"" + theName +
                                    "\",\"suffix\":\"" + theSuffix + "\"}"));
  }
  // An object whose metadata is of theType and theVersionId.
  objects::ObjectId objectWith(const std::string& thePackage, const std::string& theName,
                               const std::string& theSuffix, std::int32_t theType,
                               std::int32_t theVersionId) {
    objects::ObjectId anObject = object(thePackage, theName, theSuffix);
    anObject.getMetaData().itsType = theType;
    anObject.getMetaData().itsVersionId = theVersionId;
    return anObject;
  }

  // The repository calls the server has received so far.
  std::size_t repositoryCalls() const {
    const std::string aLog = itsServer->events();
    std::size_t aCount = 0;
    for (std::size_t at = 0; (at = aLog.find("REPOSITORY_REST", at)) != std::string::npos; ++at) {
      const std::size_t aLineStart = aLog.rfind('\n', at);
      const std::string aLine =
          aLog.substr(aLineStart == std::string::npos ? 0 : aLineStart,
                      at - (aLineStart == std::string::npos ? 0 : aLineStart));
      if (aLine.find("\"call\"") != std::string::npos) ++aCount;
    }
    return aCount;
  }
};

// True when theFailure starts with thePrefix followed by theCode and "): ".
inline ::testing::AssertionResult failsWith(const std::string& theFailure,
                                            const std::string& thePrefix,
                                            const std::string& theCode) {
  if (theFailure.rfind(thePrefix + theCode + "): ", 0) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "failure \"" << theFailure << "\" does not start with \""
                                       << thePrefix << theCode << "): \"";
}

}  // namespace kelp_testing
