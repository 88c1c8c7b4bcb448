// The commit journal: the files a commit is sending to the repository, as
// ".kelpCommit.journal" in the settings directory, one line appended and
// synced before the first request of each file goes out, a change or a
// deletion. The repository may accept a file while its metadata and status
// record never reach the disk (a full disk, a kill, a crash, a reply lost
// on the way): a later run that finds the journal asks the repository which
// of the files it holds as sent and records those as committed, so that the
// user's own version is never taken for somebody else's and never sent
// again. The journal is removed once the status file holds every file it
// names. The layout is docs/workspace_files.md. One thread only.
#pragma once

#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace RepositoryAccess {

struct PendingCommit {
  zqtc::string itsFile;  // absolute in memory, relative to the workspace on disk
  // The hash (hash::calc) and the time stamp (sys::getts, taken first) of
  // the content sent.
  zqtc::string itsSha1Value;
  zqtc::string itsTimeStamp;
  // The hash of the content sent with every CR LF taken as LF, which is
  // what the repository's copy must give, whatever line ends it hands out.
  zqtc::string itsComparedSha1Value;

  // A deletion sends no content: its hashes and time stamp are empty (no
  // content has an empty hash).
  bool isDeletion() const noexcept { return itsSha1Value.empty(); }
};

// The content with every CR LF as LF.
zqtc::string withUnixLineEnds(const zqtc::string& theContent);

// The journal's path in the settings directory.
zqtc::string commitJournalFileName(const zqtc::string& theSettingsDirectory);
// Appends theCommit as one line and syncs it (and, when the line creates
// the journal, the directory that holds it), so that the line outlives a
// crash of the machine as well as a kill; fails as the file layer's
// appendFile.
void appendCommitJournal(const zqtc::string& thePath, const PendingCommit& theCommit,
                         const zqtc::string& theWorkSpaceDirectory);
// The files of the journal, the last line of a file counting; a line that
// is not whole (the writer was killed while appending it, before its
// request went out) is passed over. Nothing without a journal.
zqtc::vector<PendingCommit> readCommitJournal(const zqtc::string& thePath,
                                              const zqtc::string& theWorkSpaceDirectory);

}  // namespace RepositoryAccess
