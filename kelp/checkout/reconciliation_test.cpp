// The checkout's decision per file, as a table of (workspace state,
// repository state, options) -> outcome, run through checkOutObjects on a
// workspace on disk with a repository answered from tables.
#include "kelp/checkout/reconciliation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/run_logs.h"
#include "kelp/base/testing/failure_message.h"
#include "kelp/checkout/testing/checkout_fixture.h"
#include "kelp/status/object_conversions.h"
#include "kelp/status/status.h"

namespace kelp_testing {
namespace {

using objects::activeVersion;
using objects::historicalVersion;
using objects::inactiveVersion;

enum class LocalState { none, clean, modified, deleted, created };
enum class Outcome { keep, write, remove, conflict };

struct Case {
  const char* itsName;
  LocalState itsLocal;
  std::int32_t itsLocalType;
  std::int32_t itsLocalVersion;
  std::int32_t itsActive;    // the active version, 0: none
  std::int32_t itsInactive;  // the user's inactive version, 0: none
  std::int32_t itsLatest;    // the latest version when not active, -1: never one
  bool itsLatestIsDeletion;
  std::vector<NameConstant> itsFlags;
  Outcome itsOutcome;
  // What was written or is the conflict's repository side.
  std::int32_t itsRemoteType;
  std::int32_t itsRemoteVersion;
  const char* itsReport;  // a line the trace holds, or ""
};

const std::string kLocal = "the local text\n";
const std::string kRecorded = "the text as checked out\n";

// clang-format off
const Case kCases[] = {
  {"unchanged and current", LocalState::clean, activeVersion, 2, 2, 0, 0, false, {}, Outcome::keep, 0, 0, ""},
  {"unchanged and behind", LocalState::clean, activeVersion, 1, 2, 0, 0, false, {}, Outcome::write, activeVersion, 2, "Updated file: \"pkg/a.txt\""},
  {"modified and current", LocalState::modified, activeVersion, 2, 2, 0, 0, false, {}, Outcome::keep, 0, 0, ""},
  {"modified and current, active view", LocalState::modified, activeVersion, 2, 2, 0, 0, false, {&parameters::active}, Outcome::conflict, activeVersion, 2, "Creating conflict for file: \"pkg/a.txt\" (file locally modified)"},
  {"modified, active view, overwrite", LocalState::modified, activeVersion, 2, 2, 0, 0, false, {&parameters::active, &parameters::overwrite}, Outcome::write, activeVersion, 2, "Updating file: \"pkg/a.txt\""},
  {"modified, active view, skip", LocalState::modified, activeVersion, 2, 2, 0, 0, false, {&parameters::active, &parameters::skip}, Outcome::keep, 0, 0, "Skipping file: \"pkg/a.txt\""},
  {"modified and behind", LocalState::modified, activeVersion, 1, 2, 0, 0, false, {}, Outcome::conflict, activeVersion, 2, "(file locally modified)"},
  {"modified and behind, forced", LocalState::modified, activeVersion, 1, 2, 0, 0, false, {&parameters::force}, Outcome::write, activeVersion, 2, ""},
  {"deleted and behind", LocalState::deleted, activeVersion, 1, 2, 0, 0, false, {}, Outcome::conflict, activeVersion, 2, "(file locally deleted)"},
  {"created where the repository has one", LocalState::created, activeVersion, 0, 1, 0, 0, false, {}, Outcome::conflict, activeVersion, 1, "(file locally created)"},
  {"created, never in the repository", LocalState::created, activeVersion, 0, 0, 0, -1, false, {}, Outcome::keep, 0, 0, ""},
  {"absent locally", LocalState::none, activeVersion, 0, 1, 0, 0, false, {}, Outcome::write, activeVersion, 1, "Created file: \"pkg/a.txt\""},
  {"unchanged, deleted in the repository", LocalState::clean, activeVersion, 1, 0, 0, 2, true, {}, Outcome::remove, 0, 0, "Deleted file: \"pkg/a.txt\""},
  {"modified, deleted in the repository", LocalState::modified, activeVersion, 1, 0, 0, 2, true, {}, Outcome::conflict, historicalVersion, 2, "(file locally modified)"},
  {"committed, the repository moved on", LocalState::clean, inactiveVersion, 3, 3, 0, 0, false, {}, Outcome::conflict, activeVersion, 3, "(file committed)"},
  {"committed on the active version", LocalState::clean, inactiveVersion, 2, 1, 0, 0, false, {}, Outcome::keep, 0, 0, ""},
  {"inactive one above the active", LocalState::none, activeVersion, 0, 1, 2, 0, false, {}, Outcome::write, inactiveVersion, 2, ""},
  {"inactive two above the active", LocalState::none, activeVersion, 0, 1, 3, 0, false, {}, Outcome::write, activeVersion, 1, ""},
  {"inactive view over a current file", LocalState::clean, activeVersion, 1, 1, 3, 0, false, {&parameters::inactive}, Outcome::write, inactiveVersion, 3, ""},
};
// clang-format on

class ReconciliationTest : public CheckOutTest {
 protected:
  // theCase in the package thePackage of its own; what the writes counted.
  checkout::CheckOutCounts run(const Case& theCase, const std::string& thePackage) {
    const std::string aRelative = thePackage + "/a.txt";
    const objects::ObjectId aLocal =
        object(aRelative, theCase.itsLocalType, theCase.itsLocalVersion);
    const std::string aFile = text(aLocal.getWorkSpaceFileName());
    switch (theCase.itsLocal) {
      case LocalState::none:
        sys::createDirRecursive(zqtc::string(inWorkSpace(thePackage).c_str()));
        break;
      case LocalState::clean:
        layOut(aLocal, kRecorded, kRecorded);
        break;
      case LocalState::modified:
        layOut(aLocal, kLocal, kRecorded);
        break;
      case LocalState::deleted:
        writeMeta(aLocal);
        record(aLocal, kRecorded);
        sys::createDirRecursive(zqtc::string(inWorkSpace(thePackage).c_str()));
        break;
      case LocalState::created:
        writeFile(aFile, kLocal);
        break;
    }
    checkout::ObjectMaps aMaps;
    if (theCase.itsActive != 0) {
      const objects::ObjectId anActive = object(aRelative, activeVersion, theCase.itsActive);
      aMaps.itsActive.insert(objects::object_id_to_map_entry(anActive));
    }
    if (theCase.itsInactive != 0) {
      const objects::ObjectId anInactive = object(aRelative, inactiveVersion, theCase.itsInactive);
      aMaps.itsInactive.insert(objects::object_id_to_map_entry(anInactive));
    }
    itsRepository.setLatest(aFile, theCase.itsLatest, theCase.itsLatestIsDeletion);
    setParameterFlag(parameters::trace());
    for (NameConstant aFlag : theCase.itsFlags) setParameterFlag(aFlag());
    const Status aStatus(zqtc::vector<zqtc::string>{zqtc::string(thePackage.c_str())}, true, false,
                         false);
    return checkout::checkOutObjects(aStatus, aMaps, itsRepository, 0);
  }
};

// Every case with short contents, and with contents long enough to be
// staged as they are read (staged_contents.h), which then take their place
// by a rename and leave nothing staged.
TEST_F(ReconciliationTest, EachStateOfFileAndRepository) {
  std::vector<std::pair<std::size_t, const Case*>> aRuns;
  for (const std::size_t aSize : {std::size_t{0}, std::size_t{(1 << 20) + 1}}) {
    for (const Case& aCase : kCases) aRuns.emplace_back(aSize, &aCase);
  }
  int aNumber = 0;
  for (const auto& [aSize, aCasePointer] : aRuns) {
    const Case& aCase = *aCasePointer;
    SCOPED_TRACE(aCase.itsName);
    SCOPED_TRACE(aSize);
    itsRepository.itsContentSize = aSize;
    itsRepository.itsStagedContents = 0;
    // Each case in a package of its own.
    const std::string aPackage = "p" + std::to_string(++aNumber);
    setParameters(RCP<ParameterStore>(new ParameterStore()));
    traceLog().str();
    itsRepository.itsBaseReads = itsRepository.itsContentReads = 0;
    const std::string aFile = inWorkSpace(aPackage + "/a.txt");
    const checkout::CheckOutCounts aCounts = run(aCase, aPackage);
    const std::string aBefore = aCase.itsLocal == LocalState::clean      ? kRecorded
                                : aCase.itsLocal == LocalState::modified ? kLocal
                                : aCase.itsLocal == LocalState::created  ? kLocal
                                                                         : "(absent)";
    const std::string aTrace = text(traceLog().str());
    std::string aReport = aCase.itsReport;
    if (aReport.find("pkg/") != std::string::npos)
      aReport.replace(aReport.find("pkg/"), 3, aPackage);
    EXPECT_NE(aTrace.find(aReport), std::string::npos) << aTrace;
    const zqtc::string aName(aFile.c_str());
    const bool aConflicted = statusFile().getConflicts().count(aName) != 0;
    const std::string aRemote =
        remoteContent(aFile, aCase.itsRemoteType, aCase.itsRemoteVersion, aSize);
    const std::string aStaging = inWorkSpace("._SYS_KELP_settings/staging");
    EXPECT_TRUE(!std::filesystem::exists(aStaging) || std::filesystem::is_empty(aStaging));
    EXPECT_EQ(itsRepository.itsStagedContents > 0, aSize != 0 &&
                                                       aCase.itsOutcome != Outcome::keep &&
                                                       aCase.itsOutcome != Outcome::remove);
    switch (aCase.itsOutcome) {
      case Outcome::keep:
        EXPECT_EQ(readFile(aFile), aBefore);
        EXPECT_FALSE(aConflicted);
        EXPECT_EQ(aCounts.itsCreatedFiles + aCounts.itsUpdatedFiles + aCounts.itsDeletedFiles, 0u);
        EXPECT_EQ(itsRepository.itsContentReads, 0);
        break;
      case Outcome::write: {
        EXPECT_EQ(readFile(aFile), aRemote);
        EXPECT_FALSE(aConflicted);
        ASSERT_EQ(statusFile().getRecords().count(aName), 1u);
        EXPECT_EQ(statusFile().getSha1Value(aName),
                  hash::calc(zqtc::string(aRemote.data(), aRemote.size())));
        const objects::ObjectId aWritten = objects::object_name_to_object_id(aName);
        EXPECT_EQ(aWritten.getMetaData().itsVersionId, aCase.itsRemoteVersion);
        EXPECT_EQ(aWritten.getMetaData().itsType, aCase.itsRemoteType);
        EXPECT_EQ(statusFile().getBaseVersion(aName),
                  aCase.itsRemoteVersion - (aCase.itsRemoteType == inactiveVersion ? 1 : 0));
        break;
      }
      case Outcome::remove:
        EXPECT_EQ(readFile(aFile), "(absent)");
        EXPECT_EQ(statusFile().getRecords().count(aName), 0u);
        EXPECT_EQ(aCounts.itsDeletedFiles, 1u);
        break;
      case Outcome::conflict: {
        EXPECT_TRUE(aConflicted);
        EXPECT_EQ(aCounts.itsConflictedFiles, 1u);
        EXPECT_EQ(readFile(aFile), aBefore == "(absent)" ? "__deleted__" : aBefore);
        const objects::ObjectId anObject = object(aPackage + "/a.txt", activeVersion, 0);
        EXPECT_EQ(readFile(text(anObject.getDiffFileName())),
                  aCase.itsLatestIsDeletion ? "__deleted__" : aRemote);
        // The base side: the version the local copy is based on.
        EXPECT_EQ(
            readFile(text(anObject.getBaseFileName())),
            remoteContent(aFile, objects::ObjectMetaData().itsType, aCase.itsLocalVersion, aSize));
        EXPECT_EQ(itsRepository.itsBaseReads, 1);
        break;
      }
    }
  }
}

TEST_F(ReconciliationTest, AConflictedScopeFailsBeforeAnyWrite) {
  const objects::ObjectId aLocal = object("pkg/a.txt", activeVersion, 1);
  layOut(aLocal, kRecorded, kRecorded);
  statusFile().addConflict(aLocal.getWorkSpaceFileName());
  checkout::ObjectMaps aMaps;
  aMaps.itsActive.insert(objects::object_id_to_map_entry(object("pkg/a.txt", activeVersion, 2)));
  const Status aStatus(zqtc::vector<zqtc::string>{zqtc::string("pkg")}, true, false, false);
  EXPECT_EQ(failureOf([&] { checkout::checkOutObjects(aStatus, aMaps, itsRepository, 0); }),
            "Checkout failed. At least one of the files to be checked out is conflicted.\n\n"
            "Call:\n\t* \"kelp resolve --local|--base|--remote|--mergetool|-m\" for\n\t  "
            "(non-)interactive conflict resolution, or\n\t* \"kelp push "
            "--local|--base|--remote|--mergetool|-m\", or\n\t* \"kelp checkout --force|-f\" to "
            "overwrite your local changes.\n");
  EXPECT_EQ(readFile(text(aLocal.getWorkSpaceFileName())), kRecorded);
  EXPECT_EQ(itsRepository.itsContentReads, 0);
}

}  // namespace
}  // namespace kelp_testing
