// The checkout's writes: deletions of each kind, what a conflict leaves,
// the messages with trace alone, and the failures (a missing read result
// before any write; a write that breaks off, after which the status file
// still records the disk).
#include "kelp/checkout/workspace_writes.h"

#include <gtest/gtest.h>

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/run_logs.h"
#include "kelp/base/testing/failure_message.h"
#include "kelp/checkout/testing/checkout_fixture.h"
#include "kelp/status/object_conversions.h"

namespace kelp_testing {
namespace {

using objects::activeVersion;
using objects::historicalVersion;
using objects::inactiveVersion;

class WorkSpaceWritesTest : public CheckOutTest {
 protected:
  // What the writes counted.
  checkout::CheckOutCounts write(const zqtc::vector<objects::ObjectId>& theWrites,
                                 const zqtc::vector<objects::ObjectId>& theConflicts,
                                 const checkout::ReadResults& theRead) {
    const checkout::CheckOutOptions anOptions = checkout::readCheckOutOptions();
    checkout::WorkSpaceWrites aWrites(*RepositoryAccess::WorkSpace::getWorkSpace(), anOptions);
    aWrites.prepare(theWrites, theConflicts, theRead);
    aWrites.execute();
    return aWrites.counts();
  }
  static void addContent(checkout::ReadResults& theRead, const objects::ObjectId& theObject,
                         const std::string& theContent, bool theBase = false) {
    (theBase ? theRead.itsBaseContents : theRead.itsContents)
        .insert(zqtc::pair<const zqtc::string, RCP<zqtc::string>>(
            theObject.getWorkSpaceFileName(),
            RCP<zqtc::string>(new zqtc::string(theContent.data(), theContent.size()))));
  }
  bool recorded(const objects::ObjectId& theObject) {
    return statusFile().getRecords().count(theObject.getWorkSpaceFileName()) != 0;
  }
  std::string file(const objects::ObjectId& theObject) {
    return readFile(text(theObject.getWorkSpaceFileName()));
  }
  std::string meta(const objects::ObjectId& theObject) {
    return readFile(text(theObject.getMetaDataFileName()));
  }
};

TEST_F(WorkSpaceWritesTest, DeletionsOfEachKind) {
  const objects::ObjectId aDeleted = object("p/deleted.txt", historicalVersion, 2, true);
  const objects::ObjectId aGone = object("p/gone.txt", historicalVersion, 2, true);
  const objects::ObjectId anInactive = object("p/inactive.txt", inactiveVersion, 3, true);
  const objects::ObjectId aNever = object("p/never.txt", historicalVersion, 0, true);
  for (const objects::ObjectId* anObject : {&aDeleted, &aGone, &anInactive, &aNever}) {
    layOut(*anObject, "local\n", "local\n");
  }
  sys::deleteFile(aGone.getWorkSpaceFileName());
  setParameterFlag(parameters::trace());
  const checkout::CheckOutCounts aCounts =
      write({aDeleted, aGone, anInactive, aNever}, {}, checkout::ReadResults());

  EXPECT_EQ(file(aDeleted), "(absent)");
  EXPECT_EQ(meta(aDeleted), "(absent)");
  EXPECT_EQ(meta(aGone), "(absent)");
  // The inactive deletion is remembered by its metadata file.
  EXPECT_EQ(file(anInactive), "(absent)");
  EXPECT_EQ(meta(anInactive), text(*objects::toString(objects::ObjectInfo(
                                  anInactive.getMetaData(), anInactive.getVersion()))));
  // An object that never had a version leaves the file alone.
  EXPECT_EQ(file(aNever), "local\n");
  EXPECT_EQ(meta(aNever), "(absent)");
  for (const objects::ObjectId* anObject : {&aDeleted, &aGone, &anInactive, &aNever}) {
    EXPECT_FALSE(recorded(*anObject));
  }
  // Counted and reported only where a file was deleted.
  EXPECT_EQ(aCounts.itsDeletedFiles, 2u);
  EXPECT_EQ(text(traceLog().str()),
            "Deleted file: \"p/deleted.txt\"\nDeleted file: \"p/inactive.txt\"\n");
}

TEST_F(WorkSpaceWritesTest, AConflictKeepsTheLocalFileAndRecordsBothSides) {
  // A locally deleted file against an inactive version, and a file against
  // a repository deletion.
  const objects::ObjectId aChanged = object("p/changed.txt", inactiveVersion, 4);
  const objects::ObjectId aRemoved = object("p/removed.txt", historicalVersion, 3, true);
  writeMeta(object("p/changed.txt", activeVersion, 2));
  record(object("p/changed.txt", activeVersion, 2), "old\n");
  layOut(aRemoved, "mine\n", "old\n");
  checkout::ReadResults aRead;
  addContent(aRead, aChanged, "remote\n");
  for (const objects::ObjectId* anObject : {&aChanged, &aRemoved}) {
    addContent(aRead, *anObject, "base\n", true);
    aRead.itsBaseMetaData[anObject->getWorkSpaceFileName()] = objects::ObjectMetaData();
    aRead.itsBaseVersions[anObject->getWorkSpaceFileName()] = objects::ObjectVersion();
  }
  // With trace alone the conflict line stays out of the trace.
  setParameterFlag(parameters::trace());
  const checkout::CheckOutCounts aCounts = write({}, {aChanged, aRemoved}, aRead);

  EXPECT_EQ(file(aChanged), "__deleted__");
  EXPECT_EQ(readFile(text(aChanged.getDiffFileName())), "remote\n");
  EXPECT_EQ(readFile(text(aChanged.getBaseFileName())), "base\n");
  EXPECT_EQ(
      objects::object_name_to_object_id(aChanged.getWorkSpaceFileName()).getMetaData().itsVersionId,
      4);
  EXPECT_EQ(statusFile().getSha1Value(aChanged.getWorkSpaceFileName()),
            RepositoryAccess::dummyChangeHash());
  EXPECT_EQ(statusFile().getBaseVersion(aChanged.getWorkSpaceFileName()), 2);
  EXPECT_EQ(file(aRemoved), "mine\n");
  EXPECT_EQ(readFile(text(aRemoved.getDiffFileName())), "__deleted__");
  EXPECT_EQ(meta(aRemoved), "(absent)");
  EXPECT_FALSE(recorded(aRemoved));
  EXPECT_EQ(statusFile().getConflicts().size(), 2u);
  EXPECT_EQ(aCounts.itsConflictedFiles, 2u);
  EXPECT_EQ(text(traceLog().str()), "");
}

TEST_F(WorkSpaceWritesTest, AMissingReadResultFailsBeforeAnyWrite) {
  const objects::ObjectId aFirst = object("p/first.txt", activeVersion, 1);
  const objects::ObjectId aSecond = object("p/second.txt", activeVersion, 1);
  checkout::ReadResults aRead;
  addContent(aRead, aFirst, "first\n");
  EXPECT_EQ(
      failureOf([&] {
        write({aFirst, aSecond}, {}, aRead);
      }),
      "Failed to access read content for file \"" + text(aSecond.getWorkSpaceFileName()) + "\"");
  EXPECT_EQ(file(aFirst), "(absent)");
  // A conflict without its base.
  EXPECT_EQ(
      failureOf([&] { write({}, {aFirst}, aRead); }),
      "Failed to access base meta data for file \"" + text(aFirst.getWorkSpaceFileName()) + "\"");
}

TEST_F(WorkSpaceWritesTest, AWriteThatBreaksOffLeavesTheStatusAsTheDiskIs) {
  const objects::ObjectId aFirst = object("p/first.txt", activeVersion, 1);
  const objects::ObjectId aSecond = object("p/second.txt", activeVersion, 3);
  checkout::ReadResults aRead;
  addContent(aRead, aFirst, "first\n");
  addContent(aRead, aSecond, "second\n");
  // The second object's metadata file cannot be written: a directory with
  // a file in it stands in its place.
  writeFile(text(aSecond.getMetaDataFileName()) + "/blocker", "x");
  EXPECT_NE(failureOf([&] { write({aFirst, aSecond}, {}, aRead); }), "(no error)");
  EXPECT_EQ(file(aSecond), "second\n");
  // Recorded as written, with the base version it had (none): the next
  // checkout writes it again, its metadata with it.
  ASSERT_TRUE(recorded(aSecond));
  EXPECT_EQ(statusFile().getSha1Value(aSecond.getWorkSpaceFileName()),
            hash::calc(zqtc::string("second\n")));
  EXPECT_EQ(statusFile().getBaseVersion(aSecond.getWorkSpaceFileName()), 0);
  EXPECT_EQ(statusFile().getBaseVersion(aFirst.getWorkSpaceFileName()), 1);
}

}  // namespace
}  // namespace kelp_testing
