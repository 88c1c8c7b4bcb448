// The config and status files: their text on disk, what reading keeps and
// refuses, tracking packages, the status records.
#include "kelp/workspace/workspace_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "kelp/base/testing/failure_message.h"
#include "kelp/hash/content_hash.h"
#include "kelp/workspace/testing/workspace_fixture.h"
#include "zqt/base/iostream.h"

namespace {

using RepositoryAccess::WorkSpaceConfigFile;
using RepositoryAccess::WorkSpaceStatusFile;
using testing_support::readWholeFile;
using testing_support::writeTestFile;

class WorkSpaceFilesTest : public kelp_testing::WorkSpaceTest {
 protected:
  // A config file read from theText.
  RCP<WorkSpaceConfigFile> configOf(const std::string& theText) {
    writeTestFile(path("config"), theText);
    RCP<WorkSpaceConfigFile> aConfig(new WorkSpaceConfigFile(zpath("config")));
    aConfig->read();
    return aConfig;
  }
  std::string configFailure(const std::string& theText) {
    return failureOf([&] { configOf(theText); });
  }
  // What theCall prints on standard output.
  template <class TheCall>
  static std::string printed(TheCall&& theCall) {
    testing::internal::CaptureStdout();
    theCall();
    zqtc::cout().flush();
    return testing::internal::GetCapturedStdout();
  }
  const zqtc::string itsWorkSpace{"/r/ws"};
};

TEST_F(WorkSpaceFilesTest, ANewConfigFileOnDisk) {
  WorkSpaceConfigFile aConfig(zpath("config"), zqtc::string("ws"), zqtc::string("k"),
                              zqtc::string("h:30015"), zqtc::string("u"),
                              RCP<Version>(new Version(getClientFormatVersion())));
  aConfig.write();
  EXPECT_EQ(readWholeFile(path("config")),
            "{\n\"name\":\"ws\",\n\"hostname\":\"h:30015\",\n\"user\":\"u\",\n\"database\":\"\",\n"
            "\"key\":\"k\",\n\"client_format_version\":\"0001.0001.0000\",\n"
            "\"trackedPackages\":[]\n}\n");
  EXPECT_EQ(testing_support::permissionBits(path("config")), 0600u);
}

// Unknown members survive a track and a write; a file without a client
// format version gets the running one when it is written again.
TEST_F(WorkSpaceFilesTest, UnknownMembersAndTheFormatVersion) {
  RCP<WorkSpaceConfigFile> aConfig = configOf(
      "{\"name\":\"ws\",\"comment\":\"keep\",\"trackedPackages\":[\"p\"],\"zz\":[1,{\"b\":true}],"
      "\"key\":\"k\"}");
  EXPECT_TRUE(aConfig->getClientFormatVersion().isNull());
  EXPECT_EQ(aConfig->getKey(), "k");
  EXPECT_EQ(aConfig->getHostName(), "");
  EXPECT_FALSE(aConfig->isModified());
  zqtc::set<zqtc::string> aRemoved;
  aConfig->trackPackage(zqtc::string("q"), aRemoved);
  EXPECT_TRUE(aConfig->isModified());
  aConfig->write();
  EXPECT_FALSE(aConfig->isModified());
  EXPECT_EQ(readWholeFile(path("config")),
            "{\n\"name\":\"ws\",\n\"hostname\":\"\",\n\"user\":\"\",\n\"database\":\"\",\n"
            "\"key\":\"k\",\n\"client_format_version\":\"0001.0001.0000\",\n"
            "\"trackedPackages\":[\"p\",\n\"q\"],\n\"comment\":\"keep\",\n"
            "\"zz\":[1,{\"b\":true}]\n}\n");
  // And it reads back as it was.
  const std::string aWritten = readWholeFile(path("config"));
  RCP<WorkSpaceConfigFile> anAgain(new WorkSpaceConfigFile(zpath("config")));
  anAgain->read();
  EXPECT_EQ(anAgain->getTrackedPackages().size(), 2u);
  anAgain->write();
  EXPECT_EQ(readWholeFile(path("config")), aWritten);
}

TEST_F(WorkSpaceFilesTest, WhatTheConfigReaderRefuses) {
  const std::string aFile = path("config");
  EXPECT_EQ(configFailure(""), "Could not parse workspace file \"" + aFile + "\"");
  EXPECT_EQ(configFailure("[1]"), "Could not parse workspace file \"" + aFile + "\"");
  EXPECT_EQ(configFailure("{\"trackedPackages\":[]}"),
            "Could not find \"name\" in object: \"{\"trackedPackages\":[]}\"");
  EXPECT_EQ(configFailure("{\"name\":\"ws\"}"),
            "Could not find \"trackedPackages\" in object: \"{\"name\":\"ws\"}\"");
  EXPECT_EQ(configFailure("{\"name\":\"ws\",\"key\":1,\"trackedPackages\":[]}"),
            "The type of \"key\" is not a string in: "
            "\"{\"key\":1,\"name\":\"ws\",\"trackedPackages\":[]}\"");
  EXPECT_EQ(configFailure("{\"name\":\"ws\",\"trackedPackages\":[1]}"), "The type is wrong");
  EXPECT_EQ(configFailure("{\"name\":\"ws\",\"client_format_version\":\"0002.0000.0000\","
                          "\"trackedPackages\":[]}"),
            "Outdated Kelp version (Kelp client format version: 1.1.0, workspace file client "
            "format version: 2.0.0");
  EXPECT_EQ(configFailure("{\"name\":\"ws\",\"client_format_version\":\"2.0\","
                          "\"trackedPackages\":[]}"),
            "Bad version: 2.0, expected version of the format: "
            "[0-9][0-9][0-9][0-9].[0-9][0-9][0-9][0-9].[0-9][0-9][0-9][0-9]");
  RCP<WorkSpaceConfigFile> aNewer = configOf(
      "{\"name\":\"ws\",\"client_format_version\":\"0001.0009.0000\",\"trackedPackages\":[]}");
  EXPECT_EQ(aNewer->getClientFormatVersion()->getMinor(), 9);
}

TEST_F(WorkSpaceFilesTest, TrackingPackages) {
  RCP<WorkSpaceConfigFile> aConfig =
      configOf("{\"name\":\"ws\",\"trackedPackages\":[\"a\",\"x.b\",\"x.c\",\"xy\"]}");
  zqtc::set<zqtc::string> aRemoved;
  EXPECT_EQ(printed([&] { aConfig->trackPackage(zqtc::string("a.b"), aRemoved); }),
            "Package \"a.b\" is already tracked (the tracked package \"a\" is a super package of "
            "it).\n");
  EXPECT_EQ(printed([&] { aConfig->trackPackage(zqtc::string("a"), aRemoved); }),
            "Package \"a\" is already tracked.\n");
  EXPECT_FALSE(aConfig->isModified());
  EXPECT_EQ(printed([&] { aConfig->trackPackage(zqtc::string("x"), aRemoved); }), "");
  EXPECT_EQ(aRemoved.size(), 2u);
  EXPECT_TRUE(aRemoved.find(zqtc::string("x.b")) != aRemoved.end());
  EXPECT_TRUE(aConfig->isModified());
  aRemoved.clear();
  aConfig->trackPackage(zqtc::string("ab"), aRemoved);
  EXPECT_TRUE(aRemoved.empty());
  EXPECT_EQ(printed([&] { aConfig->untrackPackage(zqtc::string("x.b")); }),
            "Package \"x.b\" is already untracked.\n");
  aConfig->untrackPackage(zqtc::string("xy"));
  std::string aTracked;
  for (const zqtc::string& aPackage : aConfig->getTrackedPackages()) {
    aTracked += "<" + std::string(aPackage.c_str()) + ">";
  }
  EXPECT_EQ(aTracked, "<a><ab><x>");
}

// Package names with quoted components (and any other text) are written
// escaped: before, a."b.c" went out raw and the next run could not read
// the config file any more.
TEST_F(WorkSpaceFilesTest, EveryStringIsWrittenEscaped) {
  const zqtc::string aQuoted("a.\"b.c\".d");
  const zqtc::string aControl("p\\q/\r\t");
  {
    WorkSpaceConfigFile aConfig(zpath("config"), zqtc::string("w\"s"), zqtc::string("k\n"),
                                zqtc::string(), zqtc::string(), RCP<Version>());
    zqtc::set<zqtc::string> aRemoved;
    aConfig.trackPackage(aQuoted, aRemoved);
    aConfig.trackPackage(aControl, aRemoved);
    aConfig.write();
  }
  WorkSpaceConfigFile aRead(zpath("config"));
  aRead.read();
  EXPECT_EQ(aRead.getName(), "w\"s");
  EXPECT_EQ(aRead.getKey(), "k\n");
  EXPECT_TRUE(aRead.getTrackedPackages().find(aQuoted) != aRead.getTrackedPackages().end());
  EXPECT_TRUE(aRead.getTrackedPackages().find(aControl) != aRead.getTrackedPackages().end());
  // File names in the status file too ('\\' is a separator to the tool).
  const zqtc::string aFile = itsWorkSpace + "/pkg/\"odd\"/name\x01\xC3\xA4.txt";
  {
    WorkSpaceStatusFile aStatus(zpath("status"), zqtc::string("ws"), itsWorkSpace);
    aStatus.setFileStatus(aFile, zqtc::string("1.2.3.4.5"), zqtc::string("t"), 3);
    aStatus.addConflict(aFile);
    aStatus.write();
  }
  WorkSpaceStatusFile aStatus(zpath("status"), itsWorkSpace);
  aStatus.read();
  EXPECT_EQ(aStatus.getBaseVersion(aFile), 3);
  EXPECT_TRUE(aStatus.getConflicts().find(aFile) != aStatus.getConflicts().end());
}

TEST_F(WorkSpaceFilesTest, TheStatusFileOnDisk) {
  WorkSpaceStatusFile anEmpty(zpath("status"), zqtc::string("ws"), itsWorkSpace);
  anEmpty.write();
  EXPECT_EQ(readWholeFile(path("status")),
            "{\n\"name\":\"ws\",\n\"filenames\":[],\n\"conflicts\":[]\n}\n");
  WorkSpaceStatusFile aStatus(zpath("status"), zqtc::string("ws"), itsWorkSpace);
  aStatus.setFileStatus(zqtc::string("/r/ws/p/b.txt"), zqtc::string("1.2.3.4.5"),
                        zqtc::string("2020-06-01 09:05:03.007 UTC"), 7);
  aStatus.setFileStatus(zqtc::string("/r/ws/a.txt"), zqtc::string("9.9.9.9.9"), zqtc::string(), 0);
  aStatus.addConflict(zqtc::string("/r/ws/p/b.txt"));
  aStatus.addConflict(zqtc::string("/r/ws/a.txt"));
  aStatus.write();
  EXPECT_EQ(readWholeFile(path("status")),
            "{\n\"name\":\"ws\",\n\"filenames\":["
            "{\"filename\":\"a.txt\",\"sha1value\":\"9.9.9.9.9\",\"timest\":\"\","
            "\"baseversion\":\"0\"},\n"
            "{\"filename\":\"p\\/b.txt\",\"sha1value\":\"1.2.3.4.5\","
            "\"timest\":\"2020-06-01 09:05:03.007 UTC\",\"baseversion\":\"7\"}],\n"
            "\"conflicts\":[\"a.txt\",\n\"p\\/b.txt\"]\n}\n");
}

TEST_F(WorkSpaceFilesTest, ReadingStatusRecords) {
  writeTestFile(path("status"),
                "{\"name\":\"ws\",\"filenames\":["
                "{\"filename\":\"a.txt\",\"sha1value\":\"1\",\"timest\":\"t\"},"
                "{\"filename\":\"p\\\\b.txt\",\"sha1value\":\"2\",\"timest\":\"\","
                "\"baseversion\":\"12x\"},"
                "{\"filename\":\"a.txt\",\"sha1value\":\"later\",\"timest\":\"\"}],"
                "\"conflicts\":[\"p/b.txt\"],\"extra\":{\"k\":\"v\"}}");
  WorkSpaceStatusFile aStatus(zpath("status"), itsWorkSpace);
  aStatus.read();
  EXPECT_EQ(aStatus.getBaseVersion(zqtc::string("/r/ws/a.txt")), 0);
  EXPECT_EQ(aStatus.getSha1Value(zqtc::string("/r/ws/a.txt")), "1");
  EXPECT_EQ(aStatus.getBaseVersion(zqtc::string("/r/ws/p/b.txt")), 12);
  EXPECT_EQ(aStatus.getTimeStamp(zqtc::string("/r/ws/a.txt")), "t");
  EXPECT_EQ(aStatus.getRecords().size(), 2u);
  EXPECT_FALSE(aStatus.isModified());
  EXPECT_EQ(aStatus.getBaseVersion(zqtc::string("/r/ws/none")), 0);
  EXPECT_EQ(failureOf([&] { aStatus.getSha1Value(zqtc::string("/r/ws/none")); }),
            "Could not find hash status information for file: \"/r/ws/none\" in workspace file.");
  EXPECT_EQ(failureOf([&] { aStatus.getTimeStamp(zqtc::string("/r/ws/none")); }),
            "Could not find time stamp status information for file: \"/r/ws/none\" in workspace "
            "file.");
  aStatus.write();
  EXPECT_NE(readWholeFile(path("status")).find(",\n\"extra\":{\"k\":\"v\"}\n}\n"),
            std::string::npos);
}

// The records are read one at a time; what the reader refuses it refuses
// as a reader of the whole file, each failure showing the object whole.
TEST_F(WorkSpaceFilesTest, WhatTheStatusReaderRefuses) {
  const std::string aFile = path("status");
  const std::string aRecord = "{\"filename\":\"a\",\"sha1value\":\"1\",\"timest\":\"\"}";
  const struct {
    std::string itsText;
    std::string itsFailure;
  } aCases[] = {
      {"", "Could not parse workspace file \"" + aFile + "\""},
      {"{\"name\":\"ws\",\"filenames\":[" + aRecord + ",{\"filename\":}",
       "Could not parse workspace file \"" + aFile + "\""},
      {"{\"filenames\":[" + aRecord + "],\"conflicts\":[]}",
       "Could not find \"name\" in object: \"{\"conflicts\":[],\"filenames\":[{\"filename\":\"a\","
       "\"sha1value\":\"1\",\"timest\":\"\"}]}\""},
      {"{\"name\":\"ws\",\"filenames\":[" + aRecord + "]}",
       "Could not find \"conflicts\" in object: \"{\"filenames\":[{\"filename\":\"a\","
       "\"sha1value\":\"1\",\"timest\":\"\"}],\"name\":\"ws\"}\""},
      {"{\"name\":\"ws\",\"conflicts\":[]}",
       "Could not find \"filenames\" in object: \"{\"conflicts\":[],\"name\":\"ws\"}\""},
      {"{\"name\":\"ws\",\"filenames\":{},\"conflicts\":[]}",
       "The type of \"filenames\" is not a list in: \"{\"conflicts\":[],\"filenames\":{},"
       "\"name\":\"ws\"}\""},
      {"{\"name\":\"ws\",\"filenames\":[" + aRecord + ",],\"conflicts\":[]}", "The type is wrong"},
      {"{\"name\":\"ws\",\"filenames\":[" + aRecord +
           ",{\"filename\":\"b\",\"timest\":\"\"}],"
           "\"conflicts\":[]}",
       "Could not find \"sha1value\" in object: \"{\"filename\":\"b\",\"timest\":\"\"}\""},
  };
  for (const auto& aCase : aCases) {
    writeTestFile(aFile, aCase.itsText);
    WorkSpaceStatusFile aStatus(zpath("status"), itsWorkSpace);
    EXPECT_EQ(failureOf([&] { aStatus.read(); }), aCase.itsFailure) << aCase.itsText;
  }
}

// Many records, each read on its own, come back as they were written.
TEST_F(WorkSpaceFilesTest, ManyStatusRecordsReadBack) {
  {
    WorkSpaceStatusFile aStatus(zpath("status"), zqtc::string("ws"), itsWorkSpace);
    for (int i = 0; i < 3000; ++i) {
      const std::string aName = "/r/ws/p" + std::to_string(i % 7) + "/f" + std::to_string(i);
      aStatus.setFileStatus(zqtc::string(aName.c_str()),
                            zqtc::string(("h" + std::to_string(i * 31)).c_str()),
                            zqtc::string(("t" + std::to_string(i)).c_str()), i);
    }
    aStatus.addConflict(zqtc::string("/r/ws/p1/f1"));
    aStatus.write();
  }
  WorkSpaceStatusFile aStatus(zpath("status"), itsWorkSpace);
  aStatus.read();
  ASSERT_EQ(aStatus.getRecords().size(), 3000u);
  for (int i = 0; i < 3000; ++i) {
    const std::string aName = "/r/ws/p" + std::to_string(i % 7) + "/f" + std::to_string(i);
    const zqtc::string aFile(aName.c_str());
    ASSERT_EQ(aStatus.getSha1Value(aFile), ("h" + std::to_string(i * 31)).c_str()) << aName;
    ASSERT_EQ(aStatus.getTimeStamp(aFile), ("t" + std::to_string(i)).c_str()) << aName;
    ASSERT_EQ(aStatus.getBaseVersion(aFile), i) << aName;
  }
  EXPECT_EQ(aStatus.getConflicts().size(), 1u);
  EXPECT_EQ(aStatus.getName(), "ws");
}

// What reading theText as the status file gives: the failure, or the name,
// the records, the conflicts and, with theWriteBack, the text written back
// (the kept members; each write is synced, hence not for every text).
std::string statusReadOf(const std::string& theFile, const zqtc::string& theZFile,
                         const zqtc::string& theWorkSpace, const std::string& theText,
                         bool theWriteBack = true) {
  writeTestFile(theFile, theText);
  WorkSpaceStatusFile aStatus(theZFile, theWorkSpace);
  const std::string aFailure = failureOf([&] { aStatus.read(); });
  if (aFailure != "(no error)") return "failure: " + aFailure;
  std::string aRead = std::string("name ") + aStatus.getName().c_str() + "\n";
  for (const auto& aRecord : aStatus.getRecords()) {
    aRead += std::string(aRecord.first.c_str(), aRecord.first.size()) + " | " +
             aRecord.second.itsSha1Value.c_str() + " | " + aRecord.second.itsTimeStamp.c_str() +
             " | " + std::to_string(aRecord.second.itsBaseVersion) + "\n";
  }
  for (const zqtc::string& aConflict : aStatus.getConflicts())
    aRead += std::string("conflict ") + aConflict.c_str() + "\n";
  if (!theWriteBack) return aRead;
  aStatus.write();
  return aRead + readWholeFile(theFile);
}

// The text write makes is read in one pass of its own; a leading blank
// sends the same text to the general JSON reader. Cut at every length (as
// a kill can leave it) and with each of a set of bytes put at every place,
// the two read or refuse every text alike.
TEST_F(WorkSpaceFilesTest, TheWrittenStatusTextReadsAsTheGeneralReaderReadsIt) {
  {
    WorkSpaceStatusFile aStatus(zpath("status"), zqtc::string("ws"), itsWorkSpace);
    aStatus.setFileStatus(zqtc::string("/r/ws/p/a"), zqtc::string("h1"), zqtc::string("t1"), 7);
    aStatus.setFileStatus(zqtc::string("/r/ws/p/\xc3\xa9t\xc3\xa9"), zqtc::string("h2"),
                          zqtc::string(""), -12);
    aStatus.setFileStatus(zqtc::string("/r/ws/q/b"), zqtc::string("h3"), zqtc::string("t3"), 0);
    aStatus.addConflict(zqtc::string("/r/ws/p/a"));
    aStatus.addConflict(zqtc::string("/r/ws/q/b"));
    aStatus.write();
  }
  const std::string aWritten = readWholeFile(path("status"));
  const std::string aFile = path("status");
  const zqtc::string aZFile = zpath("status");
  const auto aCompare = [&](const std::string& theText, bool theWriteBack = true) {
    const std::string aRead = statusReadOf(aFile, aZFile, itsWorkSpace, theText, theWriteBack);
    const std::string aGeneral =
        statusReadOf(aFile, aZFile, itsWorkSpace, " " + theText, theWriteBack);
    ASSERT_EQ(aRead, aGeneral) << "text: " << theText;
  };
  ASSERT_NE(statusReadOf(aFile, aZFile, itsWorkSpace, aWritten).rfind("failure", 0), 0u)
      << statusReadOf(aFile, aZFile, itsWorkSpace, aWritten);
  aCompare(aWritten);
  for (std::size_t aLength = 0; aLength < aWritten.size(); ++aLength)
    aCompare(aWritten.substr(0, aLength));
  const char kBytes[] = {'"', '\\', '/', ',', ']', '}', '{', '\n', ' ', 'x', '\0', '-', '9'};
  for (std::size_t i = 0; i < aWritten.size(); ++i) {
    for (const char aByte : kBytes) {
      std::string aChanged = aWritten;
      if (aChanged[i] == aByte) continue;
      aChanged[i] = aByte;
      aCompare(aChanged, false);
    }
  }
  // A value past nine digits, an escape, no records, a kept member.
  aCompare(
      "{\n\"name\":\"ws\",\n\"filenames\":[{\"filename\":\"a\",\"sha1value\":\"h\","
      "\"timest\":\"t\",\"baseversion\":\"99999999999\"}],\n\"conflicts\":[]\n}\n");
  aCompare("{\n\"name\":\"w\\\"s\",\n\"filenames\":[],\n\"conflicts\":[\"c\\\\d\"]\n}\n");
  aCompare("{\n\"name\":\"ws\",\n\"filenames\":[],\n\"conflicts\":[]\n}\n");
  aCompare("{\n\"name\":\"ws\",\n\"filenames\":[],\n\"conflicts\":[],\n\"zz\":[1]\n}\n");
}

// The one-pass reader looks at a string's bytes sixteen at a time where the
// text has that many left. Values far longer than that, with escapes at
// every offset of such a step, non-ASCII bytes and a time stamp of 300
// bytes, read alike by both readers; so does the text cut at every length,
// with each of a set of bytes put at every place, and with each escape
// made another one (or cut), whether JSON takes it or not.
TEST_F(WorkSpaceFilesTest, LongValuesReadAsTheGeneralReaderReadsThem) {
  {
    WorkSpaceStatusFile aStatus(zpath("status"), zqtc::string("ws"), itsWorkSpace);
    // Slashes after 1, 2, ... 17 bytes: one at each offset of a step.
    std::string aName = "/r/ws/p/";
    for (int i = 1; i <= 17; ++i) aName += std::string(static_cast<std::size_t>(i), 'n') + "/";
    aName += "\xc3\xa9t\xc3\xa9";
    std::string aStamp;
    for (int i = 0; i < 100; ++i) aStamp += "t\xc3\xa9";
    aStatus.setFileStatus(zqtc::string(aName.c_str()), zqtc::string(std::string(40, 'h').c_str()),
                          zqtc::string(aStamp.c_str()), 123456789);
    aStatus.setFileStatus(zqtc::string("/r/ws/q/sixteen-bytes-long"),
                          zqtc::string("0123456789abcdef"), zqtc::string("0123456789abcde"), 1);
    aStatus.addConflict(zqtc::string(aName.c_str()));
    aStatus.write();
  }
  const std::string aWritten = readWholeFile(path("status"));
  const std::string aFile = path("status");
  const zqtc::string aZFile = zpath("status");
  const auto aCompare = [&](const std::string& theText) {
    const std::string aRead = statusReadOf(aFile, aZFile, itsWorkSpace, theText, false);
    ASSERT_EQ(aRead, statusReadOf(aFile, aZFile, itsWorkSpace, " " + theText, false))
        << "text: " << theText;
  };
  const std::string aRead = statusReadOf(aFile, aZFile, itsWorkSpace, aWritten, false);
  ASSERT_EQ(aRead.rfind("failure", 0), std::string::npos) << aRead;
  EXPECT_NE(aRead.find("/r/ws/p/n/nn/nnn/"), std::string::npos) << aRead;
  aCompare(aWritten);
  for (std::size_t aLength = 0; aLength < aWritten.size(); ++aLength)
    aCompare(aWritten.substr(0, aLength));
  const char kBytes[] = {'"', '\\', '/', 'x', '\xe9', '\0'};
  for (std::size_t i = 0; i < aWritten.size(); ++i) {
    for (const char aByte : kBytes) {
      std::string aChanged = aWritten;
      if (aChanged[i] == aByte) continue;
      aChanged[i] = aByte;
      aCompare(aChanged);
    }
  }
  const char* const kEscapes[] = {"\\\\", "\\\"", "\\u002f", "\\n", "\\x", "\\"};
  for (std::size_t i = aWritten.find("\\/"); i != std::string::npos;
       i = aWritten.find("\\/", i + 1)) {
    for (const char* anEscape : kEscapes) {
      std::string aChanged = aWritten;
      aChanged.replace(i, 2, anEscape);
      aCompare(aChanged);
    }
  }
}

// The one-pass reader copies a value over the text it has read where the
// text has room for it, else into the arena: workspace directories from
// shorter than a record's quotes and member names to far longer, so that
// the names fit over the text always, at times and never. Each read
// matches the general reader's, every string ends with its zero, and the
// values stay what they are once the text is gone.
TEST_F(WorkSpaceFilesTest, ValuesOverTheTextAndInTheArenaReadAlike) {
  const std::string aFile = path("status");
  const zqtc::string aZFile = zpath("status");
  for (const std::size_t aLength : {2, 40, 52, 56, 60, 200}) {
    const zqtc::string aWorkSpace(("/r/" + std::string(aLength, 'w')).c_str());
    const std::string aPrefix = std::string(aWorkSpace.c_str()) + "/";
    {
      WorkSpaceStatusFile aStatus(aZFile, zqtc::string("ws"), aWorkSpace);
      for (int i = 0; i < 40; ++i) {
        // Slashes that the text escapes, names short and long.
        const std::string aName = aPrefix + "p" + std::to_string(i % 3) + "/d/" +
                                  std::string(i % 5 * 9, 'n') + std::to_string(i);
        aStatus.setFileStatus(
            zqtc::string(aName.c_str()), zqtc::string(std::string(40, 'a' + i % 26).c_str()),
            zqtc::string(("2026-12-26 03:4" + std::to_string(i % 10)).c_str()), i);
      }
      aStatus.addConflict(zqtc::string((aPrefix + "p1/d/1").c_str()));
      aStatus.write();
    }
    const std::string aWritten = readWholeFile(aFile);
    const std::string aRead = statusReadOf(aFile, aZFile, aWorkSpace, aWritten, false);
    ASSERT_EQ(aRead.rfind("failure", 0), std::string::npos) << aRead;
    EXPECT_EQ(aRead, statusReadOf(aFile, aZFile, aWorkSpace, " " + aWritten, false))
        << "directory length " << aLength;
    writeTestFile(aFile, aWritten);
    WorkSpaceStatusFile aStatus(aZFile, aWorkSpace);
    aStatus.read();
    ASSERT_EQ(aStatus.getRecords().size(), 40u);
    for (const auto& aRecord : aStatus.getRecords()) {
      EXPECT_EQ(std::strlen(aRecord.first.c_str()), aRecord.first.size());
      EXPECT_TRUE(aRecord.first.starts_with(aPrefix.c_str())) << aRecord.first.c_str();
      EXPECT_EQ(aRecord.second.itsSha1Value.size(), 40u) << aRecord.first.c_str();
      EXPECT_EQ(std::strlen(aRecord.second.itsSha1Value.c_str()), 40u);
      EXPECT_EQ(std::strlen(aRecord.second.itsTimeStamp.c_str()), 16u);
    }
    EXPECT_EQ(aStatus.getName(), "ws");
    ASSERT_EQ(aStatus.getConflicts().size(), 1u);
    EXPECT_EQ(*aStatus.getConflicts().begin(), (aPrefix + "p1/d/1").c_str());
  }
}

// The records read from the file hold their strings in the status file's
// own memory; whatever is taken out of them (a string, a record, a copy of
// them all) is its own and outlives the file, and every change of a read
// record writes back as a change of any other.
TEST_F(WorkSpaceFilesTest, WhatIsTakenFromReadRecordsOutlivesTheFile) {
  // Names, hashes and stamps longer than a string holds in itself.
  const auto aLong = [](const char* theText) {
    return zqtc::string((std::string(theText) + std::string(60, 'x')).c_str());
  };
  {
    WorkSpaceStatusFile aStatus(zpath("status"), zqtc::string("ws"), itsWorkSpace);
    for (const char* aName : {"/r/ws/p/a", "/r/ws/p/b", "/r/ws/p/c", "/r/ws/p/d/\xc3\xa9"}) {
      aStatus.setFileStatus(aLong(aName), aLong("h"), aLong("t"), 3);
    }
    aStatus.write();
  }
  WorkSpaceStatusFile::FileStatuses aCopied;
  zqtc::string aName;
  zqtc::string aHash;
  std::optional<zqtc::string> aStamp;
  RepositoryAccess::FileStatus aRecord;
  std::string aWritten;
  {
    WorkSpaceStatusFile aStatus(zpath("status"), itsWorkSpace);
    aStatus.read();
    ASSERT_EQ(aStatus.getRecords().size(), 4u);
    for (const auto& aRead : aStatus.getRecords()) {
      // Each string ends where its text does, for the system calls.
      EXPECT_EQ(std::strlen(aRead.first.c_str()), aRead.first.size());
      EXPECT_EQ(std::strlen(aRead.second.itsSha1Value.c_str()), aRead.second.itsSha1Value.size());
      EXPECT_EQ(std::strlen(aRead.second.itsTimeStamp.c_str()), aRead.second.itsTimeStamp.size());
    }
    aStatus.getFileStatuses(aCopied);
    const WorkSpaceStatusFile::FileStatuses aWhole = aStatus.getRecords();
    aName = aStatus.getRecords().begin()->first;
    aHash = aStatus.getSha1Value(aName);
    // Built from the returned string itself, not assigned from it.
    aStamp.emplace(aStatus.getTimeStamp(aName));
    aRecord = aStatus.getRecords().begin()->second;
    EXPECT_EQ(aWhole.size(), 4u);
    aStatus.setFileStatus(aLong("/r/ws/p/a"), zqtc::string("new"), zqtc::string("now"), 4);
    aStatus.setBaseVersion(aLong("/r/ws/p/b"), 8);
    aStatus.markChanged(aLong("/r/ws/p/c"));
    aStatus.removeFileStatus(aLong("/r/ws/p/d/\xc3\xa9"));
    aStatus.write();
  }
  EXPECT_EQ(aName, aLong("/r/ws/p/a"));
  EXPECT_EQ(aHash, aLong("h"));
  EXPECT_EQ(*aStamp, aLong("t"));
  EXPECT_EQ(aRecord.itsTimeStamp, aLong("t"));
  ASSERT_EQ(aCopied.size(), 4u);
  for (const auto& aCopy : aCopied) {
    EXPECT_TRUE(aCopy.first.starts_with("/r/ws/p/")) << aCopy.first.c_str();
    EXPECT_EQ(aCopy.second.itsSha1Value, aLong("h"));
  }
  const std::string aTail(60, 'x');
  EXPECT_EQ(readWholeFile(path("status")),
            "{\n\"name\":\"ws\",\n\"filenames\":[{\"filename\":\"p\\/a" + aTail +
                "\",\"sha1value\":\"new\",\"timest\":\"now\",\"baseversion\":\"4\"},\n"
                "{\"filename\":\"p\\/b" +
                aTail + "\",\"sha1value\":\"h" + aTail + "\",\"timest\":\"t" + aTail +
                "\",\"baseversion\":\"8\"},\n"
                "{\"filename\":\"p\\/c" +
                aTail + "\",\"sha1value\":\"" + RepositoryAccess::dummyChangeHash().c_str() +
                "\",\"timest\":\"\",\"baseversion\":\"3\"}],\n\"conflicts\":[]\n}\n");
}

TEST_F(WorkSpaceFilesTest, ChangeMarksAndBaseVersions) {
  EXPECT_EQ(RepositoryAccess::dummyChangeHash(),
            hash::calc(zqtc::string("tHE_hAsH_vAlUe_oF_tHiS_sTrInG_rEpReSeNtS_a_dUmMy_cHaNgE")));
  WorkSpaceStatusFile aStatus(zpath("status"), zqtc::string("ws"), itsWorkSpace);
  const zqtc::string aFile("/r/ws/f");
  aStatus.setBaseVersion(aFile, 4);
  EXPECT_EQ(aStatus.getSha1Value(aFile), RepositoryAccess::dummyChangeHash());
  EXPECT_EQ(aStatus.getTimeStamp(aFile), "");
  aStatus.setFileStatus(aFile, zqtc::string("h"), zqtc::string("t"), 1);
  aStatus.setBaseVersion(aFile, 5);
  EXPECT_EQ(aStatus.getSha1Value(aFile), "h");
  EXPECT_EQ(aStatus.getBaseVersion(aFile), 5);
  aStatus.markChanged(aFile);
  EXPECT_EQ(aStatus.getSha1Value(aFile), RepositoryAccess::dummyChangeHash());
  EXPECT_EQ(aStatus.getBaseVersion(aFile), 5);
  aStatus.markChanged(aFile, 9);
  EXPECT_EQ(aStatus.getBaseVersion(aFile), 9);
  aStatus.write();
  aStatus.removeConflict(zqtc::string("/r/ws/absent"));
  EXPECT_TRUE(aStatus.isModified());
  aStatus.removeFileStatus(aFile);
  EXPECT_EQ(aStatus.getBaseVersion(aFile), 0);
}

}  // namespace
