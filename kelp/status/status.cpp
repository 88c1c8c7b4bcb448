#include "kelp/status/status.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>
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

RCP<WorkSpaceStatusFile> statusFile() {
  RCP<WorkSpaceStatusFile> aFile = WorkSpace::getWorkSpace()->getStatusFile();
  if (aFile.isNull()) RepositoryAccess::failWithoutStatusFile();
  return aFile;
}

// Whether two names are one text: names copied from one another (a name on
// disk and its record's) share their text, and are equal without a look at
// their bytes.
bool sameText(const zqtc::string& theFirst, const zqtc::string& theSecond) noexcept {
  return theFirst.data() == theSecond.data() && theFirst.size() == theSecond.size();
}
bool equalNames(const zqtc::string& theFirst, const zqtc::string& theSecond) noexcept {
  return sameText(theFirst, theSecond) || theFirst == theSecond;
}
int compareNames(const zqtc::string& theFirst, const zqtc::string& theSecond) noexcept {
  return sameText(theFirst, theSecond) ? 0 : theFirst.compare(theSecond);
}

NameSet difference(const NameSet& theFirst, const NameSet& theSecond) {
  NameSet aResult;
  std::set_difference(theFirst.begin(), theFirst.end(), theSecond.begin(), theSecond.end(),
                      std::back_inserter(aResult));
  return aResult;
}

bool sameNames(const NameSet& theFirst, const NameSet& theSecond) {
  return theFirst.size() == theSecond.size() &&
         std::equal(theFirst.begin(), theFirst.end(), theSecond.begin(), equalNames);
}

