// Finding, creating, opening, locking, saving and closing the workspace.
#include "kelp/workspace/workspace.h"

#include <cerrno>

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/path_debugging.h"
#include "kelp/base/run_logs.h"
#include "kelp/base/sys.h"
#include "kelp/base/sys_process.h"
#include "kelp/base/sys_relations.h"
#include "kelp/base/system_error.h"
#include "kelp/base/utils.h"
#include "kelp/regexp/reg_exp.h"
#include "kelp/workspace/staged_contents.h"
#include "platform/file.h"
#include "zqt/base/exception.h"
#include "zqt/base/iostream.h"

namespace RepositoryAccess {

namespace {

bool isSimulation() { return isParameterSet(parameters::simulate()); }
bool ignoresLockFile() { return isParameterSet(parameters::ignoreLockFile()); }

// The first message of an error, as the program entry prints it.
zqtc::string messageOf(const zqtc::exception& theError) {
  theError.set_handled();
  if (!theError.has_record()) return zqtc::string(theError.what());
  zqtc_adp::stringstream aText;
  theError.record()->write_message(aText);
  return aText.str();
}

void reportExitFailure(const zqtc::exception& theError) {
  zqtc::cerr() << "Error exiting workspace: " << messageOf(theError) << "\n";
  zqtc::cerr().flush();
  exitCode = 1;
}

// What comes after the locked or stale lock file's text in the messages.
const char* const kLockAdvice =
    ").\nNow, you can either:\n\t* remove the lock (delete the file .lock in the directory "
    "._SYS_KELP_settings of the workspace), or\n\t* set the environment variable "
    "\"KELP_IGNORE_LOCKFILE\" to \"1\".";

}  // namespace

const zqtc::string& settingsDirectoryName() {
  static const zqtc::string aName("._SYS_KELP_settings");
  return aName;
}

const zqtc::string& lockFileName() {
  static const zqtc::string aName(".lock");
  return aName;
}

RCP<WorkSpace>& WorkSpace::getWorkSpace() {
  // Never destroyed: the process's workspace, with a record of every file
  // in it, goes back with the process's memory, not record by record once
  // the run is over. One set in its place goes as any other value.
  static RCP<WorkSpace>* const aWorkSpace = new RCP<WorkSpace>();
  return *aWorkSpace;
}

void WorkSpace::createWorkSpace() {
  RCP<WorkSpace>& aWorkSpace = getWorkSpace();
  if (!aWorkSpace.isNull()) return;
  aWorkSpace = RCP<WorkSpace>(new WorkSpace());
  aWorkSpace->create();
}

void WorkSpace::openWorkSpace(bool theLock) {
  RCP<WorkSpace>& aWorkSpace = getWorkSpace();
  if (!aWorkSpace.isNull()) return;
  aWorkSpace = RCP<WorkSpace>(new WorkSpace());
  aWorkSpace->open(theLock);
}

bool WorkSpace::isInWorkSpace() {
  const RCP<WorkSpace>& aWorkSpace = getWorkSpace();
  return !aWorkSpace.isNull() && !aWorkSpace->itsWorkSpaceName.empty();
}

zqtc::string determineRootDirName() {
  if (!sys::dirExists(zqtc::string("."))) return zqtc::string();
  zqtc::string aCurrent;
  sys::getCurrentDirectory(aCurrent);
  sys::debugPathLine("determineRootDirName (1): ", aCurrent);
  zqtc::set<zqtc::string> aPrefixes;
  sys::getPathPrefixes(aCurrent, aPrefixes);
  for (const zqtc::string& aPrefix : aPrefixes) {
    sys::debugPathLine("determineRootDirName (2): ", aPrefix);
    zqtc::string aSettings;
    sys::concatPath(aPrefix, settingsDirectoryName(), aSettings);
    sys::debugPathLine("determineRootDirName (3): ", aSettings);
    if (sys::dirExists(aSettings)) {
      zqtc::string aRoot;
      sys::getParentDir(aPrefix, aRoot);
      sys::debugPathLine("determineRootDirName (4): ", aRoot);
      return aRoot;
    }
  }
  return zqtc::string();
}

zqtc::string determineWorkSpaceName(const zqtc::string& theRoot) {
  sys::debugPathLine("determineWorkSpaceName (1): ", theRoot);
  zqtc::string aRoot;
  sys::normalizePath(theRoot, aRoot);
  sys::debugPathLine("determineWorkSpaceName (2): ", aRoot);
  if (!sys::dirExists(zqtc::string("."))) return zqtc::string();
  // The root matches only itself, whatever characters it holds; the rest
  // of the path may hold any byte.
  const RegExp aPattern(escapeRegExp(aRoot) + "/([^/]+)(/[^]*)?");
  sys::debugPathLine("determineWorkSpaceName (3): ", aPattern.getPattern());
  zqtc::string aCurrent;
  sys::getCurrentDirectory(aCurrent);
  sys::debugPathLine("determineWorkSpaceName (4): ", aCurrent);
  if (!aPattern.matches(aCurrent)) return zqtc::string();
  const zqtc::string aName = aPattern.getSubMatch(aCurrent, 1);
  sys::debugPathLine("determineWorkSpaceName (5): ", aName);
  return aName;
}

WorkSpace::~WorkSpace() {
  if (!itsSrcDirName.empty() && sys::confiningDirectory() == itsSrcDirName)
    sys::confineToDirectory(zqtc::string());
}

void WorkSpace::deriveNames() {
  sys::concatPath(itsRootDirName, itsWorkSpaceName, itsSrcDirName);
  // Nothing of the workspace, its settings directory included, is reached
  // through a link below its directory.
  sys::confineToDirectory(itsSrcDirName);
  sys::concatPath(itsSrcDirName, settingsDirectoryName(), itsSettingsDirName);
  sys::concatPath(itsSettingsDirName, zqtc::string("SYS"), itsSysDirName);
  sys::concatPath(itsSettingsDirName, zqtc::string("diff"), itsDiffDirName);
  sys::concatPath(itsSettingsDirName, zqtc::string("base"), itsBaseDirName);
  sys::concatPath(itsSettingsDirName, zqtc::string("logs"), itsLogsDirName);
  sys::makeFileName(itsSettingsDirName, zqtc::string(), zqtc::string("kelpConfig"),
                    itsConfigFileName);
  sys::makeFileName(itsSettingsDirName, zqtc::string(), zqtc::string("kelpStatus"),
                    itsStatusFileName);
}

zqtc::string WorkSpace::lockFilePath() const {
  zqtc::string aPath;
  sys::concatPath(itsSettingsDirName, lockFileName(), aPath);
  return aPath;
}

void WorkSpace::create() {
  itsCreated = true;
  zqtc::string aDirectory = getParameterValue(parameters::workSpace());
  if (sys::getEnv("KELP_ADVANCED") == "yes" && aDirectory.empty()) aDirectory = ".";
  if (aDirectory.empty()) {
    KELP_FAIL("!aWorkSpaceDirName.empty()",
              "Workspace directory not specified. Use \".\" for the current directory.");
  }
  const zqtc::string aRootVariable = sys::getEnv("KELP_ROOT");
  if (!aRootVariable.empty()) sys::concatPath(aRootVariable, aDirectory, aDirectory);
  zqtc::string aReal;
  sys::getRealPath(aDirectory, aReal);
  zqtc::string aRoot;
  sys::getParentDir(aReal, aRoot);
  if (aRoot.empty())
    KELP_FAIL("!itsRootDirName.empty()", "Could not determine workspace root directory.");
  zqtc::string aName;
  sys::getFilePart(aReal, aName);
  if (aName.empty()) KELP_FAIL("!itsWorkSpaceName.empty()", "Could not determine workspace name.");
  itsRootDirName = aRoot;
  itsWorkSpaceName = aName;
  deriveNames();
  if (sys::dirExists(itsSettingsDirName)) {
    // Not this run's: the failure must not remove it.
    itsCreated = false;
    KELP_FAIL("!sys::dirExists(itsSettingsDirName)",
              "Workspace already exists (the settings folder \"" << itsSettingsDirName
                                                                 << "\" already exists).");
  }
  itsSrcDirExisted = sys::dirExists(itsSrcDirName);
  if (!itsSrcDirExisted) sys::createDir(itsSrcDirName);
  for (const zqtc::string* aPrivate :
       {&itsSettingsDirName, &itsSysDirName, &itsDiffDirName, &itsBaseDirName, &itsLogsDirName}) {
    sys::createPrivateDir(*aPrivate);
  }
  const zqtc::string& aKey = getParameterValue(parameters::key());
  const zqtc::string aHost =
      aKey.empty() ? getParameterValue(parameters::hostName()) : zqtc::string();
  const zqtc::string aUser =
      aKey.empty() ? getParameterValue(parameters::userName()) : zqtc::string();
  itsWorkSpaceConfigFile = RCP<WorkSpaceConfigFile>(
      new WorkSpaceConfigFile(itsConfigFileName, itsWorkSpaceName, aKey, aHost, aUser,
                              RCP<Version>(new Version(getClientFormatVersion()))));
  itsWorkSpaceConfigFile->write();
  itsWorkSpaceStatusFile = RCP<WorkSpaceStatusFile>(
      new WorkSpaceStatusFile(itsStatusFileName, itsWorkSpaceName, itsSrcDirName));
  itsWorkSpaceStatusFile->write();
}

void WorkSpace::open(bool theLock) {
  itsCreated = false;
  itsRootDirName = sys::getEnv("KELP_ROOT");
  if (itsRootDirName.empty()) itsRootDirName = determineRootDirName();
  itsWorkSpaceName = getParameterValue(parameters::workSpace());
  if (itsWorkSpaceName.empty()) {
    if (itsRootDirName.empty()) return;
    itsWorkSpaceName = determineWorkSpaceName(itsRootDirName);
  }
  // Without a root no workspace directory is known: the run counts as
  // outside a workspace, whatever name it was given.
  if (itsRootDirName.empty() || itsWorkSpaceName.empty()) {
    itsWorkSpaceName = zqtc::string();
    return;
  }
  deriveNames();
  if (!sys::dirExists(itsSrcDirName)) {
    KELP_FAIL("sys::dirExists(itsSrcDirName)", "Invalid kelp workspace:\nThe workspace directory \""
                                                   << itsSrcDirName << "\" does not exist.");
  }
  if (!sys::dirExists(itsSettingsDirName)) {
    KELP_FAIL("sys::dirExists(itsSettingsDirName)",
              "Invalid kelp workspace:\nThe settings directory \"" << itsSettingsDirName
                                                                   << "\" does not exist.");
  }
  for (const zqtc::string* aPrivate : {&itsDiffDirName, &itsBaseDirName, &itsLogsDirName}) {
    sys::createPrivateDir(*aPrivate);
  }
  if (theLock) lock();
  itsWorkSpaceConfigFile = RCP<WorkSpaceConfigFile>(new WorkSpaceConfigFile(itsConfigFileName));
  itsWorkSpaceConfigFile->read();
  itsWorkSpaceStatusFile =
      RCP<WorkSpaceStatusFile>(new WorkSpaceStatusFile(itsStatusFileName, itsSrcDirName));
  itsWorkSpaceStatusFile->read();
  if (journalIsOurs()) {
    itsJournalOwned = replayStatusJournal(statusJournalFileName(itsSettingsDirName),
                                          *itsWorkSpaceStatusFile, itsSrcDirName);
    // What a run killed while it received left staged (staged_contents.h).
    if (!isSimulation()) removeStagedContents(itsSettingsDirName);
  }
}

bool WorkSpace::journalIsOurs() {
  if (itsLock.is_held() || ignoresLockFile()) return true;
  platform::lock_file_state aState = platform::lock_file_state::absent;
  char aContent[1024];
  std::size_t aLength = 0;
  const int anError = platform::probe_lock_file(lockFilePath().c_str(), &aState, aContent,
                                                sizeof aContent, &aLength);
  return anError == 0 && aState != platform::lock_file_state::held;
}

void WorkSpace::beginStatusJournal(const zqtc::vector<JournalEntry>& theEntries) {
  // A simulated run changes no file, so there is nothing to prove.
  if (isSimulation()) return;
  writeStatusJournal(statusJournalFileName(itsSettingsDirName), theEntries, itsSrcDirName);
  itsJournalOwned = true;
}

void WorkSpace::beginStatusJournal(JournalSource& theEntries) {
  if (isSimulation()) return;
  writeStatusJournal(statusJournalFileName(itsSettingsDirName), theEntries, itsSrcDirName);
  itsJournalOwned = true;
}

zqtc::vector<PendingCommit> WorkSpace::leftPendingCommits() {
  if (itsSettingsDirName.empty() || !journalIsOurs()) return zqtc::vector<PendingCommit>();
  return readCommitJournal(commitJournalFileName(itsSettingsDirName), itsSrcDirName);
}

void WorkSpace::pendingCommitsSettled() {
  if (itsCommitJournal == CommitJournal::untouched &&
      sys::fileExists(commitJournalFileName(itsSettingsDirName))) {
    itsCommitJournal = CommitJournal::settled;
  }
}

void WorkSpace::recordPendingCommit(const PendingCommit& theCommit) {
  // A simulated run sends no write.
  if (isSimulation()) return;
  appendCommitJournal(commitJournalFileName(itsSettingsDirName), theCommit, itsSrcDirName);
  itsCommitJournal = CommitJournal::open;
}

void WorkSpace::commitRecorded() {
  if (itsCommitJournal == CommitJournal::open) itsCommitJournal = CommitJournal::settled;
}

void WorkSpace::lock() {
  if (ignoresLockFile() || itsLock.is_held()) return;
  const zqtc::string aPath = lockFilePath();
  const RCP<zqtc::string> aMine = makeLockContent();
  // A holder that releases the file while it is looked at leaves the path
  // free again: then the file is made anew.
  for (int anAttempt = 0;; ++anAttempt) {
    int anError = EEXIST;
    if (!isSimulation()) {
      anError = itsLock.create(aPath.c_str(), aMine->data(), aMine->size(),
                               platform::owner_only_file_mode);
      if (anError == 0) return;
    }
    platform::lock_file_state aState = platform::lock_file_state::absent;
    char aContent[1024];
    std::size_t aLength = 0;
    if (anError == EEXIST) {
      anError =
          platform::probe_lock_file(aPath.c_str(), &aState, aContent, sizeof aContent, &aLength);
    }
    if (anError != 0) {
      KELP_FAIL("aLocked", "Failed to create lock file: \"" << aPath << "\". System error code: "
                                                            << sys::systemError(anError, aPath));
    }
    const zqtc::string aText(aContent, aLength);
    if (aState == platform::lock_file_state::held) {
      KELP_FAIL("!aLocked", "Workspace already locked by other process (" << aText << kLockAdvice);
    }
    if (aState == platform::lock_file_state::stale) {
      KELP_FAIL("!aStale",
                "Workspace lock file left by a process that has ended (" << aText << kLockAdvice);
    }
    if (isSimulation()) {
      // Announced, not made: nothing else holds the workspace.
      sys::overwriteFile(aPath, *aMine);
      return;
    }
    if (anAttempt == 10) {
      KELP_FAIL("aLocked", "Failed to create lock file: \"" << aPath << "\". System error code: "
                                                            << sys::systemError(EEXIST, aPath));
    }
  }
}

void WorkSpace::unlock() {
  if (ignoresLockFile() || !itsLock.is_held()) return;
  const int anError = itsLock.release();
  if (anError != 0) {
    KELP_FAIL("aSuccess", "Failed to delete file: \"" << lockFilePath() << "\". System error code: "
                                                      << sys::systemError(anError, lockFilePath()));
  }
}

WorkSpace::OtherLock WorkSpace::otherLock() const {
  OtherLock aLock;
  if (itsSettingsDirName.empty() || itsLock.is_held() || ignoresLockFile()) return aLock;
  aLock.itsPath = lockFilePath();
  char aContent[1024];
  std::size_t aLength = 0;
  if (platform::probe_lock_file(aLock.itsPath.c_str(), &aLock.itsState, aContent, sizeof aContent,
                                &aLength) != 0) {
    aLock.itsState = platform::lock_file_state::absent;
    return aLock;
  }
  aLock.itsText = zqtc::string(aContent, aLength);
  return aLock;
}

void WorkSpace::getLogFileName(const zqtc::string& theBaseName, const zqtc::string& theExtension,
                               bool theWithTickCount, zqtc::string& theFileName) const {
  zqtc::string aDirectory;
  if (!itsWorkSpaceName.empty()) {
    aDirectory = itsLogsDirName;
  } else {
    sys::getTempDir(aDirectory);
  }
  sys::makeStampedFileName(aDirectory, theBaseName, theExtension, theWithTickCount, theFileName);
}

void WorkSpace::save() {
  // A run that changed nothing of the workspace (status, list, show) works
  // without its command log, on a read-only file system too.
  const bool aChanged =
      itsJournalOwned || itsCommitJournal != CommitJournal::untouched ||
      (!itsWorkSpaceConfigFile.isNull() && itsWorkSpaceConfigFile->isModified()) ||
      (!itsWorkSpaceStatusFile.isNull() && itsWorkSpaceStatusFile->isModified());
  if (!itsWorkSpaceConfigFile.isNull() && itsWorkSpaceConfigFile->isModified()) {
    itsWorkSpaceConfigFile->write();
  }
  if (!itsWorkSpaceStatusFile.isNull() && itsWorkSpaceStatusFile->isModified()) {
    itsWorkSpaceStatusFile->write();
  }
  // The status file's rename reaches the disk before a journal that covers
  // it leaves it, a crash of the machine included.
  if (itsJournalOwned || itsCommitJournal == CommitJournal::settled) {
    sys::syncDirectory(itsSettingsDirName);
  }
  if (itsJournalOwned) {
    sys::deleteFile(statusJournalFileName(itsSettingsDirName));
    itsJournalOwned = false;
  }
  if (itsCommitJournal == CommitJournal::settled) {
    sys::deleteFile(commitJournalFileName(itsSettingsDirName));
    itsCommitJournal = CommitJournal::untouched;
  }
  if (!isParameterSet(parameters::noCommandLog())) {
    zqtc::string aLog;
    getLogFileName(zqtc::string("commands"), zqtc::string("log"), false, aLog);
    commandLog() << "\n";
    commandLog().flush();
    try {
      sys::appendFile(aLog, commandLog().str());
    } catch (const zqtc::exception& anError) {
      if (aChanged) throw;
      anError.set_handled();
    }
  }
  if (isParameterSet(parameters::trace())) {
    zqtc::string aTrace;
    getLogFileName(zqtc::string("commands"), zqtc::string("trace"), false, aTrace);
    traceLog() << "\n";
    traceLog().flush();
    sys::appendFile(aTrace, traceLog().str());
  }
}

void WorkSpace::exit() {
  // Saved while still locked, so that no other run opens the files being
  // written; unlocked whatever the save did.
  try {
    save();
  } catch (const zqtc::exception& anError) {
    reportExitFailure(anError);
  }
  try {
    unlock();
  } catch (const zqtc::exception& anError) {
    reportExitFailure(anError);
  }
}

void WorkSpace::remove() {
  if (!itsWorkSpaceConfigFile.isNull()) sys::deleteFile(itsConfigFileName);
  if (!itsWorkSpaceStatusFile.isNull()) sys::deleteFile(itsStatusFileName);
  unlock();
  for (const zqtc::string* aDirectory :
       {&itsSysDirName, &itsDiffDirName, &itsBaseDirName, &itsLogsDirName, &itsSettingsDirName}) {
    sys::removeDir(*aDirectory);
  }
  if (!itsSrcDirExisted) sys::removeDir(itsSrcDirName);
}

void WorkSpace::toRelativeFileName(const zqtc::string& theAbsolute,
                                   zqtc::string& theRelative) const {
  sys::absoluteToRelativeFileName(theAbsolute, itsSrcDirName, theRelative);
}

namespace {

// Outside a workspace the file is missing because there is no workspace:
// the second line says so, and how to make one.
[[noreturn]] void failWithoutFile(const char* theCondition, const char* theMessage,
                                  bool theOutside) {
  if (!theOutside) KELP_FAIL(theCondition, theMessage);
  const zqtc::string aRoot = sys::getEnv("KELP_ROOT");
  KELP_FAIL(theCondition,
            theMessage << "\nThe current directory is not in a kelp workspace"
                       << (aRoot.empty() ? zqtc::string()
                                         : " below KELP_ROOT (\"" + aRoot + "\")")
                       << ": make one with \"kelp create workSpace DIR\" (see \"kelp help "
                          "create workSpace\"), or change to a directory inside one.");
}

const char* const kNoConfigFile = "Failed to open workspace config file.";

}  // namespace

const zqtc::set<zqtc::string>& WorkSpace::getTrackedPackages() const {
  if (itsWorkSpaceConfigFile.isNull()) {
    failWithoutFile("!itsWorkSpaceConfigFile.isNull()", kNoConfigFile, itsWorkSpaceName.empty());
  }
  return itsWorkSpaceConfigFile->getTrackedPackages();
}

void failWithoutConfigFile() {
  failWithoutFile("!aConfigFile.isNull()", kNoConfigFile, !WorkSpace::isInWorkSpace());
}

void failWithoutStatusFile() {
  failWithoutFile("!aStatusFile.isNull()", "Failed to open workspace status file.",
                  !WorkSpace::isInWorkSpace());
}

}  // namespace RepositoryAccess
