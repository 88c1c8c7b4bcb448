#include "kelp/commands/conflict_refusal.h"

#include "kelp/base/utils.h"

void refuseConflicts(const Status& theStatus, const char* theCommand, const char* theParticiple) {
  if (theStatus.getConflictedFiles().empty()) return;
  KELP_FAIL("aStatus.getConflictedFiles().empty()",
            theCommand << " failed. At least one of the files to be " << theParticiple
                       << " is conflicted.\n\nCall:\n"
                          "\t* \"kelp resolve --local|--base|--remote|--mergetool|-m\" for\n"
                          "\t  (non-)interactive conflict resolution, or\n"
                          "\t* \"kelp push --local|--base|--remote|--mergetool|-m\", or\n"
                          "\t* \"kelp checkout --force|-f\" to overwrite your local changes.\n");
}