// theSet becomes the union of both: one merge of the two ordered sets, so
// that names both hold cost no search.
void unite(NameSet& theSet, const NameSet& theOther) {
  if (theOther.empty()) return;
  NameSet aUnion;
  aUnion.reserve(theSet.size() + theOther.size());
  std::set_union(theSet.begin(), theSet.end(), theOther.begin(), theOther.end(),
                 std::back_inserter(aUnion));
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

// True when theName has a '/' or a backslash at or after thePosition.
bool hasSeparatorFrom(const zqtc::string& theName, zqtc::string::size_type thePosition) {
  const char* const aRest = theName.data() + thePosition;
  const std::size_t aLength = theName.size() - thePosition;
  return std::memchr(aRest, '/', aLength) != nullptr ||
         std::memchr(aRest, '\\', aLength) != nullptr;
}

// The records of names, one a name.
using RecordsOfNames = zqtc::vector<const RepositoryAccess::FileStatus*>;

// The record of a status-file entry (none of a conflict).
const RepositoryAccess::FileStatus* recordOf(
    const WorkSpaceStatusFile::FileStatuses::value_type& theRecord) {
  return &theRecord.second;
}
const RepositoryAccess::FileStatus* recordOf(const zqtc::string&) { return nullptr; }

// The name of a status-file record, or of a conflict.
const zqtc::string& nameOf(const WorkSpaceStatusFile::FileStatuses::value_type& theRecord) {
  return theRecord.first;
}
const zqtc::string& nameOf(const zqtc::string& theName) { return theName; }

// Adds the names of theNames (a set or map ordered by name) that lie in
// theDirectory to theClaimed. The names are absolute and canonical, so
// those in or below the directory all begin with it and a '/', and in byte
// order they stand together: only that stretch is looked at. A name right
// in the directory (no further separator) needs no closer look.
//
// theRecords, when given, is theClaimed's records, name by name, as long as
// every claim only appended records to theClaimed (theAligned): a claim
// that appends records appends theirs too, one that merges names in or
// claims names of no record ends that.
template <class Ordered>
void claim(const Ordered& theNames, const zqtc::string& theDirectory, bool theRecursive,
           NameSet& theClaimed, RecordsOfNames* theRecords, bool& theAligned) {
  const PerfTrace::Scope aTraceScope("collect_ws_files::operator()");
  zqtc::string aPrefix = theDirectory;
  if (!utils::endsWith(aPrefix, '/')) aPrefix.push_back('/');
  // The stretch ends before the first name not before the prefix with a
  // '0', the byte after '/', in place of its separator.
  zqtc::string aPastPrefix = aPrefix;
  aPastPrefix.begin()[aPastPrefix.size() - 1] = '/' + 1;
  const auto aBegin = theNames.lower_bound(aPrefix);
  const auto anEnd = theNames.lower_bound(aPastPrefix);
  if (aBegin == anEnd) return;
  // Mostly the stretch follows every name claimed before (the packages
  // come in order): its names then go straight to the end of theClaimed,
  // and their records to the end of theRecords while those stay aligned.
  // Else they are gathered first and merged in.
  const bool aFollows = theClaimed.empty() || theClaimed.back() < nameOf(*aBegin);
  const bool aRecordsFollow = aFollows && theAligned && theRecords != nullptr;
  zqtc::vector<zqtc::string> aClaimed;
  RecordsOfNames aClaimedRecords;
  bool aClaimedAny = false;
  for (auto it = aBegin; it != anEnd;) {
    // The next name's text is asked for while this one is looked at.
    const auto aNext = std::next(it);
    if (aNext != anEnd) prefetchText(nameOf(*aNext));
    const zqtc::string& aName = nameOf(*it);
    const bool aRightIn =
        aPrefix.size() == theDirectory.size() + 1 && !hasSeparatorFrom(aName, aPrefix.size());
    if (aRightIn || sys::isFileInDir(aName, theDirectory, theRecursive)) {
      aClaimedAny = true;
      if (aFollows) {
        theClaimed.push_back_sharing(aName);
        if (aRecordsFollow) theRecords->push_back(recordOf(*it));
      } else {
        appendSharing(aClaimed, aName);
        if (theRecords != nullptr) aClaimedRecords.push_back(recordOf(*it));
      }
    }
    it = aNext;
  }
  if (aFollows) {
    if (aClaimedAny) theAligned = aRecordsFollow;
    return;
  }
  if (!aClaimed.empty()) {
    const bool anAppended = theClaimed.back() < aClaimed.front();
    theAligned = theAligned && anAppended && theRecords != nullptr;
    if (theAligned)
      theRecords->insert(theRecords->end(), aClaimedRecords.begin(), aClaimedRecords.end());
  }
  // In order already: they join the claimed names in one merge.
  theClaimed.insertSharing(aClaimed.begin(), aClaimed.end());
}

// theNames without theLeftOut (positions in theNames, in order).
NameSet without(const NameSet& theNames, const zqtc::vector<NameSet::const_iterator>& theLeftOut) {
  NameSet aResult;
  auto aNext = theLeftOut.begin();
  for (auto it = theNames.begin(); it != theNames.end(); ++it) {
    if (aNext != theLeftOut.end() && *aNext == it) {
      ++aNext;
      continue;
    }
    aResult.push_back(*it);
  }
  return aResult;
}

// The directories that directly hold a name of theOnDisk and none of
// theRecorded, in one timed scope for both sets. Both are walked together
// in byte order, so that a name in both has its directory looked up once.
NameSet createdDirectories(const NameSet& theOnDisk, const NameSet& theRecorded) {
  const PerfTrace::Scope aTraceScope("sys::file_to_dir()");
  NameSet anOnDiskDirectories;
  NameSet aRecordedDirectories;
  zqtc::string aDirectory;
  auto anOnDisk = theOnDisk.begin();
  auto aRecorded = theRecorded.begin();
  while (anOnDisk != theOnDisk.end() || aRecorded != theRecorded.end()) {
    // Below zero: the name on disk comes first; zero: both sets hold it.
    const int anOrder = anOnDisk == theOnDisk.end()      ? 1
                        : aRecorded == theRecorded.end() ? -1
                                                         : compareNames(*anOnDisk, *aRecorded);
    const bool anOnDiskFirst = anOrder <= 0;
    const bool aRecordedFirst = anOrder >= 0;
    sys::getDirPart(anOnDiskFirst ? *anOnDisk : *aRecorded, aDirectory);
    // Mostly in order: the names of one directory stand together.
    if (anOnDiskFirst) {
      anOnDiskDirectories.insert(anOnDiskDirectories.end(), aDirectory);
      ++anOnDisk;
    }
    if (aRecordedFirst) {
      aRecordedDirectories.insert(aRecordedDirectories.end(), aDirectory);
      ++aRecorded;
    }
  }
  return difference(anOnDiskDirectories, aRecordedDirectories);
}

// createdDirectories of two sets that hold the same names: none, each name's
// directory counted as looked up as that walk looks it up.
NameSet noCreatedDirectories(const NameSet& theNames) {
  const PerfTrace::Scope aTraceScope("sys::file_to_dir()");
  PerfTrace::countInstants("sys::getDirPart()", theNames.size());
  return NameSet();
}

// Moves theNext (in ordered names) to the first name not before theName;
// true when that is theName. One comparison a name: mostly the names are
// equal, and each comparison reads both names whole.
bool advanceTo(NameSet::const_iterator& theNext, NameSet::const_iterator theEnd,
               const zqtc::string& theName) {
  for (; theNext != theEnd; ++theNext) {
    const int anOrder = compareNames(*theNext, theName);
    if (anOrder >= 0) return anOrder == 0;
  }
  return false;
}

// Whether a recorded file has changed on disk. The names are asked about
// in byte order, so whether one is on disk is found by walking the ordered
// files on disk alongside, and its record by walking the ordered records
// alongside (a search only where the names asked about skip records), not
// by a search of them for each name.
class IsFileModified {
 public:
  // With theAllOnDisk every name asked about is one of theFsFiles.
  IsFileModified(const NameSet& theFsFiles, bool theAllOnDisk)
      : itsStatusFile(statusFile()),
        itsNoCompare(isParameterSet(parameters::noCompare())),
        itsFast(isParameterSet(parameters::fast())),
        itsVeryFast(isParameterSet(parameters::veryFast())),
        itsAllOnDisk(theAllOnDisk),
        itsFsFiles(theFsFiles),
        itsNextOnDisk(theFsFiles.begin()),
        itsNextRecord(itsStatusFile->getRecords().begin()) {}

  // theName follows every name asked about before it.
  bool operator()(const zqtc::string& theName) {
    if (!itsAllOnDisk && !advanceTo(itsNextOnDisk, itsFsFiles.end(), theName)) return false;
    if (itsNoCompare) return true;
    return isModified(theName, recordOf(theName));
  }
  // The same for theName whose record is known: theRecord.
  bool operator()(const zqtc::string& theName, const RepositoryAccess::FileStatus& theRecord) {
    if (!itsAllOnDisk && !advanceTo(itsNextOnDisk, itsFsFiles.end(), theName)) return false;
    if (itsNoCompare) return true;
    return isModified(theName, theRecord);
  }

 private:
  bool isModified(const zqtc::string& theName, const RepositoryAccess::FileStatus& aRecord) {
    if (itsFast || itsVeryFast) {
      // The stamp stays the scan's text: no copy a file.
      const std::string_view aStamp = sys::scannedTimeStamp(theName, itsScan);
      if (aStamp == aRecord.itsTimeStamp.text()) return false;
      if (itsVeryFast) return true;
    }
    RCP<zqtc::string> aContent = sys::readWholeFile(theName, itsScan);
    return hash::calc(*aContent) != aRecord.itsSha1Value;
  }

  // The record of theName: mostly the one after the previous name's.
  const RepositoryAccess::FileStatus& recordOf(const zqtc::string& theName) {
    const WorkSpaceStatusFile::FileStatuses& aRecords = itsStatusFile->getRecords();
    if (itsNextRecord == aRecords.end() || !equalNames(itsNextRecord->first, theName)) {
      itsNextRecord = aRecords.find(theName);
      // Fails as the status file fails for a name it has no record of, on
      // the first of its values asked for.
      if (itsNextRecord == aRecords.end()) {
        if (itsFast || itsVeryFast) itsStatusFile->getTimeStamp(theName);
        itsStatusFile->getSha1Value(theName);
      }
    }
    const RepositoryAccess::FileStatus& aRecord = (itsNextRecord++)->second;
    // The next name's record is mostly the next one: its time stamp is
    // asked for while this file's is read.
    if (itsNextRecord != aRecords.end()) __builtin_prefetch(&itsNextRecord->second.itsTimeStamp);
    return aRecord;
  }

  RCP<WorkSpaceStatusFile> itsStatusFile;
  bool itsNoCompare;
  bool itsFast;
  bool itsVeryFast;
  bool itsAllOnDisk;
  const NameSet& itsFsFiles;
  // The first file on disk not before the last name asked about.
  NameSet::const_iterator itsNextOnDisk;
  // The record after the last name's.
  WorkSpaceStatusFile::FileStatuses::const_iterator itsNextRecord;
  // The directory of the last file whose time stamp or content was read.
  sys::ScanDirectory itsScan;
};

// Whether the file name theFile comes before every name below the
// directory theDirectory (both in the same directory) in byte order: those
// all begin with the directory and a '/'.
bool beforeDirectory(const zqtc::string& theFile, const zqtc::string& theDirectory) {
  const zqtc::string::size_type aCommon = std::min(theFile.size(), theDirectory.size());
  const int anOrder = std::memcmp(theFile.data(), theDirectory.data(), aCommon);
  if (anOrder != 0) return anOrder < 0;
  return theFile.size() <= theDirectory.size() ||
         static_cast<unsigned char>(theFile[theDirectory.size()]) < '/';
}

// Whether the names below the directory theFirst come before those below
// theSecond in byte order: compared as each with a '/' after it.
bool beforeAsDirectory(const zqtc::string& theFirst, const zqtc::string& theSecond) {
  const zqtc::string::size_type aCommon = std::min(theFirst.size(), theSecond.size());
  const int anOrder = std::memcmp(theFirst.data(), theSecond.data(), aCommon);
  if (anOrder != 0) return anOrder < 0;
  if (theFirst.size() < theSecond.size())
    return '/' < static_cast<unsigned char>(theSecond[aCommon]);
  if (theSecond.size() < theFirst.size())
    return static_cast<unsigned char>(theFirst[aCommon]) < '/';
  return false;
}

// Room in theFiles for theMore names after those it holds, and at least
// half as much again as it had: the walk appends directory after directory
// to one vector, which so moves a few times, not once a directory.
void reserveMore(zqtc::vector<zqtc::string>& theFiles, std::size_t theMore) {
  const std::size_t aNeeded = theFiles.size() + theMore;
  if (aNeeded > theFiles.capacity())
    theFiles.reserve(std::max(aNeeded, theFiles.capacity() + theFiles.capacity() / 2));
}

// Appends the files below theDirectory on disk (with theRecursive, below
// its subdirectories too) to theFiles in byte order, and the directories
// to theDirectories in the order they are listed. A directory's files and
// the trees of its subdirectories are taken in turn by the name each
// begins with, so that no sort or merge of the whole is needed.
// A file whose path is one of theKnown (when given) gets a copy of that
// name. With theFound, a path that names no directory adds nothing and
// sets *theFound false (sys::listDir).
void walkDirectory(const zqtc::string& theDirectory, bool theRecursive, const NameSet* theKnown,
                   zqtc::vector<zqtc::string>& theFiles, zqtc::vector<zqtc::string>& theDirectories,
                   bool* theFound = nullptr) {
  zqtc::vector<zqtc::string> aFiles;  // sorted by the listing
  zqtc::vector<zqtc::string> aSubdirectories;
  // With theKnown the listing appends the files to theFiles in byte order:
  // a directory without subdirectories (mostly a package's one directory)
  // has them in place then.
  const std::size_t aHeld = theFiles.size();
  if (theKnown != nullptr) {
    sys::listDir(theDirectory, *theKnown, theFiles, aSubdirectories, theFound);
  } else {
    sys::listDir(theDirectory, aFiles, aSubdirectories, theFound);
  }
  if (theFound != nullptr && !*theFound) return;
  theDirectories.push_back(theDirectory);
  if (theKnown != nullptr) {
    if (!theRecursive || aSubdirectories.empty()) return;
    // They go between the trees of the subdirectories: taken out again.
    const auto aListed = theFiles.begin() + static_cast<std::ptrdiff_t>(aHeld);
    aFiles.reserve(static_cast<std::size_t>(theFiles.end() - aListed));
    for (auto it = aListed; it != theFiles.end(); ++it) appendSharing(aFiles, *it);
    theFiles.erase(aListed, theFiles.end());
  }
  if (!theRecursive || aSubdirectories.empty()) {
    // Mostly a package's one directory: its files are taken over whole.
    if (theFiles.empty()) {
      theFiles.swap(aFiles);
      return;
    }
    reserveMore(theFiles, aFiles.size());
    for (const zqtc::string& aFile : aFiles) appendSharing(theFiles, aFile);
    return;
  }
  // Room for this directory's files at once, not grown file by file.
  reserveMore(theFiles, aFiles.size());
  std::sort(aSubdirectories.begin(), aSubdirectories.end(), beforeAsDirectory);
  auto aFile = aFiles.begin();
  for (const zqtc::string& aSubdirectory : aSubdirectories) {
    for (; aFile != aFiles.end() && beforeDirectory(*aFile, aSubdirectory); ++aFile)
      appendSharing(theFiles, *aFile);
    walkDirectory(aSubdirectory, true, theKnown, theFiles, theDirectories);
  }
  for (; aFile != aFiles.end(); ++aFile) appendSharing(theFiles, *aFile);
}

void collectFsFiles(const zqtc::string& theDirectory, bool theRecursive, const NameSet* theKnown,
                    NameSet& theFiles, NameSet& theDirectories, bool* theFound = nullptr) {
  zqtc::vector<zqtc::string> aDirectories;
  // The files come in byte order, straight after those theFiles holds; the
  // directories are few.
  theFiles.appendWith([&](zqtc::vector<zqtc::string>& theNames) {
    walkDirectory(theDirectory, theRecursive, theKnown, theNames, aDirectories, theFound);
  });
  theDirectories.insert(std::make_move_iterator(aDirectories.begin()),
                        std::make_move_iterator(aDirectories.end()));
}

// collectFsFilesOfPackage whose files that theKnown holds get copies of its
// names.
void collectFsFilesOfPackage(const zqtc::string& thePackage, bool theRecursive,
                             const NameSet* theKnown, NameSet& theFiles, NameSet& theDirectories) {
  const PerfTrace::Scope aTraceScope("collect_fs_files::operator()");
  // A package without a directory has no files: the listing says so, no
  // look before it.
  bool aFound = false;
  collectFsFiles(packageDirectory(thePackage), theRecursive, theKnown, theFiles, theDirectories,
                 &aFound);
}

}  // namespace

