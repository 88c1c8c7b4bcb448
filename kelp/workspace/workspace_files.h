// The workspace's two JSON files in its settings directory: the config
// file ".kelpConfig" (how the workspace connects, its client format
// version, the tracked packages) and the status file ".kelpStatus" (per
// file the content hash, the last-write time and the base version, and the
// files in conflict). The layout of both is docs/workspace_files.md.
//
// Rules these classes keep:
// * read fills a new object from its file; members the reader does not
//   know are kept as JSON text and written back after the known ones.
// * write builds the whole text and replaces the file at once
//   (sys::overwriteFile: written beside it, synced, renamed), so that a
//   crash or a full disk leaves the old file or the whole new one. Every
//   string is written escaped (json::writeString), names and tracked
//   packages included: no text reaches the file raw.
// * In memory every file name is absolute; on disk it is relative to the
//   workspace directory.
// * Every change sets the modified flag (status-file setters even when
//   nothing changes, the config file only when the tracked set changes);
//   write clears it, read leaves it. The workspace writes a file at exit
//   only when it is modified.
// One thread only.
#pragma once

#include <cstdint>

#include "kelp/base/rcp.h"
#include "kelp/workspace/node_pool.h"
#include "kelp/workspace/record_text.h"
#include "kelp/workspace/text_arena.h"
#include "kelp/workspace/version.h"
#include "zqt/base/map.h"
#include "zqt/base/set.h"
#include "zqt/base/string.h"

namespace RepositoryAccess {

class WorkSpaceFile {
 public:
  explicit WorkSpaceFile(const zqtc::string& theFileName) : itsFileName(theFileName) {}
  virtual ~WorkSpaceFile();
  WorkSpaceFile(const WorkSpaceFile&) = delete;
  WorkSpaceFile& operator=(const WorkSpaceFile&) = delete;

  // Fills the object from its file; fails with the file layer's message,
  // "Could not parse workspace file \"<name>\"", or the JSON reader's
  // message for a missing or mistyped member.
  virtual void read() = 0;
  // Replaces the file with the object's text and clears the modified flag.
  virtual void write() = 0;

  const zqtc::string& getFileName() const noexcept { return itsFileName; }
  bool isModified() const noexcept { return itsModified; }

 protected:
  zqtc::string itsFileName;
  bool itsModified = false;
};

class WorkSpaceConfigFile final : public WorkSpaceFile {
 public:
  // For an existing file: everything empty until read.
  explicit WorkSpaceConfigFile(const zqtc::string& theFileName);
  // For a new workspace: no database, no tracked packages.
  WorkSpaceConfigFile(const zqtc::string& theFileName, const zqtc::string& theName,
                      const zqtc::string& theKey, const zqtc::string& theHostName,
                      const zqtc::string& theUser, const RCP<Version>& theClientFormatVersion);

  // Also fails with "Bad version: ..." and, for a file of a client whose
  // format major number is greater than this one's, with "Outdated Kelp
  // version (Kelp client format version: 1.1.0, workspace file client
  // format version: 2.0.0".
  void read() override;
  void write() override;

  // Tracks thePackage unless it or a super package of it is tracked (which
  // is reported on standard output); the tracked sub packages it replaces
  // go into theRemoved.
  void trackPackage(const zqtc::string& thePackage, zqtc::set<zqtc::string>& theRemoved);
  // Untracks thePackage, or reports that it is not tracked.
  void untrackPackage(const zqtc::string& thePackage);

  const zqtc::string& getName() const noexcept { return itsName; }
  const zqtc::string& getKey() const noexcept { return itsKey; }
  const zqtc::string& getHostName() const noexcept { return itsHostName; }
  const zqtc::string& getUser() const noexcept { return itsUser; }
  const zqtc::string& getDatabase() const noexcept { return itsDatabase; }
  // Empty when the file has no client format version.
  const RCP<Version>& getClientFormatVersion() const noexcept { return itsClientFormatVersion; }
  const zqtc::set<zqtc::string>& getTrackedPackages() const noexcept { return itsTrackedPackages; }

