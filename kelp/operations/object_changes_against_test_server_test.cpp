// Object changes and object search against the test server's repository:
// writing text, properties and binary content, deleting, activating
// (rejections handed back, the change id in canonical form), reverting,
// pulling another workspace's inactive versions, simulation; finding
// objects by suffix as the repository's API version allows, inactive
// objects, histories and object types; the error replies.
#include <gtest/gtest.h>

#include "kelp/operations/change_tracking_operations.h"
#include "kelp/operations/object_changes.h"
#include "kelp/operations/object_reading.h"
#include "kelp/operations/object_search.h"
#include "kelp/operations/operation_support.h"
#include "kelp/operations/testing/operations_fixture.h"

namespace {

using namespace kelp_testing;
using objects::ObjectId;
using objects::ObjectMetaData;
using objects::ObjectVersion;

RCP<zqtc::string> content(const std::string& theBytes) {
  return RCP<zqtc::string>(new zqtc::string(theBytes.data(), theBytes.size()));
}

class ObjectChanges : public OperationsTest {
 protected:
  // The own inactive content of theObject, read in bulk.
  std::string inactiveContent(const ObjectId& theObject) {
    zqtc::vector<ObjectId> aList;
    aList.push_back(theObject);
    repofun::Contents aContents;
    repofun::MetaDataMap aMetaData;
    repofun::readObjects(repofun::inactiveSession(), aList, true, aContents, aMetaData);
    return text(*aContents.find(theObject.getWorkSpaceFileName())->second.bytes());
  }
  std::string names(const zqtc::vector<ObjectId>& theObjects) {
    std::string aNames;
    for (const ObjectId& anObject : theObjects)
      aNames += text(anObject.getPackage()) + "/" + text(anObject.getName()) + "." +
                text(anObject.getSuffix()) + ";";
    return aNames;
  }
};

TEST_F(ObjectChanges, WritesTextPropertiesAndBinaryContent) {
  ObjectMetaData aMetaData;
  ObjectVersion aVersion;
  const ObjectId aProperties = object("sandbox", "labels", "properties");
  repofun::writeObject(aProperties,
                       content("name=M\xFC"
                               "ller\n"),
                       true, aMetaData, aVersion);
  EXPECT_EQ(aVersion.itsVersionType, objects::inactiveVersion);
  EXPECT_EQ(text(aVersion.itsOwner), "DEVELOPER");
  EXPECT_EQ(text(aVersion.itsWorkSpace), "ws");
  EXPECT_EQ(aVersion.itsVersionNr, 0);
  EXPECT_EQ(aMetaData.itsType, objects::inactiveVersion);
  // Read back through the conversion the other way: the same Latin-1.
  EXPECT_EQ(inactiveContent(aProperties),
            "name=M\xFC"
            "ller\n");
  EXPECT_TRUE(objects::hasInactiveVersion(aProperties));

  const ObjectId aBinary = object("sandbox", "data", "bin");
  repofun::writeObject(aBinary, content(std::string("\x00\x01\xFC", 3)), false, aMetaData,
                       aVersion);
  EXPECT_EQ(inactiveContent(aBinary), std::string("\x00\x01\xFC", 3));
  // An empty text is sent as an empty text attachment.
  const ObjectId anEmpty = object("sandbox", "empty", "txt");
  repofun::writeObject(anEmpty, content(""), true, aMetaData, aVersion);
  EXPECT_EQ(inactiveContent(anEmpty), "");

  ObjectMetaData anUntouched;
  anUntouched.itsVersionId = 77;
  EXPECT_TRUE(failsWith(failureOf([&] {
                          repofun::writeObject(object("no.such.package", "x", "txt"), content("x"),
                                               true, anUntouched, aVersion);
                        }),
                        "Failed to write object x.txt (", "40120"));
  EXPECT_EQ(anUntouched.itsVersionId, 77);
}

TEST_F(ObjectChanges, DeletesRevertsAndPulls) {
  ObjectMetaData aMetaData;
  ObjectVersion aVersion;
  // An object of no active version: the delete only drops the draft.
  const ObjectId aDraft = object("sandbox", "draft", "txt");
  repofun::writeObject(aDraft, content("draft\n"), true, aMetaData, aVersion);
  ObjectMetaData aKept;
  aKept.itsVersionId = 55;
  EXPECT_TRUE(repofun::deleteObject(aDraft, aKept, aVersion));
  EXPECT_EQ(aKept.itsVersionId, 55);
  EXPECT_FALSE(objects::hasInactiveVersion(aDraft));
  // An active object: the delete leaves an inactive deletion version.
  const ObjectId aReadme = object("calder.demo", "readme", "txt");
  EXPECT_FALSE(repofun::deleteObject(aReadme, aMetaData, aVersion));
  EXPECT_TRUE(aMetaData.itsIsDeletion);
  EXPECT_EQ(aVersion.itsVersionType, objects::inactiveVersion);
  EXPECT_EQ(text(aVersion.itsWorkSpace), "ws");
  EXPECT_TRUE(failsWith(failureOf([&] { repofun::deleteObject(aDraft, aMetaData, aVersion); }),
                        "Failed to delete object draft.txt (", "40110"));

  repofun::revertObject(aReadme);
  EXPECT_FALSE(objects::hasInactiveVersion(aReadme));
  EXPECT_TRUE(failsWith(failureOf([&] { repofun::revertObject(aReadme); }),
                        "Failed to revert objects (", "40110"));

  // DEVELOPER's "ws one" holds new.txt, the workspace without a name readme.
  zqtc::vector<ObjectId> aList;
  aList.push_back(object("calder.demo", "new", "txt"));
  repofun::pullInactiveObjects(aList, zqtc::string("DEVELOPER"), zqtc::string("ws one"));
  EXPECT_EQ(inactiveContent(aList[0]), "brand new\n");
  aList[0] = aReadme;
  repofun::pullInactiveObjects(aList, zqtc::string("DEVELOPER"), zqtc::string("__empty__"));
  EXPECT_EQ(inactiveContent(aReadme), "Hello, inactive\n");
  EXPECT_TRUE(failsWith(failureOf([&] {
                          repofun::pullInactiveObjects(aList, zqtc::string("DEVELOPER"),
                                                       zqtc::string("nowhere"));
                        }),
                        "Failed to pull inactive objects (", "40110"));
}

TEST_F(ObjectChanges, ActivationHandsTheRepositorysAnswerBack) {
  ObjectMetaData aMetaData;
  ObjectVersion aVersion;
  const ObjectId aNew = object("sandbox", "fresh", "txt");
  repofun::writeObject(aNew, content("fresh\n"), true, aMetaData, aVersion);
  zqtc::vector<ObjectId> aList;
  aList.push_back(aNew);
  zqtc::string aCode, aMessage, anArgument, anActivation, aChange;
  zqtc::vector<RepositoryAccess::CheckResult> aResults;
  repofun::activateObjects(aList, zqtc::string("0"), zqtc::string(), aCode, aMessage, anArgument,
                           anActivation, aResults, aChange);
  EXPECT_EQ(text(aCode), "0");
  EXPECT_FALSE(anActivation.empty());
  EXPECT_FALSE(aResults.empty());
  EXPECT_EQ(text(*repofun::readObject(aNew, ObjectVersion())), "fresh\n");

  // Nothing inactive to activate: the rejection with its check results.
  repofun::activateObjects(aList, zqtc::string("0"), zqtc::string(), aCode, aMessage, anArgument,
                           anActivation, aResults, aChange);
  EXPECT_EQ(text(aCode), "40130");
  ASSERT_GE(aResults.size(), 1u);
  EXPECT_EQ(text(aResults[0].itsErrorCode), "40110");

  // The change id goes in canonical form: digits get the database's name.
  // (The new content is written on the copy of the activated version 1.)
  ObjectId aCopy = aNew;
  aCopy.getMetaData().itsVersionId = 1;
  repofun::writeObject(aCopy, content("again\n"), true, aMetaData, aVersion);
  repofun::activateObjects(aList, zqtc::string("0"), zqtc::string("4711"), aCode, aMessage,
                           anArgument, anActivation, aResults, aChange);
  EXPECT_EQ(text(aCode), "40102");
  EXPECT_EQ(text(anArgument), "CALDER//4711");
  repofun::activateObjects(aList, zqtc::string("0"), zqtc::string("1"), aCode, aMessage, anArgument,
                           anActivation, aResults, aChange);
  EXPECT_EQ(text(aCode), "0");
  EXPECT_EQ(text(aChange), "CALDER//1");
}

TEST_F(ObjectChanges, SimulationSucceedsWithoutChangingTheRepository) {
  setParameterFlag(parameters::simulate());
  testing::internal::CaptureStdout();
  ObjectMetaData aMetaData;
  aMetaData.itsVersionId = 5;
  ObjectVersion aVersion;
  const ObjectId aNew = object("sandbox", "imagined", "txt");
  repofun::writeObject(aNew, content("x"), true, aMetaData, aVersion);
  zqtc::vector<ObjectId> aList;
  aList.push_back(aNew);
  zqtc::string aCode, aMessage, anArgument("old"), anActivation("old"), aChange("old");
  zqtc::vector<RepositoryAccess::CheckResult> aResults(1);
  repofun::activateObjects(aList, zqtc::string("0"), zqtc::string(), aCode, aMessage, anArgument,
                           anActivation, aResults, aChange);
  // The delete reads the inactive metadata, which the repository lacks.
  const std::string aDelete = failureOf([&] { repofun::deleteObject(aNew, aMetaData, aVersion); });
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(aMetaData.itsVersionId, 0);
  EXPECT_EQ(aVersion.itsVersionType, objects::inactiveVersion);
  EXPECT_EQ(text(aCode) + "|" + text(aMessage) + "|" + text(anArgument) + "|" + text(anActivation) +
                "|" + text(aChange),
            "0|No error|||");
  EXPECT_TRUE(aResults.empty());
  EXPECT_EQ(aDelete,
            "Failed to read inactive object meta data. Exactly one inactive object imagined.txt "
            "in package sandbox expected, but found 0 (possible reason: outdated Repository "
            "w/out support for number suffixes such as \"1\").");
  eraseParameter(parameters::simulate());
  EXPECT_FALSE(objects::hasInactiveVersion(aNew));
}

TEST_F(ObjectChanges, FindsObjectsListsInactiveOnesAndReadsTheirMetadata) {
  const RepositoryAccess::Session anActive;
  zqtc::vector<ObjectId> aFound;
  repofun::findObjectsInPackage(anActive, zqtc::string("calder.demo"), aFound);
  EXPECT_EQ(names(aFound),
            "calder.demo/big.txt;calder.demo/readme.txt;calder.demo/settings.json;"
            "calder.demo/texts.properties;");
  repofun::findObjects(anActive, zqtc::string("calder.demo"), zqtc::string("*"),
                       zqtc::string("txt"), aFound);
  EXPECT_EQ(names(aFound), "calder.demo/big.txt;calder.demo/readme.txt;");
  repofun::findObjectsInPackage(anActive, zqtc::string("no.such"), aFound);
  EXPECT_TRUE(aFound.empty());

  ObjectMetaData aMetaData;
  ObjectVersion aVersion;
  for (const char* aSuffix : {"1", "10", "01"})
    repofun::writeObject(object("sandbox", "n", aSuffix), content("n"), true, aMetaData, aVersion);
  repofun::listInactiveObjects(repofun::inactiveSession(), zqtc::string("sandbox"),
                               zqtc::string("*"), zqtc::string("1"), aFound);
  EXPECT_EQ(names(aFound), "sandbox/n.1;");
  repofun::listInactiveObjectsInPackage(repofun::inactiveSession(), zqtc::string("sandbox"),
                                        aFound);
  EXPECT_EQ(aFound.size(), 3u);
  // The whole repository's inactive objects of the session, no package.
  repofun::listAllInactiveObjects(
      RepositoryAccess::Session(zqtc::string("DEVELOPER"), zqtc::string("ws one")), aFound);
  EXPECT_EQ(names(aFound), "calder.demo/new.txt;");
  // None found answers 40132: an empty list, no failure.
  aFound.push_back(object("a", "b", "c"));
  repofun::listAllInactiveObjects(
      RepositoryAccess::Session(zqtc::string("NOBODY"), zqtc::string("ws")), aFound);
  EXPECT_TRUE(aFound.empty());

  repofun::readInactiveObjectMetadata(object("sandbox", "n", "10"), aMetaData, aVersion);
  EXPECT_EQ(aMetaData.itsType, objects::inactiveVersion);
  EXPECT_EQ(text(aVersion.itsWorkSpace), "ws");
  EXPECT_FALSE(objects::hasInactiveVersion(object("sandbox", "n", "2")));
}

TEST_F(ObjectChanges, HistoriesAndObjectTypes) {
  zqtc::vector<RepositoryAccess::HistoryEntry> aHistory;
  repofun::listHistory(object("calder.demo", "readme", "txt"), aHistory);
  ASSERT_EQ(aHistory.size(), 2u);
  EXPECT_EQ(aHistory[0].itsVersionNr, 1);
  EXPECT_EQ(aHistory[1].itsVersionNr, 2);
  RepositoryAccess::HistoryEntry anEntry;
  repofun::findHistoryEntry(object("calder.tools", "old", "txt"), 2, anEntry);
  EXPECT_EQ(anEntry.itsVersionNr, 2);
  EXPECT_TRUE(anEntry.itsIsDeletion);
  EXPECT_EQ(text(anEntry.itsActivatedBy), "SOMEONE");
  repofun::findHistoryEntry(object("calder.tools", "old", "txt"), 7, anEntry);
  EXPECT_EQ(anEntry.itsVersionNr, 2);
  EXPECT_TRUE(failsWith(
      failureOf([&] { repofun::listHistory(object("calder.demo", "nope", "txt"), aHistory); }),
      "Failed to list history (", "40110"));

  zqtc::vector<RepositoryAccess::ObjectType> aTypes;
  repofun::listAllObjectTypes(aTypes);
  // Design-time types only: not the schedule, which is no file type.
  EXPECT_EQ(aTypes.size(), 5u);
  zqtc::set<zqtc::string> aSuffixes;
  aSuffixes.insert(zqtc::string("xml"));
  repofun::listObjectTypeSuffixes(aSuffixes);
  std::string aList;
  for (const zqtc::string& aSuffix : aSuffixes) aList += text(aSuffix) + ";";
  EXPECT_EQ(aList, "json;properties;txt;xml;");
}

// A repository of API version 1: no suffix lists of digits.
class ObjectSearchOfAnOldRepository : public ObjectChanges {
  std::vector<std::string> serverOptions() const override {
    return {"--repository-api-version", "1"};
  }
};

TEST_F(ObjectSearchOfAnOldRepository, FiltersDigitSuffixesItself) {
  ASSERT_EQ(RepositoryAccess::Connection::get().getRepositoryAPIVersion(), 1);
  ObjectMetaData aMetaData;
  ObjectVersion aVersion;
  for (const char* aSuffix : {"1", "10", "01"})
    repofun::writeObject(object("sandbox", "n", aSuffix), content("n"), true, aMetaData, aVersion);
  zqtc::vector<ObjectId> aFound;
  repofun::listInactiveObjects(repofun::inactiveSession(), zqtc::string("sandbox"),
                               zqtc::string("*"), zqtc::string("1"), aFound);
  EXPECT_EQ(names(aFound), "sandbox/n.1;");
  // Other suffixes go as the list "types".
  repofun::findObjects(RepositoryAccess::Session(), zqtc::string("calder.demo"), zqtc::string("*"),
                       zqtc::string("json"), aFound);
  EXPECT_EQ(names(aFound), "calder.demo/settings.json;");
}

}  // namespace