void collectFsFilesOfDir(const zqtc::string& theDirectory, bool theRecursive, NameSet& theFiles,
                         NameSet& theDirectories) {
  collectFsFiles(theDirectory, theRecursive, nullptr, theFiles, theDirectories);
}

void collectFsFilesOfPackage(const zqtc::string& thePackage, bool theRecursive, NameSet& theFiles,
                             NameSet& theDirectories) {
  collectFsFilesOfPackage(thePackage, theRecursive, nullptr, theFiles, theDirectories);
}

Status::Status(const zqtc::vector<zqtc::string>& theFileNames, bool theConflictsOnly,
               bool theCollectObjects)
    : itsConflictsOnly(theConflictsOnly), itsCollectObjects(theCollectObjects) {
  const PerfTrace::Scope aTraceScope("Status::Status() (object vector)");
  zqtc::vector<objects::ObjectId> anObjects;
  objects::object_names_to_object_ids(theFileNames, anObjects);
  objects::object_ids_to_file_name_set(anObjects, itsFiles);
  RCP<WorkSpaceStatusFile> aStatusFile = statusFile();
  zqtc::set<zqtc::string> aRecorded;
  aStatusFile->getFileNames(aRecorded);
  std::set_intersection(aRecorded.begin(), aRecorded.end(), itsFiles.begin(), itsFiles.end(),
                        std::back_inserter(itsWsFiles));
  if (!itsConflictsOnly)
    for (const zqtc::string& aName : itsFiles)
      if (sys::fileExists(aName)) itsFsFiles.push_back(aName);
  if (itsCollectObjects) itsObjects = anObjects;
  initShared(nullptr);
}