 private:
  zqtc::string itsName;
  zqtc::string itsKey;
  zqtc::string itsHostName;
  zqtc::string itsUser;
  zqtc::string itsDatabase;
  RCP<Version> itsClientFormatVersion;
  zqtc::set<zqtc::string> itsTrackedPackages;
  zqtc::map<zqtc::string, zqtc::string> itsUnknownMembers;
};

// What the status file records of one file. The records read from the file
// hold their strings as read-only views of the status file's own copy of
// them (its text or a TextArena), so that reading a record allocates
// nothing of its own and takes 16 bytes a string; a copy of a record owns
// its strings, so copies outlive the file.
struct FileStatus {
  // The content hash (hash::calc), or dummyChangeHash for a file that
  // counts as changed.
  RecordText itsSha1Value;
  // The last-write time (sys::getts), or empty.
  RecordText itsTimeStamp;
  // The repository version the file is based on; 0 when not recorded.
  std::int32_t itsBaseVersion = 0;
};

// The hash text of the sentinel "tHE_hAsH_vAlUe_oF_tHiS_sTrInG_rEpReSeNtS_a_
// dUmMy_cHaNgE", recorded for a file that is to count as changed.
const zqtc::string& dummyChangeHash();

// The name of a record: a zqtc::string that, moved into the status map,
// stays what it is (a plain string moved onto a map's allocator is copied
// there, a view as an owned string), and that is never built on the map's
// allocator (the nodes' pool): copies of it live on the default one. Any
// string converts to one for a look-up, by a copy that shares a long
// string's block.
class RecordName : public zqtc::string {
 public:
  RecordName(const zqtc::string& theName) : zqtc::string(theName) {}
  RecordName(const zqtc::string& theName, zqtc::allocator&) : zqtc::string(theName) {}
  RecordName(RecordName&& theName, zqtc::allocator&) noexcept
      : zqtc::string(static_cast<zqtc::string&&>(theName)) {}
  RecordName(const RecordName&) = default;
  RecordName(RecordName&&) noexcept = default;
  // Takes over theName, a view included.
  static RecordName of(zqtc::string&& theName) noexcept {
    return RecordName(static_cast<zqtc::string&&>(theName), Taken{});
  }

 private:
  struct Taken {};
  RecordName(zqtc::string&& theName, Taken) noexcept
      : zqtc::string(static_cast<zqtc::string&&>(theName)) {}
};

// The records by name. The status file's own map has its nodes in the
// file's NodePool; a copy of it is on the default allocator, so that it may
// outlive the file.
class FileStatusMap : public zqtc::map<RecordName, FileStatus, zqtc::less<zqtc::string>> {
  using Base = zqtc::map<RecordName, FileStatus, zqtc::less<zqtc::string>>;

 public:
  FileStatusMap() = default;
  explicit FileStatusMap(zqtc::allocator& theAllocator) : Base(theAllocator) {}
  FileStatusMap(const FileStatusMap& theOther) : Base(theOther, zqtc::allocator::get_default()) {}
  FileStatusMap(FileStatusMap&&) = delete;
  // Both keep their own allocator: assigned elements are copied onto it.
  FileStatusMap& operator=(const FileStatusMap&) = default;
  FileStatusMap& operator=(FileStatusMap&&) = default;
  ~FileStatusMap() = default;
};

class WorkSpaceStatusFile final : public WorkSpaceFile {
 public:
  using FileStatuses = FileStatusMap;

  // For an existing file; theWorkSpaceDirectory (not owned) turns the
  // relative names on disk into absolute ones and back.
  WorkSpaceStatusFile(const zqtc::string& theFileName, const zqtc::string& theWorkSpaceDirectory);
  // For a new workspace: no records, no conflicts.
  WorkSpaceStatusFile(const zqtc::string& theFileName, const zqtc::string& theName,
                      const zqtc::string& theWorkSpaceDirectory);

  void read() override;
  void write() override;

  // A copy of the recorded hash or time (a view would go with the record,
  // also when it is moved into a string); an unrecorded file fails with
  // "Could not find hash (time stamp) status information for file:
  // \"<file>\" in workspace file.".
  zqtc::string getSha1Value(const zqtc::string& theFile) const;
  zqtc::string getTimeStamp(const zqtc::string& theFile) const;
  // The recorded base version, 0 for an unrecorded file.
  std::int32_t getBaseVersion(const zqtc::string& theFile) const;
  void setFileStatus(const zqtc::string& theFile, const zqtc::string& theSha1Value,
                     const zqtc::string& theTimeStamp, std::int32_t theBaseVersion);
  // Keeps the recorded hash and time (an unrecorded file gets
  // dummyChangeHash and an empty time).
  void setBaseVersion(const zqtc::string& theFile, std::int32_t theBaseVersion);
  // Records dummyChangeHash and an empty time, keeping the base version.
  void markChanged(const zqtc::string& theFile);
  void markChanged(const zqtc::string& theFile, std::int32_t theBaseVersion);
  void removeFileStatus(const zqtc::string& theFile);
  void addConflict(const zqtc::string& theFile);
  void removeConflict(const zqtc::string& theFile);
  // Copies every record into theStatuses.
  void getFileStatuses(FileStatuses& theStatuses) const;
  // Inserts every recorded file name.
  void getFileNames(zqtc::set<zqtc::string>& theNames) const;

  const zqtc::string& getName() const noexcept { return itsName; }
  const FileStatuses& getRecords() const noexcept { return itsFileNames; }
  const zqtc::set<zqtc::string>& getConflicts() const noexcept { return itsConflicts; }

 private:
  zqtc::string itsName;
  // The strings of the records read from the file; declared before them,
  // so that it goes after them.
  TextArena itsRecordTexts;
  NodePool itsRecordNodes;
  FileStatuses itsFileNames{itsRecordNodes};
  zqtc::set<zqtc::string> itsConflicts;
  const zqtc::string& itsWorkSpaceDirectory;
  zqtc::map<zqtc::string, zqtc::string> itsUnknownMembers;
};

}  // namespace RepositoryAccess
