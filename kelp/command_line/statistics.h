// The run statistics: 32 process-wide counters of what the commands did.
//
// The counters start at 0, are raised by the commands (through the
// increment operations, or assigned and added to directly where a command
// counts a whole result; the layers below the commands keep no counters and
// hand what they counted back to the command, as the checkout's writes and
// the metadata refresh of an activation do), reset only by the command
// sequences and printed
// last by the program entry: every counter that is not 0 as its
// 31-character label, its decimal value and a line feed, in the print order
// below. Plain unsigned 64-bit globals; one thread only.
#pragma once

#include <cstdint>

#include "zqt/base/ostream.h"

// X(counter, label) for every counter, in print order.
#define KELP_STATISTICS(X)                                    \
  X(trackedPackages, "Tracked packages             : ")       \
  X(untrackedPackages, "Untracked packages           : ")     \
  X(createdChanges, "Created changes              : ")        \
  X(createdContributors, "Created contributors         : ")   \
  X(createdPackages, "Created packages             : ")       \
  X(discardedFiles, "Discarded files              : ")        \
  X(revertedObjects, "Reverted objects             : ")       \
  X(takenOverObjects, "Taken over objects           : ")      \
  X(resolvedFiles, "Resolved files               : ")         \
  X(committedFiles, "Committed files              : ")        \
  X(activatedObjects, "Activated objects            : ")      \
  X(deletedObjects, "Deleted objects              : ")        \
  X(activationConflicts, "Activation conflicts         : ")   \
  X(createdDirectories, "Created directories          : ")    \
  X(deletedFiles, "Deleted files                : ")          \
  X(createdFiles, "Created files                : ")          \
  X(updatedFiles, "Updated files                : ")          \
  X(conflictedFiles, "Conflicted files             : ")       \
  X(deletedChanges, "Deleted changes              : ")        \
  X(deletedContributors, "Deleted contributors         : ")   \
  X(deletedPackages, "Deleted packages             : ")       \
  X(createdDeliveryUnits, "Created delivery units       : ")  \
  X(deletedDeliveryUnits, "Deleted delivery units       : ")  \
  X(updatedChanges, "Updated changes              : ")        \
  X(updatedContributors, "Updated contributors         : ")   \
  X(updatedPackages, "Updated packages             : ")       \
  X(updatedDeliveryUnits, "Updated delivery units       : ")  \
  X(validatedContributors, "Validated contributors       : ") \
  X(mergedChanges, "Merged changes               : ")         \
  X(movedObjects, "Moved objects                : ")          \
  X(releasedChanges, "Released changes             : ")       \
  X(deletedInactiveWorkSpaces, "Deleted inactive workspaces  : ")

// X(Counter, counter) for the 27 counters with an increment operation
// inc<Counter>; the other five are assigned or added to directly.
#define KELP_STATISTICS_INCREMENTS(X)             \
  X(TrackedPackages, trackedPackages)             \
  X(UntrackedPackages, untrackedPackages)         \
  X(CreatedChanges, createdChanges)               \
  X(CreatedContributors, createdContributors)     \
  X(CreatedPackages, createdPackages)             \
  X(RevertedObjects, revertedObjects)             \
  X(TakenOverObjects, takenOverObjects)           \
  X(ResolvedFiles, resolvedFiles)                 \
  X(CommittedFiles, committedFiles)               \
  X(ActivatedObjects, activatedObjects)           \
  X(DeletedFiles, deletedFiles)                   \
  X(CreatedFiles, createdFiles)                   \
  X(UpdatedFiles, updatedFiles)                   \
  X(ConflictedFiles, conflictedFiles)             \
  X(DeletedChanges, deletedChanges)               \
  X(DeletedContributors, deletedContributors)     \
  X(DeletedPackages, deletedPackages)             \
  X(CreatedDeliveryUnits, createdDeliveryUnits)   \
  X(DeletedDeliveryUnits, deletedDeliveryUnits)   \
  X(UpdatedChanges, updatedChanges)               \
  X(UpdatedContributors, updatedContributors)     \
  X(UpdatedPackages, updatedPackages)             \
  X(UpdatedDeliveryUnits, updatedDeliveryUnits)   \
  X(ValidatedContributors, validatedContributors) \
  X(MergedChanges, mergedChanges)                 \
  X(ReleasedChanges, releasedChanges)             \
  X(DeletedInactiveWorkSpaces, deletedInactiveWorkSpaces)

namespace statistics {

#define KELP_DECLARE_COUNTER(counter, label) extern std::uint64_t counter;
KELP_STATISTICS(KELP_DECLARE_COUNTER)
#undef KELP_DECLARE_COUNTER

#define KELP_DECLARE_INCREMENT(Counter, counter) void inc##Counter();
KELP_STATISTICS_INCREMENTS(KELP_DECLARE_INCREMENT)
#undef KELP_DECLARE_INCREMENT

// Sets all 32 counters to 0.
void reset();
// Writes the line of every counter that is not 0, in print order, then
// flushes the stream.
void print(zqtc::ostream& theStream);

}  // namespace statistics