Status::Status(const zqtc::vector<zqtc::string>& thePackages, bool theRecursive,
               bool theConflictsOnly, bool theCollectObjects)
    : itsConflictsOnly(theConflictsOnly), itsCollectObjects(theCollectObjects) {
  const PerfTrace::Scope aTraceScope("Status::Status() (package vector)");
  initPackagesShared(NameSet(thePackages.begin(), thePackages.end()), theRecursive);
}

void Status::initPackagesShared(const NameSet& thePackages, bool theRecursive) {
  const PerfTrace::Scope aTraceScope("Status::initPackagesShared()");
  RCP<WorkSpaceStatusFile> aStatusFile = statusFile();
  itsStatusFile = aStatusFile;
  // Mostly the packages' names follow one another, none is in conflict,
  // and the claims come with the records of the names.
  RecordsOfNames aRecords;
  bool anAligned = true;
  // Room for every name the claims can take, made once: grown claim by
  // claim, the sets would be moved to new memory again and again, each
  // move into pages the system first has to hand out. Room that a narrow
  // scope leaves unused is never touched.
  const auto& aRecorded = aStatusFile->getRecords();
  itsWsFiles.reserve(aRecorded.size() + aStatusFile->getConflicts().size());
  aRecords.reserve(aRecorded.size());
  for (const zqtc::string& aPackage : thePackages) {
    const zqtc::string aDirectory = packageDirectory(aPackage);
    claim(aStatusFile->getRecords(), aDirectory, theRecursive, itsWsFiles,
          anAligned ? &aRecords : nullptr, anAligned);
    claim(aStatusFile->getConflicts(), aDirectory, theRecursive, itsWsFiles, nullptr, anAligned);
  }
  if (!itsConflictsOnly) {
    // The files on disk that are recorded share the recorded names' texts,
    // so that comparing the two costs no look at their bytes. Mostly they
    // are as many.
    itsFsFiles.reserve(itsWsFiles.size());
    for (const zqtc::string& aPackage : thePackages)
      collectFsFilesOfPackage(aPackage, theRecursive, &itsWsFiles, itsFsFiles, itsFsDirs);
    // Mostly (nothing created or deleted) both hold the same names: then
    // the union is the names on disk.
    itsFilesAreOnDisk = sameNames(itsWsFiles, itsFsFiles);
    if (!itsFilesAreOnDisk)
      std::set_union(itsWsFiles.begin(), itsWsFiles.end(), itsFsFiles.begin(), itsFsFiles.end(),
                     std::back_inserter(itsFiles));
    if (itsCollectObjects) objects::file_name_set_to_object_ids(getFiles(), itsObjects);
  } else if (itsCollectObjects) {
    objects::file_name_set_to_object_ids(itsWsFiles, itsObjects);
  }
  initShared(anAligned ? &aRecords : nullptr);
}

