// The journal of status-file changes that a run is about to make while it
// rewrites many workspace files (a checkout): written whole beside the
// status file, as ".kelpStatus.journal" in the settings directory, before
// the first file is touched, and removed once the status file that holds
// the changes has been written.
//
// A file write and the status file can never change together, so each
// entry names the disk state that proves its file operations done (files
// with a given content hash, files absent) and the status changes that
// hold once they are. A run that finds the journal (the run that wrote it
// was killed, or lost its disk) applies, in order, the entries whose proof
// holds and drops the others: every recorded file then counts as what is
// on disk, whether the killed run got to it or not. The layout is
// docs/workspace_files.md. One thread only.
#pragma once

#include <cstdint>

#include "kelp/workspace/workspace_files.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace RepositoryAccess {

// A file that must be there with the content hash (hash::calc), or, with
// an empty hash, must not be there.
struct JournalCheck {
  zqtc::string itsPath;
  zqtc::string itsSha1Value;
};

struct JournalChange {
  enum Kind : std::int32_t {
    setFileStatus,  // hash, base version; the time stamp is the file's own
    removeFileStatus,
    markChanged,    // keeps the base version
    markChangedAt,  // with the base version
    addConflict,
    removeConflict,
    setBaseVersion,  // keeps the hash and time stamp
  };
  Kind itsKind = setFileStatus;
  zqtc::string itsFile;
  zqtc::string itsSha1Value;
  std::int32_t itsBaseVersion = 0;
};

struct JournalEntry {
  zqtc::vector<JournalCheck> itsChecks;
  zqtc::vector<JournalChange> itsChanges;
};

// Hands out the entries of a journal one at a time, in order, so that a
// journal of many entries is never held whole.
class JournalSource {
 public:
  virtual ~JournalSource() = default;
  // The next entry, valid until the next call; null after the last.
  virtual const JournalEntry* next() = 0;
};

// The journal's path in the settings directory.
zqtc::string statusJournalFileName(const zqtc::string& theSettingsDirectory);
// Replaces the journal at thePath with theEntries (every path absolute in
// memory, relative to theWorkSpaceDirectory on disk), written beside it,
// synced and renamed.
void writeStatusJournal(const zqtc::string& thePath, const zqtc::vector<JournalEntry>& theEntries,
                        const zqtc::string& theWorkSpaceDirectory);
// The same, each entry written to the file as theEntries hands it out.
void writeStatusJournal(const zqtc::string& thePath, JournalSource& theEntries,
                        const zqtc::string& theWorkSpaceDirectory);
// Applies to theStatusFile the entries of the journal at thePath whose
// checks hold on disk now; false when there is no journal. A journal that
// cannot be read applies nothing (it is written whole, so only a foreign
// file can be one) and counts as found.
bool replayStatusJournal(const zqtc::string& thePath, WorkSpaceStatusFile& theStatusFile,
                         const zqtc::string& theWorkSpaceDirectory);

}  // namespace RepositoryAccess
