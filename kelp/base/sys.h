// The repository tool's file-system layer and environment: whole-file
// reads and writes, existence, sizes and last-write times, directories
// (also whole chains), listings, moves, environment lookup, the current
// time and the tool's temporary files. The path arithmetic is
// kelp/base/sys_paths.h.
//
// Rules this layer keeps:
// * Paths are UTF-8 texts used as given (any mix of '/' and '\' is
//   normalised only where a name is built). File contents are raw bytes.
// * Every operation that would change the disk honours the simulation mode
//   (flag parameter simulate): it prints "Simulation: File system write
//   operation: ..." on standard output (and, with trace, into traceLog)
//   and changes nothing. Reads always happen.
// * A whole file is replaced at once: written beside its path, synced and
//   renamed over it (platform/file.h), so that a crash or a full disk
//   leaves the old content or the whole new one, never a part. Files this
//   layer creates are owner-only (0600).
// * Listings do not follow symbolic links: a link in a listed directory is
//   skipped and reported, so that a walk over a package tree never leaves it.
// * Below the confining directory (the open workspace's) no operation
//   passes a symbolic link: a path whose components below it hold one
//   fails, existence tests included, so that nothing is read, written or
//   deleted outside the workspace through a link at any depth.
// * Failures are the tool's logic errors (kelp/base/utils.h)
//   naming the operation, the path and the system error number.
// One thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "kelp/base/rcp.h"
#include "kelp/base/sorted_names.h"
#include "kelp/base/sys_paths.h"
#include "platform/file.h"
#include "zqt/base/set.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace sys {

// The count of readFile that asks for the whole file.
inline constexpr std::uint32_t wholeFile = 0xFFFFFFFFu;

// The value of the environment variable, or the empty string when it is
// not set.
zqtc::string getEnv(const char* theName);
// Removes the variable from the environment of this process and so of
// every process it starts.
void removeEnv(const char* theName);

// The local time of now in the layout "Thu Jun 01 10:00:00 2020" and a line
// end.
void getCurrentTimeText(zqtc::string& theText);

// The directory below which every operation here refuses a path through a
// symbolic link (empty: none, the start): a path that begins with it and a
// '/' fails with "Refused to follow the symbolic link \"" link "\" inside
// the workspace." when one of its existing components below it is a link.
// The directory itself may be reached through links.
void confineToDirectory(const zqtc::string& theDirectory);
const zqtc::string& confiningDirectory();

// True for an existing file that is not a directory (links followed).
bool fileExists(const zqtc::string& thePath);
bool dirExists(const zqtc::string& thePath);
// The size of the file in bytes, its low 32 bits.
std::uint32_t getFileSize(const zqtc::string& thePath);
// The first theCount bytes of the file (wholeFile: all of it, up to 4 GiB);
// a file shorter than theCount fails ("not all bytes read").
RCP<zqtc::string> readFile(const zqtc::string& thePath, std::uint32_t theCount);
RCP<zqtc::string> readWholeFile(const zqtc::string& thePath);
// The directory a scan of one file after another, directory by directory,
// is in: the one whose path the previous call of the scan found free of
// symbolic links (none at first), kept open so that a file right in it is
// looked up by its own name alone, not by its whole path again.
class ScanDirectory {
 public:
  ScanDirectory() = default;
  ScanDirectory(const ScanDirectory&) = delete;
  ScanDirectory& operator=(const ScanDirectory&) = delete;

  // The directory's path; empty before the first call.
  const zqtc::string& path() const noexcept { return itsPath; }
  // Makes thePath's directory the scan's, its path first looked at for
  // links, unless thePath lies right in the scan's directory already.
  void enter(const zqtc::string& thePath);
  // The open directory; not open when opening it failed (the scan then
  // looks files up by their whole paths).
  const platform::file_descriptor& directory() const noexcept { return itsDirectory; }

 private:
  friend void getts(const zqtc::string&, zqtc::string&, ScanDirectory&);
  friend std::string_view scannedTimeStamp(const zqtc::string&, ScanDirectory&);

