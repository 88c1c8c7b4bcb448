// Repository objects: the split of workspace file names, the reading of
// reply objects (names that would leave the workspace refused), the JSON of
// request bodies and metadata files and its reading back, the printers and
// the package relations.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "kelp/base/testing/failure_message.h"
#include "kelp/objects/number_text.h"
#include "kelp/objects/object_id.h"
#include "kelp/objects/repository_user.h"
#include "kelp/objects/testing/open_workspace.h"
#include "zqt/base/sstream.h"

namespace {

using objects::ObjectId;

std::string bytes(const zqtc::string& theText) {
  return std::string(theText.data(), theText.size());
}

template <class Value>
std::string rendered(const Value& theValue) {
  zqtc_adp::stringstream aText;
  aText << theValue;
  return bytes(aText.str());
}

template <class Value>
std::string printed(const Value& theValue) {
  zqtc_adp::stringstream aText;
  theValue.print(aText);
  return bytes(aText.str());
}

zqtc::string z(const std::string& theText) { return zqtc::string(theText.data(), theText.size()); }

class ObjectsTest : public kelp_testing::OpenWorkSpaceTest {
 protected:
  void TearDown() override {
    objects::installConnectedUserSource(nullptr);
    OpenWorkSpaceTest::TearDown();
  }
  // "name|suffix|key", or the failure.
  std::string ofFile(const std::string& theRelative) {
    std::string aResult;
    const std::string aFailure = failureOf([&] {
      const ObjectId anId(z(inWorkSpace(theRelative)));
      aResult = bytes(anId.getName()) + "|" + bytes(anId.getSuffix()) + "|" + bytes(anId.getKey());
    });
    return aFailure == "(no error)" ? aResult : aFailure;
  }
  std::string ofReply(const std::string& theJson) {
    std::string aResult;
    const std::string aFailure = failureOf([&] {
      const ObjectId anId(parsed(theJson));
      aResult = bytes(anId.getWorkSpaceFileName());
    });
    return aFailure == "(no error)" ? aResult : aFailure;
  }
  void writeFile(const std::string& thePath, const std::string& theText) {
    const int aFile = open(thePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(aFile, 0) << thePath;
    ASSERT_EQ(write(aFile, theText.data(), theText.size()), static_cast<ssize_t>(theText.size()));
    close(aFile);
  }
};

TEST_F(ObjectsTest, FileNamesSplitAtTheirLastDotFollowedByAByte) {
  ASSERT_EQ(mkdir(inWorkSpace("p").c_str(), 0700), 0);
  const struct {
    const char* itsFile;
    const char* itsExpected;
  } aCases[] = {
      {"p/a.b.c", "a.b|c|p.a.b.c"},
      {"p/x", "x||p.x."},
      {"p/.project", "|project|p..project"},
      {"p/a.b.", "a|b.|p.a.b."},
      {"p/abc.", "abc.||p.abc.."},
      {"p/.", ".||p..."},
      {"p/a:b", "File: \"p/a:b\" does not represent a valid repository object."},
      {"p/a,b.c", "File: \"p/a,b.c\" does not represent a valid repository object."},
  };
  for (const auto& aCase : aCases)
    EXPECT_EQ(ofFile(aCase.itsFile), aCase.itsExpected) << aCase.itsFile;
  const ObjectId anId(z(inWorkSpace("p/v.calc")));
  EXPECT_EQ(bytes(anId.getPackage()), "p");
  EXPECT_EQ(bytes(anId.getMetaDataFileName()),
            inWorkSpace("._SYS_KELP_settings/SYS/p/v.calc.kelpMeta"));
  EXPECT_EQ(anId.getVersion().itsVersionType, objects::activeVersion);
}

// Names from the repository are checked before a file name is formed from
// them: none may reach outside the workspace or its settings folders.
TEST_F(ObjectsTest, ReplyObjectsWhoseNamesWouldLeaveTheWorkSpaceAreRefused) {
  const auto reply = [](const char* thePackage, const char* theName, const char* theSuffix) {
    return std::string("{\"package\":\"") + thePackage + "\",\"name\":\"" + theName +
           "\",\"suffix\":\"" + theSuffix + "\"}";
  };
  EXPECT_EQ(ofReply(reply("a.b", "n", "")), inWorkSpace("a/b/n"));
  EXPECT_EQ(ofReply(reply("a.\\\"b.c\\\"", "n", "s")), inWorkSpace("a/b.c/n.s"));
  EXPECT_EQ(ofReply(reply("", "..x", "y")), inWorkSpace("..x.y"));
  const char* const aRefused[][3] = {
      {"a.\\\"..\\\".\\\"..\\\"", "passwd", ""},  // components ".."
      {"\\\"..\\\"", "n", "s"},
      {"\\\".\\\"", "n", "s"},
      {"a/b", "n", "s"},
      {"/etc", "n", "s"},
      {"a", "../../x", "s"},
      {"a", "n", "s/../../x"},
      {"a", "..", ""},
      {"a", ".", ""},
      {"a", "n\\u0000x", "s"},
      {"a", "n", "s\\u0000"},
      {"\\\"\\\".a", "n", "s"},
      // '\' is a separator once the names become a path.
      {"a.\\\"..\\\\..\\\"", "n", "s"},
      {"a\\\\..", "n", "s"},
      {"a", "..\\\\..\\\\x", "s"},
      {"a", "n", "s\\\\..\\\\x"},
  };
  for (const auto& aCase : aRefused) {
    const std::string aReply = reply(aCase[0], aCase[1], aCase[2]);
    EXPECT_EQ(ofReply(aReply).rfind("Invalid repository object name: ", 0), 0u) << aReply;
  }
}

TEST_F(ObjectsTest, ReplyObjectsWithMetadataVersionAndError) {
  const json::Object& aReply = parsed(
      "{\"object\":{\"package\":\"p\",\"name\":\"n\",\"suffix\":\"s\","
      "\"version\":{\"versionType\":\"2\",\"owner\":\"U\",\"workspace\":\"\"},"
      "\"metadata\":{\"version_id\":\"7\",\"type\":\"2\",\"last_changed_at\":\"t\","
      "\"is_deletion\":\"true\"}},"
      "\"metadata\":{\"version_id\":\"1\",\"type\":\"1\",\"activated_at\":\"a\","
      "\"activated_by\":\"b\"},"
      "\"error\":{\"error-code\":\"40\",\"error-msg\":\"m\",\"error-arg\":\"g\"}}");
  const ObjectId anId(aReply);
  EXPECT_EQ(anId.getMetaData().itsVersionId, 7);  // the inner metadata wins
  EXPECT_TRUE(anId.getMetaData().itsIsDeletion);
  EXPECT_EQ(bytes(anId.getError().itsErrorCode), "40");
  EXPECT_EQ(bytes(anId.getError().itsErrorArg), "g");
  EXPECT_EQ(anId.getVersion().itsVersionType, objects::inactiveVersion);
  EXPECT_EQ(bytes(anId.getVersion().itsWorkSpace), "");
  EXPECT_EQ(rendered(anId), "{\"package\":\"p\",\"name\":\"n\",\"suffix\":\"s\"}");

  // Copies share the fields until one is changed: the change is that copy's
  // alone, the error and the derived names stay with every copy.
  ObjectId aCopy = anId;
  ObjectId aThird;
  aThird = aCopy;
  aCopy.getMetaData().itsVersionId = 9;
  aCopy.getVersion().itsOwner = z("OTHER");
  EXPECT_EQ(anId.getMetaData().itsVersionId, 7);
  EXPECT_EQ(aThird.getMetaData().itsVersionId, 7);
  EXPECT_EQ(bytes(anId.getVersion().itsOwner), "U");
  EXPECT_EQ(aCopy.getMetaData().itsVersionId, 9);
  EXPECT_EQ(bytes(aCopy.getVersion().itsOwner), "OTHER");
  EXPECT_EQ(bytes(aCopy.getError().itsErrorMsg), "m");
  EXPECT_EQ(aCopy.getWorkSpaceFileName(), anId.getWorkSpaceFileName());
  // A moved object is the empty one, which has no error either.
  const ObjectId aMoved = std::move(aThird);
  EXPECT_EQ(aMoved.getMetaData().itsVersionId, 7);
  EXPECT_EQ(bytes(aThird.getKey()), "");
  EXPECT_EQ(bytes(ObjectId().getError().itsErrorCode), "");
  EXPECT_EQ(bytes(ObjectId(parsed("{\"package\":\"p\",\"name\":\"n\",\"suffix\":\"s\"}"))
                      .getError()
                      .itsErrorCode),
            "");

  const struct {
    const char* itsJson;
    const char* itsExpected;  // the failure, or "deletion" / "no deletion"
  } aMetaData[] = {
      {"{\"version_id\":\"1\",\"type\":\"2\",\"last_changed_at\":\"t\",\"is_deletion\":\"TRUE\"}",
       "no deletion"},
      {"{\"version_id\":\"1\",\"type\":\"2\",\"last_changed_at\":\"t\",\"is_deletion\":\"1\"}",
       "no deletion"},
      {"{\"version_id\":\"1\",\"type\":\"3\",\"activated_at\":\"a\",\"activated_by\":\"b\","
       "\"is_deletion\":\"true\"}",
       "deletion"},
      {"{\"version_id\":\"1\",\"type\":\"4\"}",
       "Invalid meta data type (must be active = 1, inactive = 2 or historical = 3): 4"},
      {"{\"version_id\":\"1\",\"type\":\"1\",\"activated_at\":\"a\"}",
       "Could not find \"activated_by\" in object: \"{\"activated_at\":\"a\",\"type\":\"1\","
       "\"version_id\":\"1\"}\""},
  };
  for (const auto& aCase : aMetaData) {
    std::string aResult;
    const std::string aFailure = failureOf([&] {
      aResult =
          objects::ObjectMetaData(parsed(aCase.itsJson)).itsIsDeletion ? "deletion" : "no deletion";
    });
    EXPECT_EQ(aFailure == "(no error)" ? aResult : aFailure, aCase.itsExpected) << aCase.itsJson;
  }
  for (const char* aType : {"10", "", "0"}) {
    const std::string aJson = std::string("{\"versionType\":\"") + aType + "\"}";
    EXPECT_EQ(failureOf([&] { objects::ObjectVersion{parsed(aJson)}; }),
              std::string("Invalid version type (must be active = 1, inactive = 2 or "
                          "historical = 3): ") +
                  aType);
  }
  EXPECT_EQ(failureOf([&] {
              objects::ObjectVersion{parsed("{\"versionType\":1}")};
            }).rfind("The type of \"versionType\" is not a string", 0),
            0u);
}

TEST_F(ObjectsTest, TheJsonOfVersionsMetadataAndInfo) {
  objects::ObjectMetaData anActive;
  anActive.itsVersionId = 7;
  anActive.itsActivatedAt = z("2026/01/02");
  EXPECT_EQ(rendered(anActive),
            "{\"edit\":\"true\",\"version_id\":\"7\",\"activated_at\":\"2026\\/01\\/02\","
            "\"activated_by\":\"\",\"object_status\":\"\",\"change_number\":\"\","
            "\"released_at\":\"\",\"type\":\"1\"}");
  // The time of an inactive version goes as it stands, slashes and all; a
  // quote in it is escaped, so that it cannot end the string and break the
  // metadata file (it was written raw).
  objects::ObjectMetaData anInactive;
  anInactive.itsType = objects::inactiveVersion;
  anInactive.itsLastChangedAt = z("2026/01/02 \"x\\");
  EXPECT_EQ(rendered(anInactive),
            "{\"edit\":\"true\",\"version_id\":\"0\",\"last_changed_at\":\"2026/01/02 "
            "\\\"x\\\\\",\"is_deletion\":\"false\",\"type\":\"2\"}");
  objects::ObjectMetaData aHistorical;
  aHistorical.itsType = objects::historicalVersion;
  aHistorical.itsIsDeletion = true;
  EXPECT_EQ(rendered(aHistorical),
            "{\"edit\":\"true\",\"version_id\":\"0\",\"activated_at\":\"\",\"activated_by\":\"\","
            "\"is_deletion\":\"true\",\"object_status\":\"\",\"change_number\":\"\","
            "\"released_at\":\"\",\"type\":\"3\"}");
  objects::ObjectMetaData aBad;
  aBad.itsType = 5;
  EXPECT_EQ(failureOf([&] { rendered(aBad); }),
            "Invalid meta data type (must be active = 1, inactive = 2 or historical = 3): 5");

  objects::ObjectVersion aVersion;
  EXPECT_EQ(rendered(aVersion), "{\"versionType\":\"1\"}");
  aVersion.itsVersionType = objects::inactiveVersion;
  aVersion.itsOwner = z("U\"");
  aVersion.itsWorkSpace = z("__empty__");
  EXPECT_EQ(rendered(aVersion), "{\"versionType\":\"2\",\"owner\":\"U\\\"\",\"workspace\":\"\"}");
  EXPECT_EQ(printed(aVersion),
            "Type                    : 2 (inactive)\nWorkspace               : \n"
            "Owner                   : U\"\n");
  aVersion.itsVersionType = objects::historicalVersion;
  aVersion.itsVersionNr = 12;
  EXPECT_EQ(rendered(aVersion), "{\"versionType\":\"3\",\"versionNr\":\"12\"}");

  // The metadata file: written, read back, and its failures.
  const objects::ObjectInfo anInfo(anInactive, aVersion);
  const std::string aFile = path("info.kelpMeta");
  writeFile(aFile, bytes(*objects::toString(anInfo)));
  const objects::ObjectInfo aRead(z(aFile));
  EXPECT_EQ(bytes(aRead.itsMetaData.itsLastChangedAt), "2026/01/02 \"x\\");
  EXPECT_EQ(aRead.itsVersion.itsVersionNr, 12);
  EXPECT_EQ(rendered(aRead).substr(0, 13), "{\"metadata\":{");

  writeFile(aFile, "not json");
  EXPECT_EQ(failureOf([&] { objects::ObjectInfo{z(aFile)}; }),
            "Failed to parse meta data file:\nnot json\n");
  writeFile(aFile, "{\"metadata\":" + rendered(anActive) + "}");
  EXPECT_EQ(failureOf([&] { objects::ObjectInfo{z(aFile)}; }), "RCP nullpointer exception");
  objects::installConnectedUserSource([]() -> const zqtc::string& {
    static const zqtc::string aUser("ME");
    return aUser;
  });
  const objects::ObjectInfo aWithoutVersion(z(aFile));
  EXPECT_EQ(aWithoutVersion.itsVersion.itsVersionType, objects::inactiveVersion);
  EXPECT_EQ(bytes(aWithoutVersion.itsVersion.itsOwner), "ME");
  EXPECT_EQ(bytes(aWithoutVersion.itsVersion.itsWorkSpace), "ws");
}

TEST_F(ObjectsTest, Printers) {
  const ObjectId anId(parsed(
      "{\"package\":\"p\",\"name\":\"n\",\"suffix\":\"\",\"metadata\":{\"version_id\":\"1\","
      "\"type\":\"3\",\"activated_at\":\"a\",\"activated_by\":\"b\",\"is_deletion\":\"x\"}}"));
  EXPECT_EQ(printed(anId),
            "Object                  : n\n"
            "Package                 : p\n"
            "Meta data:\n"
            "Type:                   : 3 (historical version)\n"
            "Last activated at       : a\n"
            "Last activated by       : b\n"
            "Deletion                : false\n"
            "Object status           : \n"
            "Change number           : \n"
            "Released at             : \n"
            "Version:\n"
            "Type                    : 1 (active)\n");
  EXPECT_EQ(bytes(anId.getKey()), "p.n.");
  EXPECT_EQ(bytes(anId.getWorkSpaceFileName()), inWorkSpace("p/n"));
}

TEST(PackageRelationsTest, SubAndSuperPackages) {
  const struct {
    const char* itsFirst;
    const char* itsSecond;
    bool itsSub;
  } aCases[] = {{"a.b", "a", true},  {"ab", "a", false}, {"a", "a", false},
                {"a", "a.b", false}, {".x", "", true},   {"a.b.c", "a.b", true}};
  for (const auto& aCase : aCases) {
    EXPECT_EQ(objects::isSubPackage(zqtc::string(aCase.itsFirst), zqtc::string(aCase.itsSecond)),
              aCase.itsSub)
        << aCase.itsFirst << " " << aCase.itsSecond;
    EXPECT_EQ(objects::isSuperPackage(zqtc::string(aCase.itsSecond), zqtc::string(aCase.itsFirst)),
              aCase.itsSub);
  }
}

TEST(NumberTextTest, ReadsAsAtoiWithoutWrapping) {
  const struct {
    const char* itsText;
    std::int32_t itsValue;
  } aCases[] = {{"12", 12},
                {"  -7x", -7},
                {"+3", 3},
                {"12abc", 12},
                {"", 0},
                {"abc", 0},
                {"2147483647", 2147483647},
                {"2147483648", 2147483647},
                {"-2147483648", -2147483647 - 1},
                {"-99999999999", -2147483647 - 1},
                {"99999999999999999999", 2147483647}};
  for (const auto& aCase : aCases)
    EXPECT_EQ(objects::numberOfText(zqtc::string(aCase.itsText)), aCase.itsValue) << aCase.itsText;
}

}  // namespace
