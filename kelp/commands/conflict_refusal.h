// The refusal of the commands that must not act on a conflicted file
// (revert; activate and commit word it alike): the command's verb in the
// first line, then how to resolve.
#pragma once

#include "kelp/status/status.h"

// Fails with theCommand + " failed. At least one of the files to be " +
// theParticiple + " is conflicted." and the resolution hints when
// theStatus holds a conflicted file.
void refuseConflicts(const Status& theStatus, const char* theCommand, const char* theParticiple);
