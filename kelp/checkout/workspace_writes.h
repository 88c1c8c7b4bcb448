// What a checkout does to the workspace: each repository object of the
// write list brought into its workspace file (or deleted there) with its
// ".kelpMeta" file and status record, and each conflict recorded with the
// repository side in its diff file and the base side in its base file.
//
// Rules these writes keep:
// * Everything a write needs is gathered first (prepare): a missing
//   content, base content, base metadata or base version fails the
//   checkout before any file is touched.
// * Every file is replaced through the file layer (written beside it,
//   synced, renamed; the files of a run of content writes in batches,
//   every file of a batch written, then all synced, then all renamed in
//   order, and only then recorded and reported; a staged content,
//   staged_contents.h, is written and synced already and only renamed,
//   in its place in the batch) and the status journal
//   (status_journal.h) is written
//   before the first one, naming for each object the disk state that
//   proves it done. A checkout killed at any moment leaves every file as it
//   was or as the repository has it, and the next run finds the status
//   file as the disk is.
// * Per object the workspace file comes before its ".kelpMeta" file, and
//   for a conflict the diff and base files come before it: the metadata,
//   from which the next checkout learns the version a file is based on,
//   never runs ahead of the file.
// * The status changes are the workspace status file's, held in memory
//   until the workspace closes.
// One thread only.
#pragma once

#include <cstdint>

#include "kelp/base/rcp.h"
#include "kelp/checkout/check_out_counts.h"
#include "kelp/checkout/check_out_options.h"
#include "kelp/objects/object_id.h"
#include "kelp/operations/object_reading.h"
#include "kelp/workspace/status_journal.h"
#include "kelp/workspace/workspace.h"
#include "zqt/base/map.h"
#include "zqt/base/set.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace checkout {

// Maps by absolute workspace file name, in byte order.
using ObjectMap = zqtc::map<zqtc::string, objects::ObjectId>;
using MetaDataMap = zqtc::map<zqtc::string, objects::ObjectMetaData>;
using VersionMap = zqtc::map<zqtc::string, objects::ObjectVersion>;

// The whole content of a side that does not exist, "__deleted__".
const zqtc::string& deletedMarker();

// The repository's answers the writes use.
struct ReadResults {
  repofun::Contents itsContents;
  repofun::Contents itsBaseContents;
  MetaDataMap itsBaseMetaData;
  VersionMap itsBaseVersions;
};

class WorkSpaceWrites {
 public:
  // theWorkSpace and theOptions stay the caller's and must outlive this.
  WorkSpaceWrites(RepositoryAccess::WorkSpace& theWorkSpace, const CheckOutOptions& theOptions);
  WorkSpaceWrites(const WorkSpaceWrites&) = delete;
  WorkSpaceWrites& operator=(const WorkSpaceWrites&) = delete;

  // Gathers the writes of theWrites, then the conflicts of theConflicts
  // (both kept by reference: they must outlive this), from theRead; fails
  // with "Failed to access read content for file \"F\"" and the base
  // texts.
  void prepare(const zqtc::vector<objects::ObjectId>& theWrites,
               const zqtc::vector<objects::ObjectId>& theConflicts, const ReadResults& theRead);
  // The status journal of what prepare gathered.
  zqtc::vector<RepositoryAccess::JournalEntry> journal() const;
  // Writes the journal (when there is anything to write), then every
  // write in list order, then every conflict, with one set of directories
  // already made. What was done before a failure stays done, and the status
  // file then records it as the disk holds it.
  void execute();
  // What execute has done so far.
  const CheckOutCounts& counts() const noexcept { return itsCounts; }

 private:
  enum class WriteCase { metaOnlyDeletion, deletion, inactiveDeletion, content };
  struct PreparedWrite {
    const objects::ObjectId* itsObject = nullptr;
    WriteCase itsCase = WriteCase::content;
    repofun::Content itsContent;
    zqtc::string itsSha1Value;
    zqtc::string itsMetaSha1Value;  // content: the hash of the metadata file's text
    RCP<zqtc::string> itsMetaText;  // an inactive deletion: the metadata file's text
    std::int32_t itsBaseVersion = 0;
    std::int32_t itsOldBaseVersion = 0;
    bool itsRecorded = false;
    bool itsResolves = false;
  };
  enum class ConflictStatus { removed, changed, changedAt };
  struct PreparedConflict {
    const objects::ObjectId* itsObject = nullptr;
    bool itsWritesMarker = false;
    repofun::Content itsRemoteContent;
    RCP<zqtc::string> itsMetaText;  // empty: the metadata file is deleted
    ConflictStatus itsStatus = ConflictStatus::changed;
    std::int32_t itsBaseVersion = 0;
    repofun::Content itsBaseContent;
  };

  class JournalOfWrites;

  void prepareWrite(const objects::ObjectId& theObject, const ReadResults& theRead);
  void prepareConflict(const objects::ObjectId& theObject, const ReadResults& theRead);
  void executeWrite(const PreparedWrite& theWrite);
  // The content writes of theBatch: their files staged, then committed
  // together, then recorded and reported; theBatch is empty afterwards.
  void executeContentWrites(zqtc::vector<const PreparedWrite*>& theBatch);
  // Records and reports a content write whose files are in place.
  void recordContentWrite(const PreparedWrite& theWrite);
  // A write that resolves the conflict of theObject: the conflict leaves
  // the status file, its diff and base files go, and the line and count
  // say so.
  void recordResolution(const objects::ObjectId& theObject);
  void executeConflict(const PreparedConflict& theConflict);
  // The file message theText, the relative name and a closing quote.
  void report(const char* theText, const zqtc::string& theFile) const;

  RepositoryAccess::WorkSpace& itsWorkSpace;
  RCP<RepositoryAccess::WorkSpaceStatusFile> itsStatusFile;
  const CheckOutOptions& itsOptions;
  zqtc::vector<PreparedWrite> itsWrites;
  zqtc::vector<PreparedConflict> itsConflicts;
  zqtc::set<zqtc::string> itsCreatedDirectories;
  CheckOutCounts itsCounts;
};

}  // namespace checkout
