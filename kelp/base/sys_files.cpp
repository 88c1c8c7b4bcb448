// The file operations of the system layer and its temporary files.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/path_debugging.h"
#include "kelp/base/perf_trace.h"
#include "kelp/base/run_logs.h"
#include "kelp/base/sys.h"
#include "kelp/base/system_error.h"
#include "kelp/base/utils.h"
#include "platform/calendar_time.h"
#include "platform/directory.h"
#include "platform/directory_listing.h"
#include "platform/file.h"
#include "platform/file_reading.h"
#include "platform/heap.h"
#include "platform/owned_file.h"
#include "platform/process_identity.h"
#include "zqt/base/iostream.h"

namespace sys {

namespace {

const char* boolText(bool theValue) { return theValue ? "true" : "false"; }

bool isSimulation() { return isParameterSet(parameters::simulate()); }

// A line on standard output and, with trace, in traceLog.
void report(const zqtc::string& theLine) {
  zqtc::cout() << theLine << zqtc::endl;
  if (isParameterSet(parameters::trace())) traceLog() << theLine << "\n";
}

// The simulation line for an operation that is announced instead of done.
void announce(const zqtc::string& theOperation) {
  report("Simulation: File system write operation: " + theOperation);
}

// True in simulation mode, after announcing theOperation: the caller then
// does nothing.
bool simulated(const zqtc::string& theOperation) {
  if (!isSimulation()) return false;
  announce(theOperation);
  return true;
}

// Two digits, or three for the milliseconds, with leading zeros.
void appendPadded(zqtc::string& theText, unsigned theValue, int theDigits) {
  char aDigits[8];
  for (int i = theDigits - 1; i >= 0; --i) {
    aDigits[i] = static_cast<char>('0' + theValue % 10);
    theValue /= 10;
  }
  theText.append(aDigits, static_cast<zqtc::string::size_type>(theDigits));
}

// Never destroyed: the process's workspace lifts its confinement when it
// goes, which may be after the statics of this file.
zqtc::string& confinement() {
  static zqtc::string* const aDirectory = new zqtc::string();
  return *aDirectory;
}

// Fails for a path below the confining directory that passes a link there.
// True when the look for links found out what thePath names (theEnd); for
// a path elsewhere, or a look that ended in an error, the caller asks the
// system.
bool requireNoLink(const zqtc::string& thePath, platform::path_end& theEnd) {
  const zqtc::string& aBase = confinement();
  if (aBase.empty() || thePath.size() <= aBase.size() || thePath[aBase.size()] != '/' ||
      !thePath.starts_with(aBase.data(), aBase.size())) {
    return false;
  }
  std::size_t aLength = 0;
  const int aFound = platform::find_link_below(thePath.c_str(), aBase.size(), &aLength, &theEnd);
  if (aFound != ELOOP) return aFound == 0;
  KELP_FAIL("!platform::find_link_below", "Refused to follow the symbolic link \""
                                              << thePath.substr(0, aLength)
                                              << "\" inside the workspace.");
}

void requireNoLink(const zqtc::string& thePath) {
  platform::path_end anIgnored{};
  (void)requireNoLink(thePath, anIgnored);
}

// Opens thePath, below the confining directory never through a link, as
// theOpen(theFollow) does: there the directories on the way are looked at
// for links and the last part is left to an open that does not follow a
// link (theFollow false), a look fewer; a failed open looks at the whole
// path, so that a link is refused as requireNoLink refuses it. A path
// whose last part is right below the confining directory, or that ends in
// a '/' (which follows a link), is looked at whole first, as elsewhere.
// Returns theOpen's error.
template <class Open>
int openWithoutLink(const zqtc::string& thePath, Open theOpen) {
  const zqtc::string& aBase = confinement();
  const bool aConfined =
      !aBase.empty() && thePath.size() > aBase.size() + 1 && thePath[aBase.size()] == '/' &&
      thePath.starts_with(aBase.data(), aBase.size()) && thePath[thePath.size() - 1] != '/';
  if (!aConfined) {
    requireNoLink(thePath);
    return theOpen(true);
  }
  // The directories between the confining one and the last part.
  const zqtc::string::size_type aLastSeparator = thePath.rfind('/');
  if (aLastSeparator > aBase.size()) requireNoLink(thePath.substr(0, aLastSeparator));
  const int anError = theOpen(false);
  if (anError != 0) requireNoLink(thePath);
  return anError;
}

}  // namespace

void confineToDirectory(const zqtc::string& theDirectory) {
  zqtc::string aDirectory = theDirectory;
  while (aDirectory.size() > 1 && aDirectory[aDirectory.size() - 1] == '/')
    aDirectory.erase(aDirectory.size() - 1, 1);
  confinement() = aDirectory;
}

const zqtc::string& confiningDirectory() { return confinement(); }

// Below the confining directory the look for links tells already what a
// path names: no second look.
bool fileExists(const zqtc::string& thePath) {
  const PerfTrace::Scope aTraceScope("sys::fileExists()");
  platform::path_end anEnd{};
  if (requireNoLink(thePath, anEnd))
    return anEnd.exists && anEnd.kind != platform::file_kind::directory;
  return platform::file_exists(thePath.c_str());
}

bool dirExists(const zqtc::string& thePath) {
  platform::path_end anEnd{};
  if (requireNoLink(thePath, anEnd))
    return anEnd.exists && anEnd.kind == platform::file_kind::directory;
  return platform::directory_exists(thePath.c_str());
}

std::uint32_t getFileSize(const zqtc::string& thePath) {
  requireNoLink(thePath);
  platform::file_descriptor aFile;
  std::uint64_t aSize = 0;
  const int anError = platform::open_file_for_reading(thePath.c_str(), &aFile, &aSize);
  if (anError != 0) {
    KELP_FAIL("aFileHandle != INVALID_HANDLE_VALUE",
              "Failed to open file for reading (getFileSize): \""
                  << thePath << "\". System error code: " << sys::systemError(anError, thePath));
  }
  return static_cast<std::uint32_t>(aSize);
}

namespace {

// True when thePath lies right in theDirectory (no further '/').
bool isRightIn(const zqtc::string& thePath, const zqtc::string& theDirectory) {
  const std::size_t aLength = theDirectory.size();
  return aLength != 0 && thePath.size() > aLength + 1 && thePath[aLength] == '/' &&
         thePath.starts_with(theDirectory.data(), aLength) &&
         std::memchr(thePath.data() + aLength + 1, '/', thePath.size() - aLength - 1) == nullptr;
}

}  // namespace

void ScanDirectory::enter(const zqtc::string& thePath) {
  if (isRightIn(thePath, itsPath)) return;
  zqtc::string aDirectory;
  getDirPart(thePath, aDirectory);
  itsPath.clear();
  itsDirectory.close();
  const int anError = openWithoutLink(aDirectory, [&](bool theFollow) {
    return theFollow ? platform::open_directory_for_lookup(aDirectory.c_str(), &itsDirectory)
                     : platform::open_directory_for_lookup_here(aDirectory.c_str(), &itsDirectory);
  });
  itsPath = aDirectory;
  // Without the open directory the scan still works, by whole paths.
  if (anError != 0) itsDirectory.close();
}

namespace {

// The last part of thePath when the scan can look it up in its open
// directory, else null.
const char* nameInScan(const zqtc::string& thePath, const ScanDirectory& theScan) {
  if (!theScan.directory().is_open() || !isRightIn(thePath, theScan.path())) return nullptr;
  return thePath.c_str() + theScan.path().size() + 1;
}

// Opens thePath for readFile: with theScan its directories are taken as
// checked and its last part opened without following a link (a link there
// is refused inside the confining directory, else followed).
int openForReading(const zqtc::string& thePath, ScanDirectory* theScan,
                   platform::file_descriptor* theFile, std::uint64_t* theSize) {
  if (theScan == nullptr) {
    requireNoLink(thePath);
    return platform::open_file_for_reading(thePath.c_str(), theFile, theSize);
  }
  theScan->enter(thePath);
  const int anError = platform::open_file_for_reading_here(thePath.c_str(), theFile, theSize);
  if (anError != ELOOP) return anError;
  requireNoLink(thePath);
  return platform::open_file_for_reading(thePath.c_str(), theFile, theSize);
}

// From this size on, a file read is a fresh block of the system's (the heap
// maps such blocks apart) that the read writes whole.
constexpr std::uint32_t kWholeReadPrepared = 256 * 1024;

RCP<zqtc::string> readFile(const zqtc::string& thePath, std::uint32_t theCount,
                           ScanDirectory* theScan) {
  const PerfTrace::Scope aTraceScope("sys::readFile()");
  platform::file_descriptor aFile;
  std::uint64_t aSize = 0;
  int anError = openForReading(thePath, theScan, &aFile, &aSize);
  if (anError != 0) {
    KELP_FAIL("aFileHandle != INVALID_HANDLE_VALUE",
              "Failed to open file for reading (readFile): \""
                  << thePath << "\". System error code: " << sys::systemError(anError, thePath));
  }
  const std::uint32_t aFileSize =
      theCount == wholeFile ? static_cast<std::uint32_t>(aSize) : theCount;
  RCP<zqtc::string> aContent(new zqtc::string());
  aContent->resize_uninitialized(aFileSize, true);
  char* const anArea = aContent->begin();
  // A large file's pages at once, not a fault each as the read fills them.
  if (aFileSize >= kWholeReadPrepared) platform::prepare_for_writing(anArea, aFileSize);
  std::uint32_t aBytesRead = 0;
  while (aBytesRead < aFileSize) {
    std::size_t aGot = 0;
    anError = platform::read_some(aFile.get(), anArea + aBytesRead, aFileSize - aBytesRead, &aGot);
    if (anError != 0) {
      KELP_FAIL("aSuccess", "Cannot read from file (no success) (readFile): \""
                                << thePath
                                << "\". System error code: " << sys::systemError(anError, thePath));
    }
    if (aGot == 0) break;
    aBytesRead += static_cast<std::uint32_t>(aGot);
  }
  if (aBytesRead != aFileSize) {
    KELP_FAIL("aBytesRead == aFileSize",
              "Cannot read from file (not all bytes read) (readFile): \"" << thePath << "\".");
  }
  return aContent;
}

}  // namespace

RCP<zqtc::string> readFile(const zqtc::string& thePath, std::uint32_t theCount) {
  return readFile(thePath, theCount, nullptr);
}

RCP<zqtc::string> readWholeFile(const zqtc::string& thePath) {
  return readFile(thePath, wholeFile, nullptr);
}

RCP<zqtc::string> readWholeFile(const zqtc::string& thePath, ScanDirectory& theScan) {
  return readFile(thePath, wholeFile, &theScan);
}

namespace {

// Reports a failed write of thePath: its open when theOpened is false, else
// the writing itself.
void failWriting(const zqtc::string& thePath, bool theAppend, bool theOpened, int theError) {
  if (!theOpened) {
    KELP_FAIL("aFileHandle != INVALID_HANDLE_VALUE",
              "Failed to open file for writing (append: " << boolText(theAppend) << "): \""
                                                          << thePath << "\". System error code: "
                                                          << sys::systemError(theError, thePath));
  }
  KELP_FAIL("aSuccess", "Cannot write to file (append: "
                            << boolText(theAppend) << ") (no success): \"" << thePath
                            << "\". System error code: " << sys::systemError(theError, thePath));
}

void writeWholeFile(const zqtc::string& thePath, const zqtc::string& theContent,
                    platform::whole_file_write theHow) {
  const PerfTrace::Scope aTraceScope("sys::writeFile()");
  requireNoLink(thePath);
  const bool anAppend = theHow != platform::whole_file_write::replace;
  if (simulated(zqtc::string("Write file (append: ") + boolText(anAppend) + ") \"" + thePath +
                "\"")) {
    return;
  }
  bool anOpened = false;
  // Owner-only: kelp writes its workspace files, logs, performance trace
  // and exports of the user's repository content through here.
  const int anError =
      platform::write_whole_file(thePath.c_str(), theContent.data(), theContent.size(), theHow,
                                 platform::owner_only_file_mode, &anOpened);
  if (anError != 0) failWriting(thePath, anAppend, anOpened, anError);
}

}  // namespace

void writeFile(const zqtc::string& thePath, const zqtc::string& theContent, bool theAppend) {
  writeWholeFile(
      thePath, theContent,
      theAppend ? platform::whole_file_write::append : platform::whole_file_write::replace);
}

void FileBatch::stage(const zqtc::string& thePath, const zqtc::string& theContent) {
  const PerfTrace::Scope aTraceScope("sys::writeFile()");
  itsAppending = false;
  requireNoLink(thePath);
  if (simulated("Write file (append: false) \"" + thePath + "\"")) return;
  bool anOpened = false;
  const int anError = itsBatch.stage(thePath.c_str(), theContent.data(), theContent.size(),
                                     platform::owner_only_file_mode, &anOpened);
  if (anError != 0) failWriting(thePath, false, anOpened, anError);
  itsPaths.push_back(thePath);
}

void FileBatch::stageEmpty(const zqtc::string& thePath) {
  const PerfTrace::Scope aTraceScope("sys::writeFile()");
  requireNoLink(thePath);
  itsAppending = !simulated("Write file (append: false) \"" + thePath + "\"");
  if (!itsAppending) return;
  bool anOpened = false;
  const int anError =
      itsBatch.stage_empty(thePath.c_str(), platform::owner_only_file_mode, &anOpened);
  if (anError != 0) {
    itsAppending = false;
    failWriting(thePath, false, anOpened, anError);
  }
  itsPaths.push_back(thePath);
}

void FileBatch::append(const char* theBytes, std::size_t theSize) {
  if (!itsAppending) return;
  const int anError = itsBatch.append(theBytes, theSize);
  if (anError != 0) failWriting(itsPaths.back(), false, true, anError);
}

void FileBatch::adopt(const zqtc::string& thePath, const zqtc::string& theWritten) {
  itsAppending = false;
  requireNoLink(thePath);
  requireNoLink(theWritten);
  if (simulated("Write file (append: false) \"" + thePath + "\"")) return;
  const int anError = itsBatch.adopt(thePath.c_str(), theWritten.c_str());
  if (anError != 0) failWriting(thePath, false, false, anError);
  itsPaths.push_back(thePath);
}

void FileBatch::commit() {
  std::size_t aFailed = 0;
  const int anError = itsBatch.commit(&aFailed);
  zqtc::vector<zqtc::string> aPaths;
  aPaths.swap(itsPaths);
  if (anError != 0) failWriting(aPaths[aFailed], false, true, anError);
}

NewFile::NewFile(const zqtc::string& thePath) : itsPath(thePath) {
  requireNoLink(thePath);
  const int anError = platform::create_private_file(thePath.c_str(), &itsFile);
  if (anError != 0) failWriting(thePath, false, false, anError);
}

NewFile::~NewFile() {
  if (!itsFile.is_open()) return;
  itsFile.close();
  (void)platform::delete_file(itsPath.c_str());
}

void NewFile::append(const char* theBytes, std::size_t theSize) {
  const int anError = platform::write_fully(itsFile.get(), theBytes, theSize);
  if (anError != 0) failWriting(itsPath, false, true, anError);
}

void NewFile::finish() {
  int anError = platform::sync_file(itsFile);
  if (const int aClosed = itsFile.close(); anError == 0) anError = aClosed;
  if (anError != 0) {
    (void)platform::delete_file(itsPath.c_str());
    failWriting(itsPath, false, true, anError);
  }
}

void overwriteFile(const zqtc::string& thePath, const zqtc::string& theContent) {
  writeFile(thePath, theContent, false);
}

void appendFile(const zqtc::string& thePath, const zqtc::string& theContent) {
  writeFile(thePath, theContent, true);
}

void appendFileSynced(const zqtc::string& thePath, const zqtc::string& theContent) {
  writeWholeFile(thePath, theContent, platform::whole_file_write::append_synced);
}

void syncDirectory(const zqtc::string& thePath) {
  requireNoLink(thePath);
  if (isSimulation()) return;
  const int anError = platform::sync_directory(thePath.c_str());
  if (anError != 0) {
    KELP_FAIL("aSynced", "Failed to sync directory: \"" << thePath << "\". System error code: "
                                                        << sys::systemError(anError, thePath));
  }
}

namespace {

void failTimeStamp(const zqtc::string& thePath) {
  KELP_FAIL("aFileHandle != INVALID_HANDLE_VALUE",
            "Internal error: Could not retrieve timestamp for file (CreateFile): " << thePath);
}

// The time stamp text of a file status, "YYYY-MM-DD HH:MM:SS.mmm UTC".
void formatTimeStamp(const platform::file_status& theStatus, zqtc::string& theTime) {
  const platform::calendar_time aTime =
      platform::utc_time_of(theStatus.modified_seconds, theStatus.modified_nanoseconds);
  zqtc::string& aText = theTime;
  aText.clear();
  appendPadded(aText, aTime.year, 4);
  aText.push_back('-');
  appendPadded(aText, aTime.month, 2);
  aText.push_back('-');
  appendPadded(aText, aTime.day, 2);
  aText.push_back(' ');
  appendPadded(aText, aTime.hour, 2);
  aText.push_back(':');
  appendPadded(aText, aTime.minute, 2);
  aText.push_back(':');
  appendPadded(aText, aTime.second, 2);
  aText.push_back('.');
  appendPadded(aText, aTime.milliseconds, 3);
  aText.append(" UTC");
}

// The length of a time stamp text up to its milliseconds,
// "YYYY-MM-DD HH:MM:SS.": what the second alone decides.
constexpr zqtc::string::size_type kStampSecondLength = 20;
// The length of a whole time stamp text: the milliseconds and " UTC" after
// that.
constexpr std::size_t kStampLength = kStampSecondLength + 7;

// The text of a stamp of theStatus into theText (kStampLength bytes): its
// date and time from theText as it stands when it is a stamp of theSecond
// (theLength not 0), else converted, and theSecond becomes the status's.
void formatTimeStamp(const platform::file_status& theStatus, std::int64_t& theSecond,
                     char (&theText)[kStampLength], std::size_t& theLength) {
  if (theLength == 0 || theStatus.modified_seconds != theSecond) {
    zqtc::string aTime;
    formatTimeStamp(theStatus, aTime);
    std::memcpy(theText, aTime.data(), kStampLength);
    theLength = kStampLength;
    theSecond = theStatus.modified_seconds;
    return;
  }
  // Only the milliseconds change.
  unsigned aMilliseconds = (theStatus.modified_nanoseconds % 1000000000u) / 1000000u;
  for (int i = 2; i >= 0; --i) {
    theText[kStampSecondLength + static_cast<std::size_t>(i)] =
        static_cast<char>('0' + aMilliseconds % 10);
    aMilliseconds /= 10;
  }
}

}  // namespace

void getts(const zqtc::string& thePath, zqtc::string& theTime) {
  const PerfTrace::Scope aTraceScope("sys::getts()");
  requireNoLink(thePath);
  if (isSimulation()) return;
  platform::file_status aStatus;
  if (platform::read_file_status(thePath.c_str(), true, &aStatus) != 0) failTimeStamp(thePath);
  zqtc::string aText;
  formatTimeStamp(aStatus, aText);
  theTime = aText;
}

std::string_view scannedTimeStamp(const zqtc::string& thePath, ScanDirectory& theScan) {
  // No timed scope of its own: a scan reads one stamp a file, and the scan
  // is timed as a whole. Mostly the file lies right in the scan's
  // directory already, and that is looked at once.
  const bool aRightIn = isRightIn(thePath, theScan.path());
  if (!aRightIn) theScan.enter(thePath);
  if (theScan.itsSimulation < 0) theScan.itsSimulation = isSimulation() ? 1 : 0;
  if (theScan.itsSimulation == 1) {
    requireNoLink(thePath);
    return {theScan.itsStamp, theScan.itsStampLength};
  }
  // The file itself, not followed: a link below the confining directory is
  // refused as requireNoLink refuses it; elsewhere it is followed.
  platform::file_status aStatus;
  const char* const aName = !aRightIn ? nameInScan(thePath, theScan)
                            : theScan.directory().is_open()
                                ? thePath.c_str() + theScan.path().size() + 1
                                : nullptr;
  const int anError =
      aName != nullptr ? platform::read_file_status_at(theScan.directory(), aName, false, &aStatus)
                       : platform::read_file_status(thePath.c_str(), false, &aStatus);
  if (anError != 0) failTimeStamp(thePath);
  if (aStatus.kind == platform::file_kind::symbolic_link) {
    requireNoLink(thePath);
    if (platform::read_file_status(thePath.c_str(), true, &aStatus) != 0) failTimeStamp(thePath);
  }
  formatTimeStamp(aStatus, theScan.itsStampSecond, theScan.itsStamp, theScan.itsStampLength);
  return {theScan.itsStamp, theScan.itsStampLength};
}

void getts(const zqtc::string& thePath, zqtc::string& theTime, ScanDirectory& theScan) {
  const std::string_view aStamp = scannedTimeStamp(thePath, theScan);
  // In simulation mode theTime stays as it is.
  if (theScan.itsSimulation != 1) theTime.assign(aStamp.data(), aStamp.size());
}

RCP<zqtc::string> readWholeFileAndTime(const zqtc::string& thePath, zqtc::string& theTime) {
  getts(thePath, theTime);
  return readWholeFile(thePath);
}

bool createDir(const zqtc::string& thePath) {
  if (dirExists(thePath)) return false;
  if (simulated("Create directory \"" + thePath + "\"")) return false;
  const int anError = platform::create_directory(thePath.c_str());
  if (anError != 0) {
    KELP_FAIL("aCreated", "Failed to create directory: \"" << thePath << "\". System error code: "
                                                           << sys::systemError(anError, thePath));
  }
  return true;
}

bool createPrivateDir(const zqtc::string& thePath) {
  if (dirExists(thePath)) return false;
  if (simulated("Create directory \"" + thePath + "\"")) return false;
  bool aCreated = false;
  int anError = platform::ensure_private_directory(thePath.c_str(), &aCreated);
  // Something that is no directory stands at the path.
  if (anError == platform::not_private_directory) anError = EEXIST;
  if (anError != 0) {
    KELP_FAIL("aCreated", "Failed to create directory: \"" << thePath << "\". System error code: "
                                                           << sys::systemError(anError, thePath));
  }
  return aCreated;
}

std::uint32_t createDirRecursive(const zqtc::string& thePath) {
  zqtc::set<zqtc::string> aPrefixes;
  getPathPrefixes(thePath, aPrefixes);
  std::uint32_t aCreated = 0;
  for (const zqtc::string& aPrefix : aPrefixes) {
    if (createDir(aPrefix)) ++aCreated;
  }
  return aCreated;
}

std::uint32_t createDirForFile(const zqtc::string& theFileName) {
  zqtc::string aDirectory;
  getDirPart(theFileName, aDirectory);
  return createDirRecursive(aDirectory);
}

void createDirForFileOnce(const zqtc::string& theFileName, zqtc::set<zqtc::string>& theHandled) {
  zqtc::string aDirectory;
  getDirPart(theFileName, aDirectory);
  if (theHandled.find(aDirectory) != theHandled.end()) return;
  createDirRecursive(aDirectory);
  theHandled.insert(aDirectory);
}

void deleteFile(const zqtc::string& thePath) {
  requireNoLink(thePath);
  if (!fileExists(thePath)) return;
  if (simulated("Delete file \"" + thePath + "\"")) return;
  const int anError = platform::delete_file(thePath.c_str());
  if (anError != 0) {
    KELP_FAIL("aSuccess", "Failed to delete file: \"" << thePath << "\". System error code: "
                                                      << sys::systemError(anError, thePath));
  }
}

bool removeDir(const zqtc::string& thePath) {
  requireNoLink(thePath);
  if (!dirExists(thePath)) return false;
  if (simulated("Delete directory \"" + thePath + "\"")) return false;
  const int anError = platform::remove_directory(thePath.c_str());
  if (anError != 0) {
    KELP_FAIL("aDeleted", "Failed to delete directory \"" << thePath << "\". System error code: "
                                                          << sys::systemError(anError, thePath));
  }
  return true;
}

bool removeDirWithFiles(const zqtc::string& thePath, bool theDeleteFiles) {
  if (theDeleteFiles && dirExists(thePath)) {
    zqtc::vector<zqtc::string> aFiles;
    listFiles(thePath, aFiles);
    for (const zqtc::string& aFile : aFiles) deleteFile(aFile);
  }
  return removeDir(thePath);
}

namespace {

// Lists theDirectory for listDir: a symbolic link is reported, a
// directory's path (concatPath of the directory and its name) appended to
// theDirectories in the order of the file system, and the normalised name
// of anything else handed to theFile (its bytes and their count, valid for
// the call), in the same order. thePrefix becomes the directory part of
// every path, its separator included. False, with theFound, for a path
// that names no directory (see listDir).
template <class FileName>
bool listEntries(const zqtc::string& theDirectory, zqtc::string& thePrefix,
                 zqtc::vector<zqtc::string>& theDirectories, bool* theFound, FileName theFile) {
  platform::directory_listing aListing;
  int anError = openWithoutLink(theDirectory, [&](bool theFollow) {
    return theFollow ? aListing.open(theDirectory.c_str())
                     : aListing.open_here(theDirectory.c_str());
  });
  if (theFound != nullptr) *theFound = anError == 0;
  // Only a failed open asks what the path names.
  if (anError != 0 && theFound != nullptr && !dirExists(theDirectory)) return false;
  if (anError != 0)
    KELP_FAIL("hFind != INVALID_HANDLE_VALUE", "Invalid Directory: " << theDirectory);
  concatPath(theDirectory, zqtc::string(), thePrefix);
  zqtc::string aNormalName;  // its room kept from one entry to the next
  const auto aPath = [&] {
    zqtc::string aJoined(thePrefix.size() + aNormalName.size(), zqtc::allocator::get_default());
    aJoined.append(thePrefix).append(aNormalName);
    return aJoined;
  };
  for (;;) {
    const char* aName = nullptr;
    platform::file_kind aKind = platform::file_kind::other;
    anError = aListing.next(&aName, &aKind);
    if (anError != 0) {
      KELP_FAIL("FindNextFile", "Failed to list directory: \""
                                    << theDirectory << "\". System error code: "
                                    << sys::systemError(anError, theDirectory));
    }
    if (aName == nullptr) break;
    const std::size_t aLength = std::strlen(aName);
    const bool aNormal = std::memchr(aName, '\\', aLength) == nullptr;
    if (aKind == platform::file_kind::regular && aNormal) {
      // Mostly: a file whose name needs no normalising, handed on as the
      // listing holds it.
      theFile(aName, aLength);
      continue;
    }
    if (aNormal) {
      aNormalName.assign(aName, aLength);
    } else {
      normalizePath(zqtc::string(aName), aNormalName);
    }
    if (aKind == platform::file_kind::symbolic_link) {
      report("Skipped symbolic link: \"" + aPath() + "\"");
    } else if (aKind == platform::file_kind::directory) {
      theDirectories.push_back(aPath());
    } else {
      theFile(aNormalName.data(), aNormalName.size());
    }
  }
  return true;
}

// The order of theName, a path that begins with a directory part of
// thePrefixLength bytes, against that part and theFile, theLength bytes.
int compareBelow(const zqtc::string& theName, zqtc::string::size_type thePrefixLength,
                 const char* theFile, std::size_t theLength) {
  const std::size_t aLength = theName.size() - thePrefixLength;
  const int anOrder =
      std::memcmp(theName.data() + thePrefixLength, theFile, std::min(aLength, theLength));
  if (anOrder != 0) return anOrder;
  return aLength < theLength ? -1 : (aLength > theLength ? 1 : 0);
}

// The names of a directory's files, one after another in one buffer.
class FileNames {
 public:
  FileNames() {
    // Room for a directory of some hundred files, made once.
    itsBytes.reserve(4096);
    itsNames.reserve(128);
  }
  void add(const char* theName, std::size_t theLength) {
    itsNames.push_back({itsBytes.size(), theLength, keyOf(theName, theLength)});
    itsBytes.insert(itsBytes.end(), theName, theName + theLength);
  }
  // In byte order: by the keys, and by the bytes after them where two
  // keys are equal.
  void sort() {
    std::sort(
        itsNames.begin(), itsNames.end(), [this](const Name& theFirst, const Name& theSecond) {
          if (theFirst.itsKey != theSecond.itsKey) return theFirst.itsKey < theSecond.itsKey;
          const std::size_t aShorter = std::min(theFirst.itsLength, theSecond.itsLength);
          if (aShorter <= kKeyLength) return theFirst.itsLength < theSecond.itsLength;
          const int anOrder = std::memcmp(text(theFirst) + kKeyLength, text(theSecond) + kKeyLength,
                                          aShorter - kKeyLength);
          return anOrder != 0 ? anOrder < 0 : theFirst.itsLength < theSecond.itsLength;
        });
  }
  std::size_t size() const noexcept { return itsNames.size(); }
  // The name at thePosition of the order: its bytes and their count.
  const char* text(std::size_t thePosition) const noexcept { return text(itsNames[thePosition]); }
  std::size_t length(std::size_t thePosition) const noexcept {
    return itsNames[thePosition].itsLength;
  }

