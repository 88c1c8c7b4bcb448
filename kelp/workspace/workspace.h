// The workspace: the directory that mirrors repository packages as
// subdirectories and objects as files, with its settings directory
// "._SYS_KELP_settings" (the config and status files, the lock file, the
// subdirectories SYS, diff, base and logs). One workspace is open per run;
// the layout on disk is docs/workspace_files.md.
//
// Rules this class keeps:
// * The workspace is found from the current directory: the outermost
//   directory on the way to it that holds a settings directory is the
//   workspace directory (paths compared as text, every pattern character
//   of the root escaped, so that roots such as "c++" or "a+b" work).
// * Once its directory is known, no file below it is read, written or
//   deleted through a symbolic link below it (sys::confineToDirectory):
//   a linked settings or package directory fails the run.
// * The settings directory and its subdirectories are created with mode
//   0700, the files in them with 0600.
// * The lock is a real lock (platform/lock_file.h): the lock file appears
//   complete and locked at once, is held locked until unlock, and of two
//   runs started at the same moment one gets it. A lock file whose lock
//   can be taken was left by a run that has ended; it is reported as
//   stale and left for the user to remove.
// * Exit saves first and then always unlocks; a failure of either is
//   reported on standard error and sets the exit code to 1.
// * With the flag parameter ignoreLockFile no lock file is read, written or
//   removed; in simulation mode the lock is only announced.
// One thread only.
//
// The library kelp_workspace (kelp/workspace/) holds versions, the config and status files, the
// workspace (find, create, open, lock, save, exit, remove, log names), package names and command
// arguments, file names printed relative to the workspace, the workspace as the command line
// reaches it; its files are docs/workspace_files.md.
#pragma once

#include <cstdint>

#include "kelp/base/rcp.h"
#include "kelp/workspace/commit_journal.h"
#include "kelp/workspace/status_journal.h"
#include "kelp/workspace/workspace_files.h"
#include "platform/lock_file.h"
#include "zqt/base/set.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace RepositoryAccess {

class WorkSpace {
 public:
  WorkSpace() = default;
  // Lifts the confinement to the workspace directory (sys.h) that
  // creating or opening set.
  ~WorkSpace();
  WorkSpace(const WorkSpace&) = delete;
  WorkSpace& operator=(const WorkSpace&) = delete;

  // The process's workspace: empty until createWorkSpace or openWorkSpace.
  static RCP<WorkSpace>& getWorkSpace();
  // Make the process's workspace and create (open) it, when there is none
  // yet; later calls do nothing.
  static void createWorkSpace();
  static void openWorkSpace(bool theLock);
  static void openAndLockWorkSpace() { openWorkSpace(true); }
  // True when the process's workspace exists and has a name.
  static bool isInWorkSpace();

  // Creates a new workspace in the directory the parameter workSpace names
  // ("." with KELP_ADVANCED "yes"; below KELP_ROOT when that is set):
  // settings directory, subdirectories, config and status files. Fails
  // when the settings directory exists already, without removing it.
  void create();
  // Opens the workspace that KELP_ROOT and the parameter workSpace name,
  // or the one found from the current directory; outside a workspace
  // nothing is opened. Takes the lock with theLock, then reads both files.
  void open(bool theLock);
  // Takes the lock file; fails with "Workspace already locked by other
  // process (...)..." while another run holds it, and with "Workspace lock
  // file left by a process that has ended (...)..." for a stale one.
  // Nothing happens when this object holds the lock already.
  void lock();
  // Releases the lock file when this object holds it.
  void unlock();
  // The lock file of another run, as a look finds it: absent (also when
  // this object holds the lock, outside a workspace, with ignoreLockFile,
  // and when the file cannot be read), held by a running process, or stale
  // (left by one that has ended); with its text and its path.
  struct OtherLock {
    platform::lock_file_state itsState = platform::lock_file_state::absent;
    zqtc::string itsText;
    zqtc::string itsPath;
  };
  OtherLock otherLock() const;
  // Writes theEntries as the status journal (status_journal.h) before a
  // command rewrites many files; save removes it after the status file.
  void beginStatusJournal(const zqtc::vector<JournalEntry>& theEntries);
  // The same, each entry written as theEntries hands it out.
  void beginStatusJournal(JournalSource& theEntries);
  // The files of the commit journal (commit_journal.h) that an earlier run
  // left, for the caller to settle with the repository; none while another
  // running process holds the lock.
  zqtc::vector<PendingCommit> leftPendingCommits();
  // The caller recorded in the status file (in memory) what the repository
  // holds of every file leftPendingCommits named: save may remove the
  // journal.
  void pendingCommitsSettled();
  // Appends theCommit to the commit journal before its request goes out;
  // until commitRecorded, save keeps the journal.
  void recordPendingCommit(const PendingCommit& theCommit);
  // The status file (in memory) holds the commit last recorded.
  void commitRecorded();
  // Writes the modified files (then removes the status journal this run
  // wrote or replayed, and the commit journal once every file it names is
  // settled), appends commandLog to logs/commands.log (unless noCommandLog;
  // a run that changed nothing goes on without it when the append fails)
  // and, with trace, traceLog to logs/commands.trace.
  void save();
  // save, then unlock, each failure reported as "Error exiting workspace: "
  // and its text on standard error with exit code 1; raises nothing.
  void exit();
  // Removes what create made: the files, the settings directory with its
  // subdirectories and the workspace directory unless it existed before.
  void remove();

