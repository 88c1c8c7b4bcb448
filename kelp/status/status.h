// The local status of packages or files of the open workspace: which files
// the user has created, modified or deleted since the workspace status file
// recorded them, and which are in conflict. The disk is compared with the
// status file's records (names, content hashes, time stamps) and its
// conflicts; what the .kelpignore rules ignore is left out of the results.
//
// For a name in scope that is not ignored:
//   conflicted (in the conflicts)          -> conflicted only
//   recorded, on disk, content changed     -> modified
//   recorded, not on disk                  -> deleted
//   on disk, not recorded                  -> created
// A file is modified when its content hash differs from the recorded one;
// with the parameter noCompare every file on disk is, with fast a file
// whose time stamp text is the recorded one is not (its content is hashed
// only when the stamps differ), with veryFast a file is modified exactly
// when its stamp differs. Created directories directly hold a created file
// and no recorded one. Every name is absolute, below the workspace
// directory; every set is in byte order. Computed once by the constructor.
// Without a status file the constructors fail with "Failed to open
// workspace status file.". One thread only.
//
// The library kelp_status (kelp/status/) holds the local status of packages or files of the
// workspace (created, modified, deleted, conflicted files against the status file, the ignore rules
// left out), the conversions between workspace file names, object ids, changes and check results,
// and the workspace as the command line reaches it with that status (status_workspace_access.h).
#pragma once

#include "kelp/base/rcp.h"
#include "kelp/base/sorted_names.h"
#include "kelp/objects/object_id.h"
#include "kelp/workspace/workspace_files.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

using NameSet = SortedNames;

class Status {
 public:
  Status() = default;
  // The status of theFileNames; with theConflictsOnly only the conflicted
  // files (no disk scan); with theCollectObjects their object ids too.
  Status(const zqtc::vector<zqtc::string>& theFileNames, bool theConflictsOnly,
         bool theCollectObjects);
  // The status of every file of thePackages (with theRecursive, of their
  // subpackages' too). A package whose directory would not stay below the
  // workspace directory fails with "The directory of package \"" name
  // "\" would leave the workspace." (package_names.h).
  Status(const zqtc::vector<zqtc::string>& thePackages, bool theRecursive, bool theConflictsOnly,
         bool theCollectObjects);

  // Adds theOther's names to every set, and its object ids of files this
  // status has no object id for.
  void merge(const Status& theOther);

  const NameSet& getConflictedFiles() const noexcept { return itsConflictedFiles; }
  const NameSet& getModifiedFiles() const noexcept { return itsModifiedFiles; }
  const NameSet& getDeletedFiles() const noexcept { return itsDeletedFiles; }
  const NameSet& getCreatedFiles() const noexcept { return itsCreatedFiles; }
  const NameSet& getCreatedDirs() const noexcept { return itsCreatedDirs; }
  const NameSet& getWsFiles() const noexcept { return itsWsFiles; }
  const NameSet& getWsFilesNotIgnored() const noexcept {
    return itsNoRecordedIgnored ? itsWsFiles : itsWsFilesNotIgnored;
  }
  const NameSet& getFsFiles() const noexcept { return itsFsFiles; }
  const NameSet& getFsFilesNotIgnored() const noexcept {
    return itsNoneOnDiskIgnored ? itsFsFiles : itsFsFilesNotIgnored;
  }
  const NameSet& getFsDirs() const noexcept { return itsFsDirs; }
  const NameSet& getFiles() const noexcept { return itsFilesAreOnDisk ? itsFsFiles : itsFiles; }
  const zqtc::vector<objects::ObjectId>& getObjects() const noexcept { return itsObjects; }

 private:
  void initPackagesShared(const NameSet& thePackages, bool theRecursive);
  // theRecords, when given, are the status file's records of itsWsFiles,
  // one a name.
  void initShared(const zqtc::vector<const RepositoryAccess::FileStatus*>* theRecords);
  // Gives each set that stands for another one names of its own.
  void ownSets();

  // The status file whose records' names the sets share (views of its
  // memory, appendSharing): declared first, so that it goes last.
  RCP<RepositoryAccess::WorkSpaceStatusFile> itsStatusFile;
  NameSet itsConflictedFiles;
  NameSet itsModifiedFiles;
  NameSet itsDeletedFiles;  // recorded, not on disk
  NameSet itsCreatedFiles;  // on disk, not recorded
  NameSet itsCreatedDirs;
  NameSet itsWsFiles;  // recorded names in scope
  NameSet itsWsFilesNotIgnored;
  NameSet itsFsFiles;  // files on disk in scope
  NameSet itsFsFilesNotIgnored;
  NameSet itsFsDirs;  // directories scanned
  NameSet itsFiles;   // every name in scope
  zqtc::vector<objects::ObjectId> itsObjects;
  // A set that would hold the same names as another is not made: the
  // getter answers with the other one (mostly nothing is ignored, created
  // or deleted).
  bool itsNoRecordedIgnored = false;  // itsWsFilesNotIgnored is itsWsFiles
  bool itsNoneOnDiskIgnored = false;  // itsFsFilesNotIgnored is itsFsFiles
  bool itsFilesAreOnDisk = false;     // itsFiles is itsFsFiles
  bool itsConflictsOnly = false;
  bool itsCollectObjects = false;
};

// The files and directories below theDirectory on disk (with theRecursive,
// below its subdirectories too): every file, whatever its name.
void collectFsFilesOfDir(const zqtc::string& theDirectory, bool theRecursive, NameSet& theFiles,
                         NameSet& theDirectories);
// collectFsFilesOfDir of the package's directory, nothing when it does not
// exist.
void collectFsFilesOfPackage(const zqtc::string& thePackage, bool theRecursive, NameSet& theFiles,
                             NameSet& theDirectories);
