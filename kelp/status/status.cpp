#include "kelp/status/status.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/perf_trace.h"
#include "kelp/base/sys.h"
#include "kelp/base/sys_paths.h"
#include "kelp/base/sys_relations.h"
#include "kelp/base/utils.h"
#include "kelp/hash/content_hash.h"
#include "kelp/ignore_rules/ignore_rules.h"
#include "kelp/status/object_conversions.h"
#include "kelp/workspace/package_names.h"
#include "kelp/workspace/workspace.h"

namespace {

using RepositoryAccess::WorkSpace;
using RepositoryAccess::WorkSpaceStatusFile;

RCP<WorkSpaceStatusFile> statusFile(const char* theCondition) {
  RCP<WorkSpaceStatusFile> aFile = WorkSpace::getWorkSpace()->getStatusFile();
  if (aFile.isNull()) KELP_FAIL(theCondition, "Failed to open workspace status file.");
  return aFile;
}

NameSet difference(const NameSet& theFirst, const NameSet& theSecond) {
  NameSet aResult;
  std::set_difference(theFirst.begin(), theFirst.end(), theSecond.begin(), theSecond.end(),
                      std::inserter(aResult, aResult.end()));
  return aResult;
}

// theSet becomes the union of both: one merge of the two ordered sets, so
// that names both hold cost no search.
void unite(NameSet& theSet, const NameSet& theOther) {
  if (theOther.empty()) return;
  NameSet aUnion;
  std::set_union(theSet.begin(), theSet.end(), theOther.begin(), theOther.end(),
                 std::inserter(aUnion, aUnion.end()));
  theSet.swap(aUnion);
}

// The directory of a package below the workspace directory (the empty
// package's is the workspace directory); never one outside it.
zqtc::string packageDirectory(const zqtc::string& thePackage) {
  zqtc::string aRelative;
  packageNameToDirName(thePackage, aRelative);
  if (!thePackage.empty()) requirePackageDirectoryInside(thePackage);
  zqtc::string aDirectory;
  sys::concatPath(WorkSpace::getWorkSpace()->getSrcDirName(), aRelative, aDirectory);
  return aDirectory;
}

// Moves the names of thePool that lie in theDirectory into theClaimed. The
// names are absolute and canonical, so those in or below the directory all
// begin with it and a '/', and in byte order they stand together: only that
// stretch of the pool is looked at.
void claim(NameSet& thePool, const zqtc::string& theDirectory, bool theRecursive,
           NameSet& theClaimed) {
  const PerfTrace::Scope aTraceScope("collect_ws_files::operator()");
  zqtc::string aPrefix = theDirectory;
  if (!utils::endsWith(aPrefix, '/')) aPrefix.push_back('/');
  for (auto it = thePool.lower_bound(aPrefix);
       it != thePool.end() && it->starts_with(aPrefix);) {
    if (sys::isFileInDir(*it, theDirectory, theRecursive)) {
      // The name leaves the pool: its text is moved, not copied. Erasing
      // by position compares no names, so the emptied one is never read.
      theClaimed.insert(theClaimed.end(), std::move(const_cast<zqtc::string&>(*it)));
      it = thePool.erase(it);
    } else {
      ++it;
    }
  }
}

// The directory parts of theNames, in one timed scope for the whole set.
NameSet directoriesOf(const NameSet& theNames) {
  const PerfTrace::Scope aTraceScope("sys::file_to_dir()");
  NameSet aDirectories;
  zqtc::string aDirectory;
  for (const zqtc::string& aName : theNames) {
    sys::getDirPart(aName, aDirectory);
    // Mostly in order: the names of one directory stand together.
    aDirectories.insert(aDirectories.end(), aDirectory);
  }
  return aDirectories;
}

// Whether a recorded file has changed on disk. The names are asked about
// in byte order, so whether one is on disk is found by walking the ordered
// files on disk alongside, not by a search of them for each name.
class IsFileModified {
 public:
  explicit IsFileModified(const NameSet& theFsFiles)
      : itsStatusFile(statusFile("!itsWorkSpaceStatusFile.empty()")),
        itsNoCompare(isParameterSet(parameters::noCompare())),
        itsFast(isParameterSet(parameters::fast())),
        itsVeryFast(isParameterSet(parameters::veryFast())),
        itsFsFiles(theFsFiles),
        itsNextOnDisk(theFsFiles.begin()) {}