  // The name of a log file: in logs, or outside a workspace in the
  // temporary directory; theBaseName, "_" and the tick count with
  // theWithTickCount, "." and theExtension.
  void getLogFileName(const zqtc::string& theBaseName, const zqtc::string& theExtension,
                      bool theWithTickCount, zqtc::string& theFileName) const;
  // theAbsolute relative to the workspace directory.
  void toRelativeFileName(const zqtc::string& theAbsolute, zqtc::string& theRelative) const;
  // Fails as failWithoutConfigFile without one.
  const zqtc::set<zqtc::string>& getTrackedPackages() const;

  const zqtc::string& getRootDirName() const noexcept { return itsRootDirName; }
  const zqtc::string& getWorkSpaceName() const noexcept { return itsWorkSpaceName; }
  const zqtc::string& getSrcDirName() const noexcept { return itsSrcDirName; }
  const zqtc::string& getSettingsDirName() const noexcept { return itsSettingsDirName; }
  const zqtc::string& getSysDirName() const noexcept { return itsSysDirName; }
  const zqtc::string& getDiffDirName() const noexcept { return itsDiffDirName; }
  const zqtc::string& getBaseDirName() const noexcept { return itsBaseDirName; }
  const zqtc::string& getLogsDirName() const noexcept { return itsLogsDirName; }
  // New references to the two files; empty until created or read.
  RCP<WorkSpaceConfigFile> getConfigFile() const { return itsWorkSpaceConfigFile; }
  RCP<WorkSpaceStatusFile> getStatusFile() const { return itsWorkSpaceStatusFile; }
  bool createdByThisRun() const noexcept { return itsCreated; }
  bool holdsLock() const noexcept { return itsLock.is_held(); }

 private:
  // The directory and file names below itsRootDirName / itsWorkSpaceName.
  void deriveNames();
  zqtc::string lockFilePath() const;
  // True unless another running process holds the lock: a journal left
  // while the lock is held belongs to a run still at work.
  bool journalIsOurs();

  zqtc::string itsRootDirName;
  zqtc::string itsWorkSpaceName;
  zqtc::string itsSrcDirName;
  zqtc::string itsSettingsDirName;
  zqtc::string itsSysDirName;
  zqtc::string itsDiffDirName;
  zqtc::string itsBaseDirName;
  zqtc::string itsLogsDirName;
  zqtc::string itsConfigFileName;
  zqtc::string itsStatusFileName;
  RCP<WorkSpaceConfigFile> itsWorkSpaceConfigFile;
  RCP<WorkSpaceStatusFile> itsWorkSpaceStatusFile;
  bool itsCreated = false;
  bool itsSrcDirExisted = false;
  // The status journal is this run's: written by it, or replayed.
  bool itsJournalOwned = false;
  // The commit journal: untouched by this run, holding a request whose
  // bookkeeping has not reached the status file, or settled (removed by
  // save after the status file).
  enum class CommitJournal { untouched, open, settled };
  CommitJournal itsCommitJournal = CommitJournal::untouched;
  platform::held_lock_file itsLock;
};

// The name of the settings directory, "._SYS_KELP_settings".
const zqtc::string& settingsDirectoryName();
// The name of the lock file in it, ".lock".
const zqtc::string& lockFileName();

// A command that needs a file of the open workspace and finds none fails
// with "Failed to open workspace config file." (status file likewise);
// when the run is outside a workspace, a second line says so and how to
// make one.
[[noreturn]] void failWithoutConfigFile();
[[noreturn]] void failWithoutStatusFile();

// The root directory found from the current directory: the parent of the
// outermost directory on its way that holds a settings directory; empty
// when there is none.
zqtc::string determineRootDirName();
// The component of the current directory that follows theRoot, or empty
// when the current directory does not lie below theRoot.
zqtc::string determineWorkSpaceName(const zqtc::string& theRoot);

}  // namespace RepositoryAccess
