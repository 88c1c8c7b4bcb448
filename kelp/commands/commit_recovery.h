// Settling the commits an earlier run left unfinished (commit_journal.h):
// a file the repository holds as that run sent it is recorded as committed,
// its metadata file and status record written as the commit would have
// written them; a deletion the repository holds (the user's inactive
// version a deletion, or no version left at all, as when the deletion
// reverted an object that was only inactive) is recorded as the deletion
// would have recorded it. Any other is left as the status shows it, to be
// committed again. Needs the open, locked workspace and the connection. One
// thread only.
#pragma once

#include "kelp/hash/content_hash.h"
#include "kelp/workspace/commit_journal.h"

namespace workspace_commands {

// Settles every file of the commit journal; a failing request leaves the
// journal for the next run.
void settleInterruptedCommits();

// The journal line of theFile with theContent read at theTimeStamp.
RepositoryAccess::PendingCommit pendingCommitOf(const zqtc::string& theFile,
                                                const zqtc::string& theContent,
                                                const zqtc::string& theTimeStamp);
// The journal line of the deletion of theFile.
RepositoryAccess::PendingCommit pendingDeletionOf(const zqtc::string& theFile);

}  // namespace workspace_commands