  zqtc::string itsPath;
  platform::file_descriptor itsDirectory;
  // The last time stamp the scan made (itsStampLength 0 before the first),
  // and the second it falls in: files written together mostly share their
  // second, whose date and time then need no conversion again. Kept here,
  // so that a stamp a file costs no text of its own.
  std::int64_t itsStampSecond = 0;
  char itsStamp[27] = {};
  std::size_t itsStampLength = 0;
  // Whether the run simulates (1) or not (0), read at the scan's first time
  // stamp (-1 before): a scan serves one step of a command, during which
  // the parameters stay as they are.
  int itsSimulation = -1;
};
// readWholeFile for a scan, as the getts of a scan.
RCP<zqtc::string> readWholeFile(const zqtc::string& thePath, ScanDirectory& theScan);
// Writes the whole content: appended (the file created when missing), or
// replacing the file at once.
void writeFile(const zqtc::string& thePath, const zqtc::string& theContent, bool theAppend);
void overwriteFile(const zqtc::string& thePath, const zqtc::string& theContent);
// Files replaced as overwriteFile replaces them, many at once: each staged
// file is written beside its path, and commit syncs them together and
// renames them in the order staged (see platform::whole_file_batch). The
// failures and the simulation's lines are overwriteFile's; a stage fails
// at once, a sync or rename at commit, after the files before it are in
// place. The contents must stay until commit.
class FileBatch {
 public:
  void stage(const zqtc::string& thePath, const zqtc::string& theContent);
  // Stages thePath empty; append then writes its content piece by piece
  // (nothing in simulation mode), so that the content is never held whole.
  void stageEmpty(const zqtc::string& thePath);
  void append(const char* theBytes, std::size_t theSize);
  // Stages the complete file theWritten (a NewFile finished, in the same
  // file system) to be renamed over thePath at commit, in order with the
  // others; the batch owns it from now on and removes it when it is not
  // renamed.
  void adopt(const zqtc::string& thePath, const zqtc::string& theWritten);
  void commit();
  std::size_t size() const { return itsBatch.size(); }

 private:
  platform::whole_file_batch itsBatch;
  zqtc::vector<zqtc::string> itsPaths;
  bool itsAppending = false;  // the file staged last takes appends
};
// A new file written piece by piece and then synced (a content staged
// before it takes its place): created exclusively and owner-only, and
// removed again when it goes unfinished. Not made in simulation mode.
class NewFile {
 public:
  // Creates the file; fails as overwriteFile does when it cannot.
  explicit NewFile(const zqtc::string& thePath);
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  void append(const char* theBytes, std::size_t theSize);
  // Syncs and closes the file, which stays.
  void finish();
  const zqtc::string& path() const noexcept { return itsPath; }

