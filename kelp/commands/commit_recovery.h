// Settling the commits an earlier run left unfinished (commit_journal.h):
// a file the repository holds as that run sent it is recorded as committed,
// its metadata file and status record written as the commit would have
// written them; any other is left as the status shows it, to be committed
// again. Needs the open, locked workspace and the connection. One thread
// only.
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

}  // namespace workspace_commands
