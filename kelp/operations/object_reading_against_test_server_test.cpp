// The base operations and object reading against the test server's
// repository: the repository's facts, inactive workspaces, contents of text,
// properties and binary objects one by one and in bulk by kind of version,
// long contents staged as they come in,
// metadata of the active, historical and meant version, and the error
// replies.
#include "kelp/operations/object_reading.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kelp/base/run_logs.h"
#include "kelp/hash/content_hash.h"
#include "kelp/operations/base_operations.h"
#include "kelp/operations/object_changes.h"
#include "kelp/operations/testing/operations_fixture.h"
#include "kelp/workspace/staged_contents.h"
#include "kelp/workspace/workspace.h"

namespace {

using namespace kelp_testing;
using objects::ObjectId;
using objects::ObjectMetaData;
using objects::ObjectVersion;

class BaseOperations : public OperationsTest {};

TEST_F(BaseOperations, TheRepositorysFacts) {
  EXPECT_EQ(repofun::getDBSchemaVersion(), 40);
  zqtc::string aMin("old"), aMax("old");
  repofun::getSupportedExportVersions(aMin, aMax);
  EXPECT_EQ(text(aMin), "1");
  EXPECT_EQ(text(aMax), "2");
  zqtc::string aVendor;
  repofun::getContentVendor(aVendor);
  EXPECT_EQ(text(aVendor), "calder.example");
}

TEST_F(BaseOperations, InactiveWorkspacesAreListedAndDeleted) {
  zqtc::vector<RepositoryAccess::InactiveWorkSpace> aList;
  repofun::listInactiveWorkSpaces(zqtc::string("*"), aList);
  std::string aNames;
  for (const auto& aWorkSpace : aList)
    aNames += text(aWorkSpace.itsUser) + "/" + text(aWorkSpace.itsWorkSpace) + ";";
  EXPECT_EQ(aNames, "DEVELOPER/;DEVELOPER/ws one;");

  // In simulation nothing is deleted.
  setParameterFlag(parameters::simulate());
  testing::internal::CaptureStdout();
  repofun::deleteInactiveWorkSpace(zqtc::string("DEVELOPER"), zqtc::string("ws one"));
  testing::internal::GetCapturedStdout();
  eraseParameter(parameters::simulate());
  repofun::listInactiveWorkSpaces(zqtc::string("*"), aList);
  EXPECT_EQ(aList.size(), 2u);

  repofun::deleteInactiveWorkSpace(zqtc::string("DEVELOPER"), zqtc::string("ws one"));
  repofun::listInactiveWorkSpaces(zqtc::string("*"), aList);
  ASSERT_EQ(aList.size(), 1u);
  EXPECT_EQ(text(aList[0].itsWorkSpace), "");
  // The workspace's name, then "(" without a blank.
  EXPECT_TRUE(failsWith(failureOf([] {
                          repofun::deleteInactiveWorkSpace(zqtc::string("DEVELOPER"),
                                                           zqtc::string("ws one"));
                        }),
                        "Failed to delete inactive workspace ws one(", "40160"));
}

class ObjectReading : public OperationsTest {};

TEST_F(ObjectReading, ContentsOfTextPropertiesAndBinaryObjects) {
  ObjectMetaData aMetaData;
  RCP<zqtc::string> aContent =
      repofun::readObject(object("calder.demo", "readme", "txt"), ObjectVersion(), aMetaData);
  EXPECT_EQ(text(*aContent), "Hello, world\n");
  EXPECT_EQ(aMetaData.itsVersionId, 2);
  EXPECT_EQ(aMetaData.itsType, objects::activeVersion);
  // The repository's UTF-8 as the workspace's Latin-1.
  EXPECT_EQ(
      text(*repofun::readObject(object("calder.demo", "texts", "properties"), ObjectVersion())),
      "greeting=Gr\xFC\xDF"
      "e\n");
  EXPECT_EQ(text(*repofun::readObject(object("calder.tools", "logo", "png"), ObjectVersion())),
            std::string("\x89PNG\r\n\x1a\n\x00\xff\x00", 11));
  // A historical version by its number.
  ObjectVersion aFirst;
  aFirst.itsVersionType = objects::historicalVersion;
  aFirst.itsVersionNr = 1;
  EXPECT_EQ(text(*repofun::readObject(object("calder.demo", "readme", "txt"), aFirst)), "Hello\n");
  // Windows line ends unless lineEnd says UNIX.
  eraseParameter(parameters::lineEnd());
  EXPECT_EQ(text(*repofun::readObject(object("calder.demo", "readme", "txt"), ObjectVersion())),
            "Hello, world\r\n");
  EXPECT_TRUE(failsWith(failureOf([&] {
                          repofun::readObject(object("calder.demo", "nope", "txt"),
                                              ObjectVersion());
                        }),
                        "Failed to read object \"nope.txt\" (", "40110"));
}

TEST_F(ObjectReading, ContentFromAttachmentsPrefersTheText) {
  const ObjectId aProperties = object("p", "messages", "properties");
  const RCP<zqtc::string> anEmpty(new zqtc::string());
  const RCP<zqtc::string> aBinary(new zqtc::string("bin"));
  const RCP<zqtc::string> aText(new zqtc::string("\xC3\xA4"));
  EXPECT_EQ(repofun::contentFromAttachments(anEmpty, aBinary, true, aProperties).get(),
            aBinary.get());
  EXPECT_EQ(text(*repofun::contentFromAttachments(anEmpty, anEmpty, true, aProperties)), "");
  EXPECT_EQ(text(*repofun::contentFromAttachments(aText, aBinary, true, aProperties)), "\xE4");
  EXPECT_EQ(repofun::contentFromAttachments(aText, aBinary, false, aProperties).get(), aText.get());
  EXPECT_EQ(failureOf([&] {
              repofun::contentFromAttachments(RCP<zqtc::string>(new zqtc::string("\xE2\x82\xAC")),
                                              anEmpty, true, aProperties);
            }),
            "Could not convert CDATA of object "
            "{\"package\":\"p\",\"name\":\"messages\",\"suffix\":\"properties\"} from UTF-8 to "
            "Latin-1");
}

// With a staging, the contents of its size and more come as staged files
// with their hashes, in bulk and one by one: a text, a binary content, and
// a properties file whose UTF-8 is converted to Latin-1 across the pieces
// it is read in (a character split between two of them); a small content
// stays in memory. Each staged file goes with its content.
TEST_F(ObjectReading, LongContentsAreStagedAsTheyComeIn) {
  const std::size_t kMiB = std::size_t{1} << 20;
  std::string aText(3 * kMiB + 5, '\0');
  for (std::size_t i = 0; i < aText.size(); ++i) aText[i] = static_cast<char>('a' + i % 26);
  std::string aBinary(2 * kMiB, '\0');
  for (std::size_t i = 0; i < aBinary.size(); ++i) aBinary[i] = static_cast<char>(i * 7 + (i >> 8));
  // In UTF-8 the first e-acute's two bytes lie on both sides of 1 MiB.
  const std::string aLatin1 = std::string(kMiB - 1, 'x') + std::string(1000, '\xE9') + "end";
  struct Long {
    const char* itsName;
    const char* itsSuffix;
    const std::string& itsContent;
    bool itsIsText;
    bool itsStaged;
  };
  const std::string aSmall = "small\n";
  const Long aLongs[] = {{"long", "txt", aText, true, true},
                         {"long", "bin", aBinary, false, true},
                         {"long", "properties", aLatin1, true, true},
                         {"short", "txt", aSmall, true, false}};
  zqtc::vector<ObjectId> anObjects;
  for (const Long& aLong : aLongs) {
    ObjectMetaData aWritten;
    ObjectVersion aVersion;
    const ObjectId anObject = object("sandbox", aLong.itsName, aLong.itsSuffix);
    repofun::writeObject(
        anObject,
        RCP<zqtc::string>(new zqtc::string(aLong.itsContent.data(), aLong.itsContent.size())),
        aLong.itsIsText, aWritten, aVersion);
    anObjects.push_back(
        objectWith("sandbox", aLong.itsName, aLong.itsSuffix, objects::inactiveVersion, 0));
    anObjects.back().getVersion() = aVersion;
  }
  const std::string aStagingDirectory = text(RepositoryAccess::stagingDirectoryName(
      RepositoryAccess::WorkSpace::getWorkSpace()->getSettingsDirName()));
  for (const bool aBulk : {true, false}) {
    if (!aBulk) setParameterFlag(parameters::noBulkRead());
    {
      RepositoryAccess::ContentStaging aStaging(
          RepositoryAccess::WorkSpace::getWorkSpace()->getSettingsDirName());
      repofun::Contents aContents;
      repofun::readContents(anObjects, aContents, &aStaging);
      ASSERT_EQ(aContents.size(), 4u);
      for (std::size_t i = 0; i < anObjects.size(); ++i) {
        const repofun::Content& aContent =
            aContents.find(anObjects[i].getWorkSpaceFileName())->second;
        const std::string& anExpected = aLongs[i].itsContent;
        EXPECT_EQ(aContent.isStaged(), aLongs[i].itsStaged) << i << " " << aBulk;
        EXPECT_EQ(aContent.size(), anExpected.size()) << i << " " << aBulk;
        EXPECT_EQ(text(aContent.sha1Value()),
                  text(hash::calc(zqtc::string(anExpected.data(), anExpected.size()))))
            << i << " " << aBulk;
        std::string aRead;
        if (aContent.isStaged()) {
          RepositoryAccess::StagedContentReader aReader(*aContent.staged());
          std::size_t aCount = 0;
          while (const char* aPiece = aReader.next(aCount)) aRead.append(aPiece, aCount);
        } else {
          aRead = text(*aContent.bytes());
        }
        EXPECT_TRUE(aRead == anExpected) << i << " " << aBulk;
      }
    }
    EXPECT_TRUE(!std::filesystem::exists(aStagingDirectory) ||
                std::filesystem::is_empty(aStagingDirectory))
        << aBulk;
  }
}

TEST_F(ObjectReading, ContentsByKindOfVersionInBulkOrOneByOne) {
  // An inactive version of the own workspace "ws" to read beside the fixtures.
  ObjectMetaData aWritten;
  ObjectVersion aVersion;
  repofun::writeObject(object("sandbox", "draft", "txt"),
                       RCP<zqtc::string>(new zqtc::string("draft text\n")), true, aWritten,
                       aVersion);
  zqtc::vector<ObjectId> anObjects;
  anObjects.push_back(objectWith("calder.demo", "readme", "txt", objects::activeVersion, 2));
  anObjects.push_back(objectWith("calder.demo", "big", "txt", objects::activeVersion, 1));
  anObjects.push_back(objectWith("calder.tools", "logo", "png", objects::activeVersion, 1));
  // Read one by one in the version it names (the own inactive one).
  anObjects.push_back(objectWith("sandbox", "draft", "txt", objects::inactiveVersion, 0));
  anObjects.back().getVersion() = aVersion;
  ObjectId aHistorical = objectWith("calder.tools", "old", "txt", objects::historicalVersion, 1);
  aHistorical.getVersion().itsVersionType = objects::historicalVersion;
  aHistorical.getVersion().itsVersionNr = 1;
  anObjects.push_back(aHistorical);
  // Of no kind the repository knows: not read.
  anObjects.push_back(objectWith("calder.demo", "settings", "json", 7, 1));

  for (const bool aBulk : {true, false}) {
    if (!aBulk) setParameterFlag(parameters::noBulkRead());
    const std::size_t aBefore = repositoryCalls();
    repofun::Contents aContents;
    repofun::MetaDataMap aMetaData;
    repofun::readContentsByVersionType(anObjects, aContents, aMetaData);
    // The schema version, then one request per kind (bulk) or per object;
    // historical ones always one by one.
    EXPECT_EQ(repositoryCalls() - aBefore, aBulk ? 4u : 6u) << aBulk;
    ASSERT_EQ(aContents.size(), 5u);
    EXPECT_EQ(text(*aContents.find(anObjects[0].getWorkSpaceFileName())->second.bytes()),
              "Hello, world\n");
    EXPECT_EQ(aContents.find(anObjects[1].getWorkSpaceFileName())->second.size(), 3000u);
    EXPECT_EQ(aContents.find(anObjects[2].getWorkSpaceFileName())->second.size(), 11u);
    EXPECT_EQ(text(*aContents.find(anObjects[3].getWorkSpaceFileName())->second.bytes()),
              "draft text\n");
    EXPECT_EQ(text(*aContents.find(aHistorical.getWorkSpaceFileName())->second.bytes()), "old\n");
    EXPECT_EQ(aMetaData.find(anObjects[0].getWorkSpaceFileName())->second.itsVersionId, 2);
    EXPECT_EQ(aMetaData.find(anObjects[3].getWorkSpaceFileName())->second.itsType,
              objects::inactiveVersion);
  }
  // An empty list asks only for the schema version.
  const std::size_t aBefore = repositoryCalls();
  repofun::Contents aContents;
  repofun::readContents(zqtc::vector<ObjectId>(), aContents);
  EXPECT_EQ(repositoryCalls() - aBefore, 1u);
  EXPECT_TRUE(aContents.empty());
}

TEST_F(ObjectReading, ABulkReadOfAMissingObjectReportsEachErrorObjectAndChangesNothing) {
  zqtc::vector<ObjectId> anObjects;
  anObjects.push_back(objectWith("calder.demo", "readme", "txt", objects::activeVersion, 2));
  anObjects.push_back(objectWith("calder.demo", "nope", "txt", objects::activeVersion, 1));
  repofun::Contents aContents;
  repofun::MetaDataMap aMetaData;
  const std::string aFailure =
      failureOf([&] { repofun::readContentsByVersionType(anObjects, aContents, aMetaData); });
  EXPECT_EQ(aFailure.rfind("Failed to read objects (40110): ", 0), 0u) << aFailure;
  EXPECT_NE(aFailure.find("\nSuccessfuly read 1 of 2 objects.\nError objects (1):\nnope.txt ("),
            std::string::npos)
      << aFailure;
  EXPECT_EQ(aFailure.back(), '\n');
  EXPECT_TRUE(aContents.empty());
  EXPECT_TRUE(aMetaData.empty());
}

TEST_F(ObjectReading, ABulkReadOfManyMissingObjectsNamesTheFirstAndSaysWhereTheOthersAre) {
  // A reply of 2,000 error objects: the message names the first ten, then
  // says how many there are and where the reply lists them all.
  constexpr int kMissing = 2000;
  zqtc::vector<ObjectId> anObjects;
  anObjects.push_back(objectWith("calder.demo", "readme", "txt", objects::activeVersion, 2));
  for (int i = 0; i < kMissing; ++i) {
    anObjects.push_back(objectWith("calder.demo", "gone" + std::to_string(10000 + i), "txt",
                                   objects::activeVersion, 1));
  }
  for (const bool aTrace : {false, true}) {
    if (aTrace) setParameterFlag(parameters::trace());
    repofun::Contents aContents;
    const std::string aFailure = failureOf([&] { repofun::readContents(anObjects, aContents); });
    EXPECT_EQ(aFailure.rfind("Failed to read objects (40110): 2000 objects could not be read: ", 0),
              0u)
        << aFailure.substr(0, 300);
    EXPECT_NE(aFailure.find("\nSuccessfuly read 1 of 2001 objects.\nError objects (2000):\n"
                            "gone10000.txt (40110): "),
              std::string::npos);
    EXPECT_NE(aFailure.find("\ngone10009.txt (40110): "), std::string::npos);
    EXPECT_EQ(aFailure.find("\ngone10010.txt"), std::string::npos);
    const std::string aLast =
        aTrace ? "\n(the first 10 of 2000 are shown; the reply in the trace log lists them all)\n"
               : "\n(the first 10 of 2000 are shown; with --trace the trace log holds the reply, "
                 "which lists them all)\n";
    ASSERT_GE(aFailure.size(), aLast.size());
    EXPECT_EQ(aFailure.substr(aFailure.size() - aLast.size()), aLast);
    EXPECT_LT(aFailure.size(), 2000u);
    EXPECT_TRUE(aContents.empty());
    if (aTrace) {
      // The trace log holds the reply with every error object.
      const std::string aLog = text(traceLog().str());
      EXPECT_NE(aLog.find("gone11999"), std::string::npos);
    }
  }
}

TEST_F(ObjectReading, MetadataOfTheActiveHistoricalAndTimedVersions) {
  const ObjectId aReadme = object("calder.demo", "readme", "txt");
  ObjectMetaData aMetaData;
  ObjectVersion aVersion;
  EXPECT_TRUE(repofun::readObjectMetadataIfExists(aReadme, aMetaData, aVersion));
  EXPECT_EQ(aMetaData.itsVersionId, 2);
  ObjectMetaData anUntouched;
  anUntouched.itsVersionId = 99;
  EXPECT_FALSE(repofun::readObjectMetadataIfExists(object("calder.demo", "nope", "txt"),
                                                   anUntouched, aVersion));
  EXPECT_EQ(anUntouched.itsVersionId, 99);
  EXPECT_TRUE(failsWith(failureOf([&] {
                          repofun::readActiveObjectMetadata(object("calder.demo", "nope", "txt"),
                                                            aMetaData);
                        }),
                        "Failed to read active object meta data (", "40110"));

  repofun::readHistoricalObjectMetadata(aReadme, 1, aMetaData, aVersion);
  EXPECT_EQ(aMetaData.itsVersionId, 1);
  // The version that deletes the object answers 40132: its deletion record.
  const ObjectId anOld = object("calder.tools", "old", "txt");
  ObjectMetaData aDeletion;
  aDeletion.itsActivatedBy = zqtc::string("someone");
  aDeletion.itsObjectStatus = zqtc::string("kept");
  ObjectVersion aDeletionVersion;
  aDeletionVersion.itsOwner = zqtc::string("kept");
  repofun::readHistoricalObjectMetadata(anOld, 2, aDeletion, aDeletionVersion);
  EXPECT_TRUE(aDeletion.itsIsDeletion);
  EXPECT_EQ(aDeletion.itsVersionId, 2);
  EXPECT_EQ(aDeletion.itsType, objects::historicalVersion);
  EXPECT_EQ(text(aDeletion.itsActivatedBy), "");
  EXPECT_EQ(text(aDeletion.itsObjectStatus), "kept");
  EXPECT_EQ(aDeletionVersion.itsVersionType, objects::historicalVersion);
  EXPECT_EQ(aDeletionVersion.itsVersionNr, 2);
  EXPECT_EQ(text(aDeletionVersion.itsOwner), "kept");
  EXPECT_TRUE(
      failsWith(failureOf([&] { repofun::readHistoricalObjectMetadata(aReadme, 9, aMetaData); }),
                "Failed to read historical (version number: 9) object meta data of "
                "object \"readme.txt\" (",
                "40110"));

  repofun::readHistoricalObjectMetadataAt(aReadme, zqtc::string("2025-03-15 00:00:00.0000000"),
                                          aMetaData, aVersion);
  EXPECT_EQ(aMetaData.itsVersionId, 1);
  // No version at that time answers 40112: the record of no version.
  repofun::readHistoricalObjectMetadataAt(aReadme, zqtc::string("2020-01-01 00:00:00.0000000"),
                                          aMetaData, aVersion);
  EXPECT_EQ(aMetaData.itsVersionId, 0);
  EXPECT_TRUE(aMetaData.itsIsDeletion);
  EXPECT_EQ(aVersion.itsVersionType, objects::historicalVersion);
  EXPECT_EQ(aVersion.itsVersionNr, 0);
}

TEST_F(ObjectReading, ExistenceLatestVersionAndTheMeantVersion) {
  EXPECT_TRUE(repofun::existsObject(object("calder.demo", "readme", "txt")));
  EXPECT_FALSE(repofun::existsObject(object("calder.tools", "old", "txt")));
  EXPECT_FALSE(repofun::existsObject(object("calder.demo", "nope", "txt")));
  EXPECT_EQ(repofun::getNumberOfLatestVersion(object("calder.demo", "readme", "txt")), 2);
  // An object that never had a version: -1, no failure.
  EXPECT_EQ(repofun::getNumberOfLatestVersion(object("calder.demo", "nope", "txt")), -1);

  struct Case {
    const char* itsName;
    std::int32_t itsType, itsVersionId;
    std::int32_t itsKind, itsNumber, itsMetaDataVersionId;
    bool itsDeletion;
  };
  // readme: exists, latest 2 (current 3); old: gone, latest 2 (current -1);
  // nope: never had a version (latest -1, current 0).
  const Case aCases[] = {
      {"nope", objects::activeVersion, 0, objects::historicalVersion, 0, 0, true},
      {"nope", objects::inactiveVersion, 1, objects::historicalVersion, 0, 0, true},
      {"readme", objects::activeVersion, 2, objects::historicalVersion, 2, 2, false},
      {"readme", objects::inactiveVersion, 2, objects::historicalVersion, 1, 1, false},
      {"readme", objects::activeVersion, 0, objects::activeVersion, 0, 2, false},
      {"old", objects::activeVersion, 0, objects::historicalVersion, 2, 2, true},
      {"old", objects::historicalVersion, 1, objects::historicalVersion, 1, 1, false},
  };
  for (const Case& aCase : aCases) {
    const ObjectId anObject =
        objectWith(std::string(aCase.itsName) == "old" ? "calder.tools" : "calder.demo",
                   aCase.itsName, "txt", aCase.itsType, aCase.itsVersionId);
    ObjectMetaData aMetaData;
    ObjectVersion aVersion;
    objects::readMetadata(anObject, aMetaData, aVersion);
    SCOPED_TRACE(std::string(aCase.itsName) + " " + std::to_string(aCase.itsType) + " " +
                 std::to_string(aCase.itsVersionId));
    EXPECT_EQ(aVersion.itsVersionType, aCase.itsKind);
    EXPECT_EQ(aVersion.itsVersionNr, aCase.itsNumber);
    EXPECT_EQ(aMetaData.itsVersionId, aCase.itsMetaDataVersionId);
    EXPECT_EQ(aMetaData.itsIsDeletion, aCase.itsDeletion);
  }
}

}  // namespace