 private:
  zqtc::string itsPath;
  platform::file_descriptor itsFile;  // closed once finished
};
void appendFile(const zqtc::string& thePath, const zqtc::string& theContent);
// appendFile whose bytes are on the disk when it returns, and, when it
// created the file, the file's name in its directory too: a journal line
// that must outlive a crash of the machine.
void appendFileSynced(const zqtc::string& thePath, const zqtc::string& theContent);
// Hands the directory's entries to the disk, so that a file renamed into it
// or removed from it stays so after a crash of the machine. Nothing in
// simulation mode.
void syncDirectory(const zqtc::string& thePath);
// The file's last write in UTC, "YYYY-MM-DD HH:MM:SS.mmm UTC" (the
// milliseconds of the file system's time, cut). In simulation mode
// theTime stays untouched.
void getts(const zqtc::string& thePath, zqtc::string& theTime);
// getts for a scan (ScanDirectory): a path right in the scan's directory
// has only its own last part looked at, so that a file costs one status
// read of one name instead of one a directory level. Refuses a link as
// getts does.
void getts(const zqtc::string& thePath, zqtc::string& theTime, ScanDirectory& theScan);
// The same stamp as the scan's own text: valid until the scan's next stamp.
// In simulation mode the scan's last stamp (empty before the first).
std::string_view scannedTimeStamp(const zqtc::string& thePath, ScanDirectory& theScan);
// The whole content of the file and its last write (getts), the time taken
// first: an edit while the content is read leaves a time that is older than
// the file's, so that a status trusting time stamps reads the file again
// instead of taking the edit for the content read here.
RCP<zqtc::string> readWholeFileAndTime(const zqtc::string& thePath, zqtc::string& theTime);
// Creates the directory (its parent must exist); false when it exists
// already or in simulation mode.
bool createDir(const zqtc::string& thePath);
// createDir with exactly mode 0700 whatever the umask (the settings
// directory of a workspace and its subdirectories).
bool createPrivateDir(const zqtc::string& thePath);
// Creates every missing directory of the path, parents first; returns how
// many it created.
std::uint32_t createDirRecursive(const zqtc::string& thePath);
// createDirRecursive of the file's directory part.
std::uint32_t createDirForFile(const zqtc::string& theFileName);
// createDirForFile unless theHandled holds the directory part already;
// the directory part is added to theHandled.
void createDirForFileOnce(const zqtc::string& theFileName, zqtc::set<zqtc::string>& theHandled);
// Deletes the file; nothing happens when there is none.
void deleteFile(const zqtc::string& thePath);
// Removes the empty directory; false when there is none (or in simulation
// mode), true when this call removed it.
bool removeDir(const zqtc::string& thePath);
// With theDeleteFiles the files directly in the directory are deleted
// first (not its subdirectories); then removeDir.
bool removeDirWithFiles(const zqtc::string& thePath, bool theDeleteFiles);
// Appends the files and the directories directly in theDirectory, each
// joined to it: then sorts the whole file vector (what it held before
// included) by bytes; the directories keep the order of the file system.
// A symbolic link is neither: it is skipped, and reported on standard
// output as "Skipped symbolic link: \"" path "\"" (and in traceLog with
// trace). A directory that cannot be listed fails with "Invalid
// Directory: " and its name; with theFound, a path that names no directory
// (dirExists false: nothing there, or something else) lists nothing and
// sets *theFound false instead (true for one listed), so that a caller
// need not look first.
void listDir(const zqtc::string& theDirectory, zqtc::vector<zqtc::string>& theFiles,
             zqtc::vector<zqtc::string>& theDirectories, bool* theFound = nullptr);
// listDir of a directory whose file paths the caller mostly holds already,
// in theKnown (names in byte order): a file whose path is one of them gets
// a copy of that name, sharing its text, instead of a new string (a view
// stays a view of the same memory: appendSharing). The
// files are appended in byte order (what theFiles held before is not
// sorted again); everything else is listDir's.
void listDir(const zqtc::string& theDirectory, const SortedNames& theKnown,
             zqtc::vector<zqtc::string>& theFiles, zqtc::vector<zqtc::string>& theDirectories,
             bool* theFound = nullptr);
void listFiles(const zqtc::string& theDirectory, zqtc::vector<zqtc::string>& theFiles);
// Copies the source to the target (new file times) and deletes the source.
void moveFile(const zqtc::string& theSource, const zqtc::string& theTarget);

// The tool's temporary directory: "kelptmp-" and the user id under TMPDIR
// (when that is an absolute path) or /tmp. It is created with mode 0700 when
// missing; an existing one must be a directory of the user that grants
// nothing to others.
void getTempDir(zqtc::string& theDirectory);
// A file name in the temporary directory: the base name, with
// theAddTickCount "_" and the tick count, then "." and the extension. With
// theAddTickCount the file is also created, empty and of mode 0600, by an
// exclusive open that follows no link; when the name is taken, "_" and a
// counter are added to the stem until a new file can be made.
void makeTempFileName(const zqtc::string& theBaseName, const zqtc::string& theExtension,
                      bool theAddTickCount, zqtc::string& theFileName);

}  // namespace sys