 private:
  // The first bytes of a name as a number that orders as they do (zeros
  // after a shorter name): a name holds no zero byte, so two names whose
  // keys differ are ordered by them, and two whose keys are equal begin
  // with the same kKeyLength bytes, or are one name.
  static constexpr std::size_t kKeyLength = sizeof(std::uint64_t);
  static std::uint64_t keyOf(const char* theName, std::size_t theLength) noexcept {
    std::uint64_t aKey = 0;
    std::memcpy(&aKey, theName, std::min(theLength, kKeyLength));
    // The first byte the most significant.
    if constexpr (std::endian::native == std::endian::little) aKey = __builtin_bswap64(aKey);
    return aKey;
  }
  struct Name {
    std::size_t itsStart;
    std::size_t itsLength;
    std::uint64_t itsKey;  // keyOf its bytes
  };
  const char* text(const Name& theName) const noexcept {
    return itsBytes.data() + theName.itsStart;
  }

  std::vector<char> itsBytes;
  std::vector<Name> itsNames;
};

}  // namespace

void listDir(const zqtc::string& theDirectory, zqtc::vector<zqtc::string>& theFiles,
             zqtc::vector<zqtc::string>& theDirectories, bool* theFound) {
  const PerfTrace::Scope aTraceScope("sys::listDir()");
  // Each entry's path is concatPath of the directory and its name: the
  // directory part, its separator included, is the same for all of them.
  zqtc::string aPrefix;
  const bool aListed =
      listEntries(theDirectory, aPrefix, theDirectories, theFound,
                  [&](const char* theName, std::size_t theLength) {
                    zqtc::string aPath(aPrefix.size() + theLength, zqtc::allocator::get_default());
                    aPath.append(aPrefix).append(theName, theLength);
                    theFiles.push_back(std::move(aPath));
                  });
  if (aListed) std::sort(theFiles.begin(), theFiles.end());
}

void listDir(const zqtc::string& theDirectory, const SortedNames& theKnown,
             zqtc::vector<zqtc::string>& theFiles, zqtc::vector<zqtc::string>& theDirectories,
             bool* theFound) {
  const PerfTrace::Scope aTraceScope("sys::listDir()");
  zqtc::string aPrefix;
  FileNames aNames;
  if (!listEntries(
          theDirectory, aPrefix, theDirectories, theFound,
          [&](const char* theName, std::size_t theLength) { aNames.add(theName, theLength); }))
    return;
  // The paths share their directory part: in the order of the names. The
  // known paths in the directory stand together in byte order, from the
  // first not before the directory part, and are walked alongside.
  aNames.sort();
  // Room for them at once, and at least half as much again as theFiles
  // had: appended to by listing after listing, it grows in a few steps,
  // not by a move of all it holds for each directory.
  const std::size_t aNeeded = theFiles.size() + aNames.size();
  if (aNeeded > theFiles.capacity())
    theFiles.reserve(std::max(aNeeded, theFiles.capacity() + theFiles.capacity() / 2));
  // The known paths below the directory: those from the first not before
  // its directory part (which ends in its separator) up to the first not
  // before that part with a '0', the byte after '/', in its place.
  auto aKnown = theKnown.lower_bound(aPrefix);
  auto aKnownEnd = theKnown.end();
  if (utils::endsWith(aPrefix, '/')) {
    zqtc::string aPastPrefix = aPrefix;
    aPastPrefix.begin()[aPastPrefix.size() - 1] = '/' + 1;
    aKnownEnd = std::lower_bound(aKnown, theKnown.end(), aPastPrefix);
  } else {
    aKnownEnd = std::find_if(aKnown, theKnown.end(), [&](const zqtc::string& theName) {
      return !theName.starts_with(aPrefix);
    });
  }
  for (std::size_t i = 0; i < aNames.size(); ++i) {
    const char* const aName = aNames.text(i);
    const std::size_t aLength = aNames.length(i);
    int anOrder = 1;
    for (; aKnown != aKnownEnd; ++aKnown) {
      prefetchAhead(aKnown, aKnownEnd);
      anOrder = compareBelow(*aKnown, aPrefix.size(), aName, aLength);
      if (anOrder >= 0) break;
    }
    if (anOrder == 0 && aKnown != aKnownEnd) {
      appendSharing(theFiles, *aKnown);
      continue;
    }
    zqtc::string aPath(aPrefix.size() + aLength, zqtc::allocator::get_default());
    aPath.append(aPrefix).append(aName, aLength);
    theFiles.push_back(std::move(aPath));
  }
}

void listFiles(const zqtc::string& theDirectory, zqtc::vector<zqtc::string>& theFiles) {
  zqtc::vector<zqtc::string> aDirectories;
  listDir(theDirectory, theFiles, aDirectories);
}

void moveFile(const zqtc::string& theSource, const zqtc::string& theTarget) {
  const RCP<zqtc::string> aContent = readWholeFile(theSource);
  overwriteFile(theTarget, *aContent);
  deleteFile(theSource);
}

void getTempDir(zqtc::string& theDirectory) {
  zqtc::string aBase = getEnv("TMPDIR");
  if (aBase.empty() || aBase[0] != '/') aBase = "/tmp";
  while (aBase.size() > 1 && aBase[aBase.size() - 1] == '/') aBase.erase(aBase.size() - 1, 1);
  debugPathLine("getTempDir 1 (theTempDir): ", aBase);
  zqtc_adp::stringstream aName;
  aName << "kelptmp-" << platform::effective_user_id();
  concatPath(aBase, aName.str(), theDirectory);
  debugPathLine("getTempDir 2 (theTempDir): ", theDirectory);
  if (isSimulation()) {
    if (!dirExists(theDirectory)) announce("Create directory \"" + theDirectory + "\"");
    return;
  }
  bool aCreated = false;
  const int anError = platform::ensure_private_directory(theDirectory.c_str(), &aCreated);
  if (anError == platform::not_private_directory) {
    KELP_FAIL("aPrivate",
              "Temporary directory is not private to the user: \"" << theDirectory << "\"");
  }
  if (anError != 0) {
    KELP_FAIL("aCreated", "Failed to create directory: \""
                              << theDirectory << "\". System error code: "
                              << sys::systemError(anError, theDirectory));
  }
}

void makeTempFileName(const zqtc::string& theBaseName, const zqtc::string& theExtension,
                      bool theAddTickCount, zqtc::string& theFileName) {
  zqtc::string aDirectory;
  getTempDir(aDirectory);
  makeStampedFileName(aDirectory, theBaseName, theExtension, theAddTickCount, theFileName);
  if (!theAddTickCount || isSimulation()) return;
  // Two names made within one tick are equal: the exclusive creation claims
  // the name, and a taken one gets a counter.
  const zqtc::string aStem(theFileName.data(), theFileName.size() - theExtension.size() - 1);
  for (std::uint32_t aCounter = 1;; ++aCounter) {
    platform::file_descriptor aFile;
    const int anError = platform::create_private_file(theFileName.c_str(), &aFile);
    if (anError == 0) return;
    if (anError != EEXIST || aCounter > 1000) {
      KELP_FAIL("aCreated", "Failed to create temporary file: \""
                                << theFileName << "\". System error code: "
                                << sys::systemError(anError, theFileName));
    }
    zqtc_adp::stringstream aName;
    aName << aStem << "_" << aCounter << "." << theExtension;
    theFileName = aName.str();
  }
}

}  // namespace sys
