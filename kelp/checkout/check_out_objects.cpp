// The checkout step after collection: the conflicted-scope check, the
// reconciliation, the reads, the writes and the summary.
#include <optional>

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/run_logs.h"
#include "kelp/base/utils.h"
#include "kelp/checkout/conflict_tip.h"
#include "kelp/checkout/reconciliation.h"
#include "kelp/workspace/workspace.h"
#include "zqt/base/iostream.h"

namespace checkout {

namespace {

void summarise(const CheckOutOptions& theOptions, const CheckOutCounts& theCounts,
               std::uint64_t theDirectoriesMade) {
  const zqtc::string& anAction = getParameterValue(parameters::action());
  const bool aDidSomething = matchesIgnoreCase(actions::revert(), anAction) ||
                             matchesIgnoreCase(actions::takeOver(), anAction) ||
                             theCounts.itsCreatedFiles != 0 || theCounts.itsDeletedFiles != 0 ||
                             theCounts.itsUpdatedFiles != 0 || theCounts.itsConflictedFiles != 0 ||
                             theCounts.itsResolvedFiles != 0 || theDirectoriesMade != 0;
  if (!aDidSomething) {
    zqtc::cout() << "Nothing to check out." << zqtc::endl;
    if (theOptions.itsTrace) traceLog() << "Nothing to check out.\n";
  }
  if (theCounts.itsConflictedFiles != 0 && !theOptions.itsNoTips) {
    zqtc::cout() << conflictTip << "\n";
    zqtc::cout().flush();
    if (theOptions.itsTrace) traceLog() << conflictTip << "\n";
  }
}

}  // namespace

CheckOutCounts checkOutObjects(const Status& theStatus, const ObjectMaps& theMaps,
                               CheckOutRepository& theRepository,
                               std::uint64_t theDirectoriesMade) {
  const CheckOutOptions anOptions = readCheckOutOptions();
  if (!theStatus.getConflictedFiles().empty() && !anOptions.itsForce) {
    KELP_FAIL("aConflictedFiles.empty()",
              "Checkout failed. At least one of the files to be checked out is conflicted.\n\n"
                  << conflictTip);
  }
  Reconciliation aResult;
  reconcile(theStatus, theMaps, anOptions, theRepository, aResult);
  RepositoryAccess::WorkSpace& aWorkSpace = *RepositoryAccess::WorkSpace::getWorkSpace();
  // Long contents are staged as they come in, so that none is held whole;
  // a simulated run writes nothing, not even those.
  std::optional<RepositoryAccess::ContentStaging> aStaging;
  if (!isParameterSet(parameters::simulate())) aStaging.emplace(aWorkSpace.getSettingsDirName());
  RepositoryAccess::ContentStaging* const aStaged = aStaging ? &*aStaging : nullptr;
  ReadResults aRead;
  if (!aResult.itsContentList.empty())
    theRepository.readContents(aResult.itsContentList, aRead.itsContents, aStaged);
  if (!aResult.itsBaseContentList.empty()) {
    theRepository.readContents(aResult.itsBaseContentList, aRead.itsBaseContents, aStaged);
  }
  aRead.itsBaseMetaData = aResult.itsBaseMetaData;
  aRead.itsBaseVersions = aResult.itsBaseVersions;
  for (const objects::ObjectId& aConflict : aResult.itsConflicts) {
    if (aResult.itsLocal.count(aConflict.getWorkSpaceFileName()) == 0) {
      KELP_FAIL("aLocal != end", "Failed to access local object id.");
    }
  }
  WorkSpaceWrites aWrites(aWorkSpace, anOptions);
  aWrites.prepare(aResult.itsWrites, aResult.itsConflicts, aRead);
  aWrites.execute();
  summarise(anOptions, aWrites.counts(), theDirectoriesMade);
  return aWrites.counts();
}

}  // namespace checkout
