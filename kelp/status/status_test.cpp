// The local status as a table of (what the status file records, what is on
// disk) against each way of comparing (the content hash, fast, veryFast,
// noCompare), time stamps that lie included; then packages with and
// without recursion, the object form, conflicts only, merging, and the
// conversions between views of objects.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/perf_trace.h"
#include "kelp/base/sys.h"
#include "kelp/base/testing/failure_message.h"
#include "kelp/hash/content_hash.h"
#include "kelp/objects/testing/open_workspace.h"
#include "kelp/repository/testing/repository_texts.h"
#include "kelp/status/object_conversions.h"
#include "kelp/status/status.h"
#include "kelp/status/status_workspace_access.h"
#include "zqt/base/set.h"

namespace {

using RepositoryAccess::WorkSpace;

zqtc::string z(const std::string& theText) { return zqtc::string(theText.data(), theText.size()); }

class StatusTest : public kelp_testing::OpenWorkSpaceTest {
 protected:
  void SetUp() override {
    OpenWorkSpaceTest::SetUp();
    ASSERT_FALSE(WorkSpace::getWorkSpace()->getStatusFile().isNull());
  }

  void writeFile(const std::string& theRelative, const std::string& theText) {
    const std::string aPath = inWorkSpace(theRelative);
    const std::string aDirectory = aPath.substr(0, aPath.rfind('/'));
    mkdir(aDirectory.c_str(), 0700);
    const int aFile = open(aPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(aFile, 0) << aPath;
    ASSERT_EQ(write(aFile, theText.data(), theText.size()), static_cast<ssize_t>(theText.size()));
    close(aFile);
  }
  // Records theRelative with the hash of theContent and theStamp ("now":
  // the file's own stamp, when it exists).
  void record(const std::string& theRelative, const std::string& theContent,
              const std::string& theStamp) {
    zqtc::string aStamp = z(theStamp);
    if (theStamp == "now")
      sys::fileExists(z(inWorkSpace(theRelative))) ? sys::getts(z(inWorkSpace(theRelative)), aStamp)
                                                   : aStamp.clear();
    WorkSpace::getWorkSpace()->getStatusFile()->setFileStatus(z(inWorkSpace(theRelative)),
                                                              hash::calc(z(theContent)), aStamp, 1);
  }
  void conflict(const std::string& theRelative) {
    WorkSpace::getWorkSpace()->getStatusFile()->addConflict(z(inWorkSpace(theRelative)));
  }
  // The category of theRelative in theStatus.
  std::string category(const Status& theStatus, const std::string& theRelative) {
    const zqtc::string aName = z(inWorkSpace(theRelative));
    std::string aResult;
    const auto in = [&](const NameSet& theSet, const char* theLabel) {
      if (theSet.find(aName) != theSet.end())
        aResult += aResult.empty() ? theLabel : std::string("+") + theLabel;
    };
    in(theStatus.getConflictedFiles(), "conflicted");
    in(theStatus.getModifiedFiles(), "modified");
    in(theStatus.getDeletedFiles(), "deleted");
    in(theStatus.getCreatedFiles(), "created");
    return aResult.empty() ? "-" : aResult;
  }
};

TEST_F(StatusTest, RecordedAgainstDiskStateInEveryComparison) {
  struct Row {
    const char* itsFile;
    const char* itsExpected[4];  // hash, fast, veryFast, noCompare
  };
  // Disk and records: the content on disk is "new" unless said otherwise.
  writeFile("p/same", "c");
  record("p/same", "c", "now");
  writeFile("p/changed", "new");  // the stamp says nothing changed: it lies
  record("p/changed", "old", "now");
  writeFile("p/touched", "c");  // another stamp, the same content
  record("p/touched", "c", "20000101000000");
  writeFile("p/nostamp", "c");
  record("p/nostamp", "c", "");
  record("p/gone", "c", "now");
  writeFile("p/new", "c");
  writeFile("p/conflict", "new");
  record("p/conflict", "old", "now");
  conflict("p/conflict");
  record("p/conflict-gone", "c", "now");
  conflict("p/conflict-gone");
  writeFile("p/scratch.tmp", "c");  // ignored, recorded or not
  writeFile("p/old.tmp", "new");
  record("p/old.tmp", "old", "now");
  writeFile(".kelpignore", "{\"exclude\":[\".*[.]tmp\"]}");
  const Row aRows[] = {
      {"p/same", {"-", "-", "-", "modified"}},
      {"p/changed", {"modified", "-", "-", "modified"}},
      {"p/touched", {"-", "-", "modified", "modified"}},
      {"p/nostamp", {"-", "-", "modified", "modified"}},
      {"p/gone", {"deleted", "deleted", "deleted", "deleted"}},
      {"p/new", {"created", "created", "created", "created"}},
      {"p/conflict", {"conflicted", "conflicted", "conflicted", "conflicted"}},
      {"p/conflict-gone", {"conflicted", "conflicted", "conflicted", "conflicted"}},
      {"p/scratch.tmp", {"-", "-", "-", "-"}},
      {"p/old.tmp", {"-", "-", "-", "-"}},
  };
  const char* const aModes[] = {nullptr, "fast", "veryFast", "noCompare"};
  for (int aMode = 0; aMode < 4; ++aMode) {
    setParameters(RCP<ParameterStore>(new ParameterStore()));
    if (aMode == 1) setParameterValue(parameters::fast(), z("1"));
    if (aMode == 2) setParameterValue(parameters::veryFast(), z("1"));
    if (aMode == 3) setParameterValue(parameters::noCompare(), z("1"));
    const Status aStatus(zqtc::vector<zqtc::string>{z("p")}, true, false, false);
    for (const Row& aRow : aRows)
      EXPECT_EQ(category(aStatus, aRow.itsFile), aRow.itsExpected[aMode])
          << aRow.itsFile << " " << (aModes[aMode] ? aModes[aMode] : "hash");
    // Ignored names stay in the recorded and disk sets.
    EXPECT_EQ(aStatus.getFiles().count(z(inWorkSpace("p/scratch.tmp"))), 1u);
    EXPECT_EQ(aStatus.getFsFilesNotIgnored().count(z(inWorkSpace("p/scratch.tmp"))), 0u);
    EXPECT_EQ(aStatus.getWsFiles().count(z(inWorkSpace("p/old.tmp"))), 1u);
    // p holds recorded files: it is no created directory.
    EXPECT_TRUE(aStatus.getCreatedDirs().empty());
  }
}

TEST_F(StatusTest, PackagesRecursionAndCreatedDirectories) {
  writeFile("p/a", "a");
  record("p/a", "a", "now");
  writeFile("p/sub/b", "b");
  writeFile("q/c", "c");
  record("missing/d", "d", "now");
  // Recorded names beside and below p: neighbours in byte order.
  record("p-/y", "y", "");
  record("p2/x", "x", "");
  record("p/sub/r", "r", "");
  const auto status = [](std::vector<std::string> thePackages, bool theRecursive) {
    zqtc::vector<zqtc::string> aPackages;
    for (const std::string& aPackage : thePackages) aPackages.push_back(z(aPackage));
    return Status(aPackages, theRecursive, false, false);
  };
  const Status aFlat = status({"p", "p"}, false);
  EXPECT_EQ(category(aFlat, "p/sub/b"), "-");
  EXPECT_EQ(category(aFlat, "p/sub/r"), "-");
  EXPECT_EQ(aFlat.getWsFiles(), (NameSet{z(inWorkSpace("p/a"))}));
  EXPECT_EQ(aFlat.getFsDirs().size(), 1u);
  const Status aDeep = status({"p", "q", "missing"}, true);
  EXPECT_EQ(category(aDeep, "p/sub/b"), "created");
  EXPECT_EQ(category(aDeep, "q/c"), "created");
  EXPECT_EQ(category(aDeep, "missing/d"), "deleted");
  EXPECT_EQ(category(aDeep, "p/sub/r"), "deleted");
  EXPECT_EQ(category(aDeep, "p2/x"), "-");
  EXPECT_EQ(category(aDeep, "p-/y"), "-");
  // p/sub holds a recorded file beside the created one: not created.
  EXPECT_EQ(aDeep.getCreatedDirs(), (NameSet{z(inWorkSpace("q"))}));
  // A package the recursion of another already covers counts once.
  const Status aBoth = status({"p", "p.sub"}, true);
  EXPECT_EQ(aBoth.getCreatedFiles().size(), 1u);
}

// Without conflicts, recorded and unrecorded names interleaved in byte
// order, some of them ignored: every set of names in full.
TEST_F(StatusTest, EverySetWithoutConflicts) {
  writeFile("p/a", "a");
  record("p/a", "a", "now");
  writeFile("p/b", "b");  // created between recorded names
  writeFile("p/c", "new");
  record("p/c", "old", "now");
  record("p/d", "d", "now");  // deleted
  writeFile("p/e.tmp", "e");  // ignored, recorded
  record("p/e.tmp", "e", "now");
  writeFile("p/f.tmp", "f");  // ignored, not recorded
  writeFile("p/g", "g");
  record("p/g", "g", "now");
  record("p/h.tmp", "h", "now");  // ignored, recorded, not on disk
  writeFile("q/n", "n");          // a created directory
  writeFile(".kelpignore", "{\"exclude\":[\".*[.]tmp\"]}");
  const auto names = [&](std::initializer_list<const char*> theRelatives) {
    NameSet aNames;
    for (const char* aRelative : theRelatives) aNames.insert(z(inWorkSpace(aRelative)));
    return aNames;
  };
  const Status aStatus(zqtc::vector<zqtc::string>{z("p"), z("q")}, true, false, false);
  const struct {
    const char* itsSet;
    const NameSet& itsActual;
    NameSet itsExpected;
  } aSets[] = {
      {"modified", aStatus.getModifiedFiles(), names({"p/c"})},
      {"deleted", aStatus.getDeletedFiles(), names({"p/d"})},
      {"created", aStatus.getCreatedFiles(), names({"p/b", "q/n"})},
      {"created directories", aStatus.getCreatedDirs(), names({"q"})},
      {"conflicted", aStatus.getConflictedFiles(), names({})},
      {"recorded", aStatus.getWsFiles(), names({"p/a", "p/c", "p/d", "p/e.tmp", "p/g", "p/h.tmp"})},
      {"recorded not ignored", aStatus.getWsFilesNotIgnored(), names({"p/a", "p/c", "p/d", "p/g"})},
      {"on disk", aStatus.getFsFiles(),
       names({"p/a", "p/b", "p/c", "p/e.tmp", "p/f.tmp", "p/g", "q/n"})},
      {"on disk not ignored", aStatus.getFsFilesNotIgnored(),
       names({"p/a", "p/b", "p/c", "p/g", "q/n"})},
      {"every name", aStatus.getFiles(),
       names({"p/a", "p/b", "p/c", "p/d", "p/e.tmp", "p/f.tmp", "p/g", "p/h.tmp", "q/n"})},
  };
  for (const auto& aSet : aSets) EXPECT_EQ(aSet.itsActual, aSet.itsExpected) << aSet.itsSet;
}

// The names of a status read from the status file are the records' own
// texts, not copies of them, and the status keeps them: they stay when the
// workspace lets that file go and reads it anew. A subdirectory's files
// lie between the package directory's own in byte order.
TEST_F(StatusTest, NamesSharedWithTheRecordsStayWithTheStatus) {
  // Names longer than a string holds in itself, and a short one.
  const std::string aLong(48, 'n');
  for (const std::string& aRelative :
       {"p/a" + aLong, "p/b" + aLong, std::string("p/c"), "p/s/d" + aLong, "p/z" + aLong}) {
    writeFile(aRelative, aRelative);
    record(aRelative, aRelative, "now");
  }
  record("p/gone" + aLong, "gone", "now");
  writeFile("p/new" + aLong, "new");
  const auto reopen = [] {
    WorkSpace::getWorkSpace()->exit();
    WorkSpace::getWorkSpace() = RCP<WorkSpace>();
    WorkSpace::openWorkSpace(false);
  };
  reopen();
  const auto aStatus =
      std::make_unique<Status>(zqtc::vector<zqtc::string>{z("p")}, true, false, false);
  {
    const auto& aRecords = WorkSpace::getWorkSpace()->getStatusFile()->getRecords();
    for (const NameSet* aSet : {&aStatus->getWsFiles(), &aStatus->getFsFiles()}) {
      for (const zqtc::string& aName : *aSet) {
        const auto aRecord = aRecords.find(aName);
        if (aRecord != aRecords.end()) {
          EXPECT_EQ(static_cast<const void*>(aName.data()), aRecord->first.data()) << aName.c_str();
        }
      }
    }
  }
  reopen();
  const auto names = [&](std::initializer_list<std::string> theRelatives) {
    NameSet aNames;
    for (const std::string& aRelative : theRelatives) aNames.insert(z(inWorkSpace(aRelative)));
    return aNames;
  };
  EXPECT_EQ(aStatus->getWsFiles(), names({"p/a" + aLong, "p/b" + aLong, "p/c", "p/gone" + aLong,
                                          "p/s/d" + aLong, "p/z" + aLong}));
  EXPECT_EQ(aStatus->getFsFiles(), names({"p/a" + aLong, "p/b" + aLong, "p/c", "p/new" + aLong,
                                          "p/s/d" + aLong, "p/z" + aLong}));
  EXPECT_EQ(aStatus->getDeletedFiles(), names({"p/gone" + aLong}));
  EXPECT_EQ(aStatus->getCreatedFiles(), names({"p/new" + aLong}));
  EXPECT_TRUE(aStatus->getModifiedFiles().empty());
}

// Names whose byte order is not their order as text (capitals, non-ASCII
// letters, a '-' and a '.' that sort before the '/' of a subdirectory), recorded, on disk or both,
// with stamps that agree or not, and ignore rules in one subdirectory only: each name's own record
// and its own directory's rules decide, in each way of comparing.
TEST_F(StatusTest, EachNameMeetsItsOwnRecordAndRulesInByteOrder) {
  struct Row {
    const char* itsFile;
    const char* itsOnDisk;       // null: not on disk
    const char* itsRecorded;     // the recorded content; null: not recorded
    bool itsStampAgrees;         // the recorded stamp is the file's own
    const char* itsExpected[3];  // hash, fast, veryFast
  };
  const Row aRows[] = {
      {"p/A", "a", "a", true, {"-", "-", "-"}},
      {"p/B", "b", "b", false, {"-", "-", "modified"}},
      {"p/a-b/x", "x", "old", true, {"modified", "-", "-"}},
      {"p/a.c", nullptr, "c", true, {"deleted", "deleted", "deleted"}},
      {"p/a/x", "x", "x", false, {"-", "-", "modified"}},
      {"p/ab", "ab", nullptr, false, {"created", "created", "created"}},
      {"p/sub/keep", "k", "k", false, {"-", "-", "-"}},     // ignored
      {"p/sub/new", "n", nullptr, false, {"-", "-", "-"}},  // ignored
      {"p/z", "z", "z", false, {"-", "-", "modified"}},
      {"p/\xc3\xa4", "\xc3\xa4", "\xc3\xa4", true, {"-", "-", "-"}},
      {"p/\xc3\xa9", "new", "old", false, {"modified", "modified", "modified"}},
      {"p/\xc3\xa9/y", nullptr, "y", false, {"deleted", "deleted", "deleted"}},
  };
  for (const Row& aRow : aRows) {
    if (aRow.itsOnDisk != nullptr) writeFile(aRow.itsFile, aRow.itsOnDisk);
    if (aRow.itsRecorded != nullptr)
      record(aRow.itsFile, aRow.itsRecorded,
             aRow.itsStampAgrees ? "now" : "2000-01-01 00:00:00.000 UTC");
  }
  writeFile("p/sub/.kelpignore", "{\"exclude\":[\"[^.].*\"]}");
  const char* const aModes[] = {"hash", "fast", "veryFast"};
  for (int aMode = 0; aMode < 3; ++aMode) {
    setParameters(RCP<ParameterStore>(new ParameterStore()));
    if (aMode == 1) setParameterValue(parameters::fast(), z("1"));
    if (aMode == 2) setParameterValue(parameters::veryFast(), z("1"));
    const Status aStatus(zqtc::vector<zqtc::string>{z("p")}, true, false, false);
    for (const Row& aRow : aRows)
      EXPECT_EQ(category(aStatus, aRow.itsFile), aRow.itsExpected[aMode])
          << aRow.itsFile << " " << aModes[aMode];
  }
  setParameters(RCP<ParameterStore>(new ParameterStore()));
}

// A status merged from the statuses of parts holds in every set what the
// status of the whole holds, in whatever order the parts come, whether a
// part ignores, creates or deletes something (q, r) or nothing (p).
TEST_F(StatusTest, MergedPartsHoldWhatTheWholeHolds) {
  writeFile("p/a", "a");
  record("p/a", "a", "now");
  writeFile("q/b", "b");
  record("q/b", "b", "now");
  writeFile("q/c.tmp", "c");  // ignored, not recorded
  record("q/d", "d", "now");  // deleted
  writeFile("q/e", "e");      // created
  writeFile("r/f", "f");
  record("r/f", "f", "now");
  writeFile("r/g.tmp", "g");  // ignored, recorded
  record("r/g.tmp", "g", "now");
  writeFile(".kelpignore", "{\"exclude\":[\".*[.]tmp\"]}");
  const auto status = [](std::initializer_list<const char*> thePackages) {
    zqtc::vector<zqtc::string> aPackages;
    for (const char* aPackage : thePackages) aPackages.push_back(z(aPackage));
    return Status(aPackages, true, false, false);
  };
  const auto sets = [](const Status& theStatus) {
    return std::vector<NameSet>{theStatus.getConflictedFiles(),
                                theStatus.getModifiedFiles(),
                                theStatus.getDeletedFiles(),
                                theStatus.getCreatedFiles(),
                                theStatus.getCreatedDirs(),
                                theStatus.getWsFiles(),
                                theStatus.getWsFilesNotIgnored(),
                                theStatus.getFsFiles(),
                                theStatus.getFsFilesNotIgnored(),
                                theStatus.getFsDirs(),
                                theStatus.getFiles()};
  };
  const std::vector<NameSet> aWhole = sets(status({"p", "q", "r"}));
  EXPECT_EQ(aWhole[6].size(), 4u);  // the recorded names not ignored
  const char* const anOrders[][3] = {{"p", "q", "r"}, {"q", "p", "r"}, {"r", "q", "p"}};
  for (const auto& anOrder : anOrders) {
    Status aMerged = status({anOrder[0]});
    aMerged.merge(status({anOrder[1]}));
    const Status aCopy = aMerged;
    aMerged.merge(status({anOrder[2]}));
    EXPECT_EQ(sets(aMerged), aWhole) << anOrder[0] << anOrder[1] << anOrder[2];
    // A copy keeps what it was copied from, whatever the original becomes.
    EXPECT_EQ(sets(aCopy), sets([&] {
                Status aPart = status({anOrder[0]});
                aPart.merge(status({anOrder[1]}));
                return aPart;
              }()));
  }
}

TEST_F(StatusTest, FilesOnDiskOfPackagesStayInTheWorkSpace) {
  // What the forced deletion of packages deletes: every file on disk below
  // them, recorded or not; a neighbour in byte order stays out.
  writeFile("p/a", "a");
  record("p/a", "a", "now");
  writeFile("p/sub/b", "b");
  writeFile("p2/c", "c");
  mkdir(path("victim").c_str(), 0700);
  close(open(path("victim/v").c_str(), O_WRONLY | O_CREAT, 0600));
  RepositoryAccess::WorkSpaceAccess& aWorkSpace = RepositoryAccess::workSpaceAccess();
  const auto onDisk = [&](const std::string& thePackage, bool theNoRecursive) {
    zqtc::vector<zqtc::string> aFiles{z("before")};
    aWorkSpace.collectFilesOnDisk({z(thePackage)}, true, false, theNoRecursive, aFiles);
    return aFiles;
  };
  const zqtc::vector<zqtc::string> aBoth = {z("before"), z(inWorkSpace("p/a")),
                                            z(inWorkSpace("p/sub/b"))};
  EXPECT_EQ(onDisk("p", false), aBoth);
  EXPECT_EQ(onDisk(inWorkSpace("p/"), false), aBoth);  // named by its directory
  EXPECT_EQ(onDisk("p", true), (zqtc::vector<zqtc::string>{z("before"), z(inWorkSpace("p/a"))}));
  // A package whose directory is not one below the workspace directory is
  // refused before anything is listed; the status refuses it too.
  for (const std::string aPackage : {"", "p.\"..\".\"..\".victim", "\"..\""}) {
    const std::string aRefused =
        "The directory of package \"" + aPackage + "\" would leave the workspace.";
    EXPECT_EQ(failureOf([&] { onDisk(aPackage, false); }), aRefused);
    if (!aPackage.empty()) {
      EXPECT_EQ(failureOf([&] { Status({z(aPackage)}, true, false, false); }), aRefused);
    }
  }
}

TEST_F(StatusTest, ObjectFormConflictsOnlyAndMerge) {
  writeFile("p/a.calc", "x");
  record("p/a.calc", "old", "now");
  writeFile("p/b.calc", "b");
  conflict("p/b.calc");  // only in the conflicts: not recorded in this form
  record("p/c.calc", "c", "now");
  conflict("p/c.calc");
  const zqtc::vector<zqtc::string> aFiles = {z(inWorkSpace("p/a.calc")), z(inWorkSpace("p/b.calc")),
                                             z(inWorkSpace("p/c.calc"))};
  Status aStatus(aFiles, false, true);
  EXPECT_EQ(category(aStatus, "p/a.calc"), "modified");
  EXPECT_EQ(category(aStatus, "p/b.calc"), "created");
  EXPECT_EQ(category(aStatus, "p/c.calc"), "conflicted");
  ASSERT_EQ(aStatus.getObjects().size(), 3u);
  EXPECT_EQ(kelp_testing::bytes(aStatus.getObjects()[0].getKey()), "p.a.calc");

  const Status aConflicts(zqtc::vector<zqtc::string>{z("p")}, true, true, true);
  EXPECT_EQ(aConflicts.getConflictedFiles(),
            (NameSet{z(inWorkSpace("p/b.calc")), z(inWorkSpace("p/c.calc"))}));
  EXPECT_TRUE(aConflicts.getFsFiles().empty());
  EXPECT_TRUE(aConflicts.getModifiedFiles().empty());
  EXPECT_EQ(aConflicts.getObjects().size(), 3u);

  const NameSet aBefore = aStatus.getFiles();
  aStatus.merge(aStatus);
  EXPECT_EQ(aStatus.getFiles(), aBefore);
  EXPECT_EQ(aStatus.getObjects().size(), 3u);
  aStatus.merge(aConflicts);
  EXPECT_EQ(aStatus.getObjects().size(), 3u);
}

TEST_F(StatusTest, Conversions) {
  const objects::ObjectId a(parsed("{\"package\":\"p\",\"name\":\"a\",\"suffix\":\"\"}"));
  const objects::ObjectId b(parsed("{\"package\":\"p\",\"name\":\"b\",\"suffix\":\"s\"}"));
  const zqtc::vector<objects::ObjectId> aTwice = {a, a};
  zqtc::vector<zqtc::string> aNames;
  NameSet aSet;
  EXPECT_EQ(objects::object_ids_to_file_names(aTwice, aNames).size(), 2u);
  EXPECT_EQ(objects::object_ids_to_file_name_set(aTwice, aSet).size(), 1u);
  EXPECT_EQ(objects::object_ids_to_file_names({}, aNames).size(), 2u);
  EXPECT_EQ(kelp_testing::bytes(objects::object_id_to_map_entry(b).first), inWorkSpace("p/b.s"));

  const auto result = [&](const char* theCode, const char* theName, const char* theSuffix) {
    return RepositoryAccess::CheckResult(
        parsed(std::string("{\"object\":{\"package\":\"p\",\"name\":\"") + theName +
               "\",\"suffix\":\"" + theSuffix + "\"},\"error-code\":\"" + theCode +
               "\",\"error-msg\":\"\",\"location\":\"\",\"severity\":\"3\",\"timestamp\":\"\"}"));
  };
  zqtc::set<zqtc::string> aConflicts;
  collectActivationConflicts(
      {result("40129", "a", ""), result("40129", "", ""), result("401290", "b", "s"),
       result("1", "b", "s"), result("40129", "", "s")},
      aConflicts);
  EXPECT_EQ(aConflicts, (zqtc::set<zqtc::string>{z(inWorkSpace("p/a")), z(inWorkSpace("p/.s"))}));
}

// The steps a status counts in the performance trace, per scope name, for
// a table of runs over one workspace: packages whose files are unchanged,
// changed, created, deleted, ignored (by rules of two levels) or in
// conflict, in each way of comparing, with and without recursion, in the
// object form and for conflicts only. The counts are those of the trace
// as users read it, whatever the status does to compute the same sets.
TEST_F(StatusTest, TraceCountsOfEachKindOfRun) {
  writeFile("p/a", "a");
  record("p/a", "a", "now");
  writeFile("p/b", "new");  // the stamp lies
  record("p/b", "old", "now");
  writeFile("p/c", "c");  // another stamp, the same content
  record("p/c", "c", "2000-01-01 00:00:00.000 UTC");
  record("p/d", "d", "now");  // deleted
  writeFile("p/e", "e");      // created
  writeFile("p/x.tmp", "x");  // ignored, recorded
  record("p/x.tmp", "x", "now");
  writeFile("p/y.tmp", "y");  // ignored
  writeFile("p/sub/f", "f");
  record("p/sub/f", "f", "now");
  writeFile("p/sub/g", "g");         // created
  writeFile("p/sub/keep.tmp", "k");  // included again below
  writeFile("p/sub/.kelpignore", "{\"include\":[\"keep[.]tmp\"]}");
  writeFile("p/conflict", "new");
  record("p/conflict", "old", "now");
  conflict("p/conflict");
  writeFile("q/n", "n");  // a created directory
  for (const char* aFile : {"s/1", "s/2", "s/3"}) {
    writeFile(aFile, aFile);
    record(aFile, aFile, "now");
  }
  writeFile(".kelpignore", "{\"exclude\":[\".*[.]tmp\"]}");
  const auto counts = [](const std::function<void()>& theRun) {
    const PerfTrace::Scope aScope("test");
    theRun();
    const RCP<PerfTrace::Summary> aSummary = PerfTrace::summarizeChildren(*PerfTrace::current());
    std::string aCounts;
    for (const auto& anEntry : aSummary->itsMap)
      aCounts +=
          kelp_testing::bytes(anEntry.first) + "=" + std::to_string(anEntry.second.first) + "\n";
    return aCounts;
  };
  const auto packages = [&](std::initializer_list<const char*> thePackages, bool theRecursive,
                            bool theConflictsOnly) {
    zqtc::vector<zqtc::string> aPackages;
    for (const char* aPackage : thePackages) aPackages.push_back(z(aPackage));
    return counts([&] { Status(aPackages, theRecursive, theConflictsOnly, true); });
  };
  const auto mode = [](NameConstant theMode) {
    setParameters(RCP<ParameterStore>(new ParameterStore()));
    if (theMode != nullptr) setParameterValue(theMode(), z("1"));
  };
  struct Run {
    const char* itsWhat;
    std::string itsCounts;
    const char* itsExpected;
  };
  std::vector<Run> aRuns;
  mode(nullptr);
  aRuns.push_back({"hash", packages({"p", "q", "s"}, true, false),
                   "AbsoluteToRelativeDirNameCache hit=13\n"
                   "Ignore::collect()=20\n"
                   "Ignore::collect()-cache hit=15\n"
                   "Ignore::collect()-no cache hit=5\n"
                   "Ignore::isIgnored()=17\n"
                   "Status::Status() (package vector)=1\n"
                   "Status::initPackagesShared()=1\n"
                   "Status::initShared()=1\n"
                   "absoluteToRelativeDirName()=19\n"
                   "collect_fs_files::operator()=3\n"
                   "collect_ws_files::operator()=6\n"
                   "hash::calc()=7\n"
                   "ignore::is_path_ignored()=2\n"
                   "is_file_conflicted::operator()=1\n"
                   "is_file_modified::operator()=1\n"
                   "json::jsonParse()=2\n"
                   "normalizePackage()=16\n"
                   "sys::fileExists()=21\n"
                   "sys::file_to_dir()=1\n"
                   "sys::getDirPart()=51\n"
                   "sys::getParentDir()=5\n"
                   "sys::isSubDir()=1\n"
                   "sys::is_file_in_dir()=1\n"
                   "sys::listDir()=4\n"
                   "sys::readFile()=9\n"});
  aRuns.push_back({"hash, clean", packages({"s"}, true, false),
                   "AbsoluteToRelativeDirNameCache hit=3\n"
                   "Ignore::isIgnored()=3\n"
                   "Status::Status() (package vector)=1\n"
                   "Status::initPackagesShared()=1\n"
                   "Status::initShared()=1\n"
                   "absoluteToRelativeDirName()=3\n"
                   "collect_fs_files::operator()=1\n"
                   "collect_ws_files::operator()=2\n"
                   "hash::calc()=3\n"
                   "ignore::is_path_ignored()=2\n"
                   "is_file_conflicted::operator()=1\n"
                   "is_file_modified::operator()=1\n"
                   "normalizePackage()=3\n"
                   "sys::fileExists()=3\n"
                   "sys::file_to_dir()=1\n"
                   "sys::getDirPart()=7\n"
                   "sys::listDir()=1\n"
                   "sys::readFile()=3\n"});
  mode(parameters::fast);
  aRuns.push_back({"fast", packages({"p", "q", "s"}, true, false),
                   "AbsoluteToRelativeDirNameCache hit=16\n"
                   "Ignore::isIgnored()=17\n"
                   "Status::Status() (package vector)=1\n"
                   "Status::initPackagesShared()=1\n"
                   "Status::initShared()=1\n"
                   "absoluteToRelativeDirName()=16\n"
                   "collect_fs_files::operator()=3\n"
                   "collect_ws_files::operator()=6\n"
                   "hash::calc()=1\n"
                   "ignore::is_path_ignored()=2\n"
                   "isSubDirRecursiveCache hit=1\n"
                   "is_file_conflicted::operator()=1\n"
                   "is_file_modified::operator()=1\n"
                   "normalizePackage()=16\n"
                   "sys::fileExists()=16\n"
                   "sys::file_to_dir()=1\n"
                   "sys::getDirPart()=33\n"
                   "sys::isSubDir()=1\n"
                   "sys::is_file_in_dir()=1\n"
                   "sys::listDir()=4\n"
                   "sys::readFile()=1\n"});
  aRuns.push_back({"fast, clean", packages({"s"}, true, false),
                   "AbsoluteToRelativeDirNameCache hit=3\n"
                   "Ignore::isIgnored()=3\n"
                   "Status::Status() (package vector)=1\n"
                   "Status::initPackagesShared()=1\n"
                   "Status::initShared()=1\n"
                   "absoluteToRelativeDirName()=3\n"
                   "collect_fs_files::operator()=1\n"
                   "collect_ws_files::operator()=2\n"
                   "ignore::is_path_ignored()=2\n"
                   "is_file_conflicted::operator()=1\n"
                   "is_file_modified::operator()=1\n"
                   "normalizePackage()=3\n"
                   "sys::fileExists()=3\n"
                   "sys::file_to_dir()=1\n"
                   "sys::getDirPart()=7\n"
                   "sys::listDir()=1\n"});
  aRuns.push_back({"fast, flat", packages({"p", "s"}, false, false),
                   "AbsoluteToRelativeDirNameCache hit=11\n"
                   "Ignore::isIgnored()=12\n"
                   "Status::Status() (package vector)=1\n"
                   "Status::initPackagesShared()=1\n"
                   "Status::initShared()=1\n"
                   "absoluteToRelativeDirName()=11\n"
                   "collect_fs_files::operator()=2\n"
                   "collect_ws_files::operator()=4\n"
                   "hash::calc()=1\n"
                   "ignore::is_path_ignored()=2\n"
                   "is_file_conflicted::operator()=1\n"
                   "is_file_modified::operator()=1\n"
                   "normalizePackage()=11\n"
                   "sys::fileExists()=11\n"
                   "sys::file_to_dir()=1\n"
                   "sys::getDirPart()=22\n"
                   "sys::is_file_in_dir()=1\n"
                   "sys::listDir()=2\n"
                   "sys::readFile()=1\n"});
  aRuns.push_back({"fast, conflicts", packages({"p"}, true, true),
                   "AbsoluteToRelativeDirNameCache hit=7\n"
                   "Ignore::isIgnored()=7\n"
                   "Status::Status() (package vector)=1\n"
                   "Status::initPackagesShared()=1\n"
                   "Status::initShared()=1\n"
                   "absoluteToRelativeDirName()=7\n"
                   "collect_ws_files::operator()=2\n"
                   "ignore::is_path_ignored()=1\n"
                   "isSubDirRecursiveCache hit=1\n"
                   "is_file_conflicted::operator()=1\n"
                   "normalizePackage()=7\n"
                   "sys::fileExists()=7\n"
                   "sys::getDirPart()=8\n"
                   "sys::isSubDir()=1\n"
                   "sys::is_file_in_dir()=1\n"});
  aRuns.push_back(
      {"fast, objects", counts([&] {
         Status({z(inWorkSpace("p/a")), z(inWorkSpace("p/e")), z(inWorkSpace("s/1"))}, false, true);
       }),

       "AbsoluteToRelativeDirNameCache hit=3\n"
       "Ignore::isIgnored()=3\n"
       "Status::Status() (object vector)=1\n"
       "Status::initShared()=1\n"
       "absoluteToRelativeDirName()=3\n"
       "ignore::is_path_ignored()=2\n"
       "is_file_conflicted::operator()=1\n"
       "is_file_modified::operator()=1\n"
       "normalizePackage()=3\n"
       "objects::object_name_to_object_id()=3\n"
       "sys::fileExists()=6\n"
       "sys::file_to_dir()=1\n"
       "sys::getDirPart()=8\n"});
  mode(parameters::veryFast);
  aRuns.push_back({"veryFast", packages({"p", "q", "s"}, true, false),
                   "AbsoluteToRelativeDirNameCache hit=16\n"
                   "Ignore::isIgnored()=17\n"
                   "Status::Status() (package vector)=1\n"
                   "Status::initPackagesShared()=1\n"
                   "Status::initShared()=1\n"
                   "absoluteToRelativeDirName()=16\n"
                   "collect_fs_files::operator()=3\n"
                   "collect_ws_files::operator()=6\n"
                   "ignore::is_path_ignored()=2\n"
                   "isSubDirRecursiveCache hit=1\n"
                   "is_file_conflicted::operator()=1\n"
                   "is_file_modified::operator()=1\n"
                   "normalizePackage()=16\n"
                   "sys::fileExists()=16\n"
                   "sys::file_to_dir()=1\n"
                   "sys::getDirPart()=33\n"
                   "sys::isSubDir()=1\n"
                   "sys::is_file_in_dir()=1\n"
                   "sys::listDir()=4\n"});
  mode(parameters::noCompare);
  aRuns.push_back({"noCompare", packages({"p", "q", "s"}, true, false),
                   "AbsoluteToRelativeDirNameCache hit=16\n"
                   "Ignore::isIgnored()=17\n"
                   "Status::Status() (package vector)=1\n"
                   "Status::initPackagesShared()=1\n"
                   "Status::initShared()=1\n"
                   "absoluteToRelativeDirName()=16\n"
                   "collect_fs_files::operator()=3\n"
                   "collect_ws_files::operator()=6\n"
                   "ignore::is_path_ignored()=2\n"
                   "isSubDirRecursiveCache hit=1\n"
                   "is_file_conflicted::operator()=1\n"
                   "is_file_modified::operator()=1\n"
                   "normalizePackage()=16\n"
                   "sys::fileExists()=16\n"
                   "sys::file_to_dir()=1\n"
                   "sys::getDirPart()=30\n"
                   "sys::isSubDir()=1\n"
                   "sys::is_file_in_dir()=1\n"
                   "sys::listDir()=4\n"});
  mode(nullptr);
  for (const Run& aRun : aRuns) EXPECT_EQ(aRun.itsCounts, aRun.itsExpected) << aRun.itsWhat;
}

}  // namespace