void Status::initShared(const RecordsOfNames* theRecords) {
  const PerfTrace::Scope aTraceScope("Status::initShared()");
  const ignore::is_path_ignored isIgnored;
  zqtc::vector<NameSet::const_iterator> anIgnored;
  {
    const PerfTrace::Scope anIgnoreScope("ignore::is_path_ignored()");
    for (auto it = itsWsFiles.begin(); it != itsWsFiles.end(); ++it) {
      prefetchAhead(it, itsWsFiles.end());
      if (isIgnored(*it)) anIgnored.push_back(it);
    }
  }
  itsNoRecordedIgnored = anIgnored.empty();
  if (!itsNoRecordedIgnored) itsWsFilesNotIgnored = without(itsWsFiles, anIgnored);
  const NameSet& aWsNotIgnored = getWsFilesNotIgnored();
  {
    // Which names are conflicted: one merge of two ordered sets, timed as
    // a whole.
    const PerfTrace::Scope aConflictScope("is_file_conflicted::operator()");
    const auto& aConflicts = statusFile()->getConflicts();
    std::set_intersection(aWsNotIgnored.begin(), aWsNotIgnored.end(), aConflicts.begin(),
                          aConflicts.end(), std::back_inserter(itsConflictedFiles));
  }
  if (itsConflictsOnly) return;

  // Without conflicts (the usual case) the recorded names and those on disk
  // are the sets that are not ignored themselves, not copies of them.
  NameSet aRecordedNotConflicted;
  if (!itsConflictedFiles.empty())
    aRecordedNotConflicted = difference(aWsNotIgnored, itsConflictedFiles);
  const NameSet& aRecorded = itsConflictedFiles.empty() ? aWsNotIgnored : aRecordedNotConflicted;
  {
    // One timed scope for all files, not one a file.
    const PerfTrace::Scope aModifiedScope("is_file_modified::operator()");
    IsFileModified isModified(itsFsFiles, itsFilesAreOnDisk);
    if (theRecords != nullptr && &aRecorded == &itsWsFiles) {
      // The records come with the names: each asked for some names ahead.
      const std::size_t aCount = aRecorded.size();
      for (std::size_t i = 0; i < aCount; ++i) {
        prefetchAhead(aRecorded.begin() + static_cast<std::ptrdiff_t>(i), aRecorded.end());
        if (i + kPrefetchDistance < aCount)
          __builtin_prefetch(&(*theRecords)[i + kPrefetchDistance]->itsTimeStamp);
        if (isModified(aRecorded.begin()[i], *(*theRecords)[i]))
          itsModifiedFiles.push_back(aRecorded.begin()[i]);
      }
    } else {
      for (auto it = aRecorded.begin(); it != aRecorded.end(); ++it) {
        prefetchAhead(it, aRecorded.end());
        if (isModified(*it)) itsModifiedFiles.push_back(*it);
      }
    }
  }
  // A file on disk is not ignored when it is a recorded name that is not,
  // else when the rules say so; the rules are asked about no recorded name
  // again.
  // When the files on disk are the recorded names and none of those is
  // ignored, no file on disk is.
  anIgnored.clear();
  {
    const PerfTrace::Scope anIgnoreScope("ignore::is_path_ignored()");
    auto aNotIgnoredRecorded = aWsNotIgnored.begin();
    const bool anAllRecordedNotIgnored = itsFilesAreOnDisk && itsNoRecordedIgnored;
    for (auto it = itsFsFiles.begin(); !anAllRecordedNotIgnored && it != itsFsFiles.end(); ++it) {
      const bool aRecordedNotIgnored = advanceTo(aNotIgnoredRecorded, aWsNotIgnored.end(), *it);
      if (!aRecordedNotIgnored && isIgnored(*it)) anIgnored.push_back(it);
    }
  }
  itsNoneOnDiskIgnored = anIgnored.empty();
  if (!itsNoneOnDiskIgnored) itsFsFilesNotIgnored = without(itsFsFiles, anIgnored);
  const NameSet& aFsNotIgnored = getFsFilesNotIgnored();
  NameSet anOnDiskNotConflicted;
  if (!itsConflictedFiles.empty())
    anOnDiskNotConflicted = difference(aFsNotIgnored, itsConflictedFiles);
  const NameSet& anOnDisk = itsConflictedFiles.empty() ? aFsNotIgnored : anOnDiskNotConflicted;
  // Mostly nothing is deleted or created: one walk over both says so, or
  // the two are the sets already found to hold the same names.
  const bool aSame = (itsFilesAreOnDisk && &aRecorded == &itsWsFiles && &anOnDisk == &itsFsFiles) ||
                     sameNames(aRecorded, anOnDisk);
  if (!aSame) {
    itsDeletedFiles = difference(aRecorded, anOnDisk);
    itsCreatedFiles = difference(anOnDisk, aRecorded);
  }
  itsCreatedDirs =
      aSame ? noCreatedDirectories(aRecorded) : createdDirectories(anOnDisk, aRecorded);
}