  // theName follows every name asked about before it.
  bool operator()(const zqtc::string& theName) {
    const PerfTrace::Scope aTraceScope("is_file_modified::operator()");
    while (itsNextOnDisk != itsFsFiles.end() && *itsNextOnDisk < theName) ++itsNextOnDisk;
    if (itsNextOnDisk == itsFsFiles.end() || *itsNextOnDisk != theName) return false;
    if (itsNoCompare) return true;
    if (itsFast || itsVeryFast) {
      zqtc::string aTime;
      sys::getts(theName, aTime, itsCheckedDirectory);
      if (aTime == itsStatusFile->getTimeStamp(theName)) return false;
      if (itsVeryFast) return true;
    }
    RCP<zqtc::string> aContent = sys::readWholeFile(theName, itsCheckedDirectory);
    return hash::calc(*aContent) != itsStatusFile->getSha1Value(theName);
  }

 private:
  RCP<WorkSpaceStatusFile> itsStatusFile;
  bool itsNoCompare;
  bool itsFast;
  bool itsVeryFast;
  const NameSet& itsFsFiles;
  // The first file on disk not before the last name asked about.
  NameSet::const_iterator itsNextOnDisk;
  // The directory of the last file whose time stamp or content was read,
  // its path found free of links.
  zqtc::string itsCheckedDirectory;
};

}  // namespace

void collectFsFilesOfDir(const zqtc::string& theDirectory, bool theRecursive, NameSet& theFiles,
                         NameSet& theDirectories) {
  zqtc::vector<zqtc::string> aFiles;
  zqtc::vector<zqtc::string> aDirectories;
  sys::listDir(theDirectory, aFiles, aDirectories);
  // In order, a directory's names mostly go in at the end without a search.
  std::sort(aFiles.begin(), aFiles.end());
  theFiles.insert(aFiles.begin(), aFiles.end());
  theDirectories.insert(theDirectory);
  if (!theRecursive) return;
  for (const zqtc::string& aDirectory : aDirectories) {
    NameSet aSubFiles;
    NameSet aSubDirectories;
    collectFsFilesOfDir(aDirectory, true, aSubFiles, aSubDirectories);
    unite(theFiles, aSubFiles);
    unite(theDirectories, aSubDirectories);
  }
}

void collectFsFilesOfPackage(const zqtc::string& thePackage, bool theRecursive, NameSet& theFiles,
                             NameSet& theDirectories) {
  const PerfTrace::Scope aTraceScope("collect_fs_files::operator()");
  const zqtc::string aDirectory = packageDirectory(thePackage);
  if (sys::dirExists(aDirectory))
    collectFsFilesOfDir(aDirectory, theRecursive, theFiles, theDirectories);
}

Status::Status(const zqtc::vector<zqtc::string>& theFileNames, bool theConflictsOnly,
               bool theCollectObjects)
    : itsConflictsOnly(theConflictsOnly), itsCollectObjects(theCollectObjects) {
  const PerfTrace::Scope aTraceScope("Status::Status() (object vector)");
  zqtc::vector<objects::ObjectId> anObjects;
  objects::object_names_to_object_ids(theFileNames, anObjects);
  objects::object_ids_to_file_name_set(anObjects, itsFiles);
  RCP<WorkSpaceStatusFile> aStatusFile = statusFile("!apWorkSpaceStatusFile.empty()");
  NameSet aRecorded;
  aStatusFile->getFileNames(aRecorded);
  std::set_intersection(aRecorded.begin(), aRecorded.end(), itsFiles.begin(), itsFiles.end(),
                        std::inserter(itsWsFiles, itsWsFiles.end()));
  if (!itsConflictsOnly)
    for (const zqtc::string& aName : itsFiles)
      if (sys::fileExists(aName)) itsFsFiles.insert(aName);
  if (itsCollectObjects) itsObjects = anObjects;
  initShared();
}

Status::Status(const zqtc::vector<zqtc::string>& thePackages, bool theRecursive,
               bool theConflictsOnly, bool theCollectObjects)
    : itsConflictsOnly(theConflictsOnly), itsCollectObjects(theCollectObjects) {
  const PerfTrace::Scope aTraceScope("Status::Status() (package vector)");
  initPackagesShared(NameSet(thePackages.begin(), thePackages.end()), theRecursive);
}

void Status::initPackagesShared(const NameSet& thePackages, bool theRecursive) {
  const PerfTrace::Scope aTraceScope("Status::initPackagesShared()");
  RCP<WorkSpaceStatusFile> aStatusFile = statusFile("!apWorkSpaceStatusFile.empty()");
  NameSet aPool;
  aStatusFile->getFileNames(aPool);
  NameSet aConflictPool = aStatusFile->getConflicts();
  for (const zqtc::string& aPackage : thePackages) {
    const zqtc::string aDirectory = packageDirectory(aPackage);
    claim(aPool, aDirectory, theRecursive, itsWsFiles);
    claim(aConflictPool, aDirectory, theRecursive, itsWsFiles);
  }
  if (!itsConflictsOnly) {
    for (const zqtc::string& aPackage : thePackages)
      collectFsFilesOfPackage(aPackage, theRecursive, itsFsFiles, itsFsDirs);
    std::set_union(itsWsFiles.begin(), itsWsFiles.end(), itsFsFiles.begin(), itsFsFiles.end(),
                   std::inserter(itsFiles, itsFiles.end()));
    if (itsCollectObjects) objects::file_name_set_to_object_ids(itsFiles, itsObjects);
  } else if (itsCollectObjects) {
    objects::file_name_set_to_object_ids(itsWsFiles, itsObjects);
  }
  initShared();
}

void Status::initShared() {
  const PerfTrace::Scope aTraceScope("Status::initShared()");
  const ignore::is_path_ignored isIgnored;
  // Names go in in order, each at the end without a search.
  for (const zqtc::string& aName : itsWsFiles)
    if (!isIgnored(aName)) itsWsFilesNotIgnored.insert(itsWsFilesNotIgnored.end(), aName);
  {
    // Which names are conflicted: one merge of two ordered sets, timed as
    // a whole.
    const PerfTrace::Scope aConflictScope("is_file_conflicted::operator()");
    const NameSet& aConflicts = statusFile("!itsWorkSpaceStatusFile.empty()")->getConflicts();
    std::set_intersection(itsWsFilesNotIgnored.begin(), itsWsFilesNotIgnored.end(),
                          aConflicts.begin(), aConflicts.end(),
                          std::inserter(itsConflictedFiles, itsConflictedFiles.end()));
  }
  if (itsConflictsOnly) return;

  // Without conflicts (the usual case) the recorded names and those on disk
  // are the sets that are not ignored themselves, not copies of them.
  NameSet aRecordedNotConflicted;
  if (!itsConflictedFiles.empty())
    aRecordedNotConflicted = difference(itsWsFilesNotIgnored, itsConflictedFiles);
  const NameSet& aRecorded =
      itsConflictedFiles.empty() ? itsWsFilesNotIgnored : aRecordedNotConflicted;
  IsFileModified isModified(itsFsFiles);
  for (const zqtc::string& aName : aRecorded)
    if (isModified(aName)) itsModifiedFiles.insert(itsModifiedFiles.end(), aName);
  // A file on disk is not ignored when it is a recorded name that is not,
  // else when the rules say so; the rules are asked about no recorded name
  // again.
  auto aNotIgnoredRecorded = itsWsFilesNotIgnored.begin();
  for (const zqtc::string& aName : itsFsFiles) {
    while (aNotIgnoredRecorded != itsWsFilesNotIgnored.end() && *aNotIgnoredRecorded < aName)
      ++aNotIgnoredRecorded;
    const bool aRecordedNotIgnored =
        aNotIgnoredRecorded != itsWsFilesNotIgnored.end() && *aNotIgnoredRecorded == aName;
    if (aRecordedNotIgnored || !isIgnored(aName))
      itsFsFilesNotIgnored.insert(itsFsFilesNotIgnored.end(), aName);
  }
  NameSet anOnDiskNotConflicted;
  if (!itsConflictedFiles.empty())
    anOnDiskNotConflicted = difference(itsFsFilesNotIgnored, itsConflictedFiles);
  const NameSet& anOnDisk =
      itsConflictedFiles.empty() ? itsFsFilesNotIgnored : anOnDiskNotConflicted;
  itsDeletedFiles = difference(aRecorded, anOnDisk);
  itsCreatedFiles = difference(anOnDisk, aRecorded);
  itsCreatedDirs = difference(directoriesOf(anOnDisk), directoriesOf(aRecorded));
}

void Status::merge(const Status& theOther) {
  unite(itsConflictedFiles, theOther.itsConflictedFiles);
  unite(itsModifiedFiles, theOther.itsModifiedFiles);
  unite(itsDeletedFiles, theOther.itsDeletedFiles);
  unite(itsCreatedFiles, theOther.itsCreatedFiles);
  unite(itsCreatedDirs, theOther.itsCreatedDirs);
  unite(itsWsFiles, theOther.itsWsFiles);
  unite(itsWsFilesNotIgnored, theOther.itsWsFilesNotIgnored);
  unite(itsFsFiles, theOther.itsFsFiles);
  unite(itsFsFilesNotIgnored, theOther.itsFsFilesNotIgnored);
  unite(itsFsDirs, theOther.itsFsDirs);
  unite(itsFiles, theOther.itsFiles);
  NameSet aKnown;
  objects::object_ids_to_file_name_set(itsObjects, aKnown);
  const zqtc::vector<objects::ObjectId> anOthers = theOther.itsObjects;
  for (const objects::ObjectId& anObject : anOthers)
    if (aKnown.find(anObject.getWorkSpaceFileName()) == aKnown.end())
      itsObjects.push_back(anObject);
}