void Status::ownSets() {
  if (itsNoRecordedIgnored) itsWsFilesNotIgnored = itsWsFiles;
  if (itsNoneOnDiskIgnored) itsFsFilesNotIgnored = itsFsFiles;
  if (itsFilesAreOnDisk) itsFiles = itsFsFiles;
  itsNoRecordedIgnored = itsNoneOnDiskIgnored = itsFilesAreOnDisk = false;
}

void Status::merge(const Status& theOther) {
  // Before any set grows: each stands for its own names only.
  ownSets();
  unite(itsConflictedFiles, theOther.itsConflictedFiles);
  unite(itsModifiedFiles, theOther.itsModifiedFiles);
  unite(itsDeletedFiles, theOther.itsDeletedFiles);
  unite(itsCreatedFiles, theOther.itsCreatedFiles);
  unite(itsCreatedDirs, theOther.itsCreatedDirs);
  unite(itsWsFiles, theOther.itsWsFiles);
  unite(itsWsFilesNotIgnored, theOther.getWsFilesNotIgnored());
  unite(itsFsFiles, theOther.itsFsFiles);
  unite(itsFsFilesNotIgnored, theOther.getFsFilesNotIgnored());
  unite(itsFsDirs, theOther.itsFsDirs);
  unite(itsFiles, theOther.getFiles());
  NameSet aKnown;
  objects::object_ids_to_file_name_set(itsObjects, aKnown);
  const zqtc::vector<objects::ObjectId> anOthers = theOther.itsObjects;
  for (const objects::ObjectId& anObject : anOthers)
    if (aKnown.find(anObject.getWorkSpaceFileName()) == aKnown.end())
      itsObjects.push_back(anObject);
}
