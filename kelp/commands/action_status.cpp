// The status command: the workspace settings, the tracked packages, the
// files changed, deleted, created or in conflict, and on request the
// inactive objects the user's repository workspace holds for them.
//
// It opens the workspace without its lock and changes no workspace file;
// it talks to the repository only for inactive objects. Everything goes to
// standard output; the workspace lines, the conflict tip and the inactive
// objects are copied into traceLog with trace (the file sections are not).
// The workspace lines end with a note on the lock file when another run
// holds it or a run that has ended left it behind (with the command that
// removes it then).
// With KELP_ADVANCED exactly "yes" every section is shown, even empty, and
// no line carries base or version details.
#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/perf_trace.h"
#include "kelp/base/progress.h"
#include "kelp/base/run_logs.h"
#include "kelp/base/sys.h"
#include "kelp/base/sys_relations.h"
#include "kelp/base/utils.h"
#include "kelp/commands/command.h"
#include "kelp/commands/inactive_object_printer.h"
#include "kelp/commands/workspace_command_support.h"
#include "kelp/connection/connection.h"
#include "kelp/hash/content_hash.h"
#include "kelp/objects/object_id.h"
#include "kelp/operations/object_search.h"
#include "kelp/operations/operation_support.h"
#include "kelp/status/status.h"
#include "kelp/workspace/version.h"
#include "kelp/workspace/workspace.h"
#include "zqt/base/iostream.h"
#include "zqt/base/map.h"

using namespace workspace_commands;
using RepositoryAccess::WorkSpace;

namespace {

using InactiveObjects = zqtc::vector<objects::ObjectId>;
// Gathered by workspace file name; a name gathered again keeps the first.
using GatheredObjects = zqtc::map<zqtc::string, objects::ObjectId>;

void gather(const InactiveObjects& theListed, GatheredObjects& theGathered) {
  for (const objects::ObjectId& anObject : theListed)
    theGathered.try_emplace(anObject.getWorkSpaceFileName(), anObject);
}

void appendGathered(const GatheredObjects& theGathered, InactiveObjects& theObjects) {
  for (const auto& anEntry : theGathered) theObjects.push_back(anEntry.second);
}

// A line to standard output and, with trace, into traceLog.
void writeTraced(const zqtc::string& theText) {
  zqtc::cout() << theText;
  if (isParameterSet(parameters::trace())) traceLog() << theText;
}

RCP<RepositoryAccess::WorkSpaceConfigFile> configFile() {
  RCP<WorkSpace>& aWorkSpace = WorkSpace::getWorkSpace();
  return aWorkSpace.isNull() ? RCP<RepositoryAccess::WorkSpaceConfigFile>()
                             : aWorkSpace->getConfigFile();
}

// False (advanced) or a failure when there is no config file.
bool requireConfigFile(const RCP<RepositoryAccess::WorkSpaceConfigFile>& theConfig) {
  if (!theConfig.isNull()) return true;
  if (advancedMode()) return false;
  RepositoryAccess::failWithoutConfigFile();
}

// thePath as one word of a POSIX shell: in single quotes, each single
// quote in it written as '\''.
zqtc::string shellQuoted(const zqtc::string& thePath) {
  zqtc::string aWord("'");
  for (const char aCharacter : thePath) {
    if (aCharacter == '\'') {
      aWord.append("'\\''");
    } else {
      aWord.push_back(aCharacter);
    }
  }
  aWord.push_back('\'');
  return aWord;
}

// A lock that another run holds, or one that a run stopped by force left
// behind: the commands that change the workspace fail while it is there.
void writeOtherLock() {
  const WorkSpace::OtherLock aLock = WorkSpace::getWorkSpace()->otherLock();
  if (aLock.itsState == platform::lock_file_state::held) {
    writeTraced("\nWorkspace locked by a running process (" + aLock.itsText +
                "): commands that change the workspace fail until it ends.\n");
  } else if (aLock.itsState == platform::lock_file_state::stale) {
    writeTraced("\nWorkspace lock left by a process that has ended (" + aLock.itsText +
                "): commands that change the workspace fail until it is removed.\n"
                "Remove it with: rm " +
                shellQuoted(aLock.itsPath) + "\n");
  }
}

void statusWorkSpace() {
  const PerfTrace::Scope aTraceScope("statusWorkSpace()");
  const RCP<RepositoryAccess::WorkSpaceConfigFile> aConfig = configFile();
  if (!requireConfigFile(aConfig)) return;
  writeTraced("Workspace: " + aConfig->getName() + "\n");
  if (!aConfig->getKey().empty()) {
    writeTraced("Secure store key: " + aConfig->getKey() + "\n");
  } else {
    writeTraced("Host: " + aConfig->getHostName() + "\n");
    writeTraced("User: " + aConfig->getUser() + "\n");
  }
  if (aConfig->getClientFormatVersion().isNull()) {
    if (advancedMode()) return;
    KELP_FAIL("!aConfig->getClientFormatVersion().isNull()",
              "Failed to read client format version from workspace config file.");
  }
  zqtc::string aVersion;
  aConfig->getClientFormatVersion()->toString(aVersion);
  writeTraced("Client format version: " + aVersion + "\n");
  zqtc::cout().flush();
  const zqtc::set<zqtc::string>& aTracked = aConfig->getTrackedPackages();
  if (!aTracked.empty() || advancedMode()) {
    writeTraced("Tracked packages:\n");
    for (const zqtc::string& aPackage : aTracked) writeTraced("\t" + aPackage + "\n");
  } else {
    writeTraced("No packages tracked.\nCall \"kelp help track\" for help.\n");
  }
  if (!advancedMode()) writeOtherLock();
  zqtc::cout().flush();
  if (isParameterSet(parameters::trace())) traceLog().flush();
}

void statusPackages(const zqtc::vector<zqtc::string>& thePackages, bool theRecursive,
                    Status& theStatus, InactiveObjects& theObjects) {
  const PerfTrace::Scope aTraceScope("statusPackages()");
  theStatus = Status(thePackages, theRecursive, false, false);
  if (!isParameterSet(parameters::inactiveObjects())) return;
  RepositoryAccess::Connection::connect();
  const RepositoryAccess::Session aSession = repofun::inactiveSession();
  GatheredObjects aGathered;
  for (const zqtc::string& aPackage : thePackages) {
    // Sub packages are asked for whatever the recursive flag says.
    for (const zqtc::string& aPattern : {aPackage, aPackage + ".*"}) {
      InactiveObjects aListed;
      repofun::listInactiveObjectsInPackage(aSession, aPattern, aListed);
      gather(aListed, aGathered);
    }
  }
  appendGathered(aGathered, theObjects);
}

void statusObjects(const zqtc::vector<zqtc::string>& theFiles, Status& theStatus,
                   InactiveObjects& theObjects) {
  const PerfTrace::Scope aTraceScope("statusObjects()");
  theStatus = Status(theFiles, false, true);
  if (!isParameterSet(parameters::inactiveObjects())) return;
  RepositoryAccess::Connection::connect();
  const RepositoryAccess::Session aSession = repofun::inactiveSession();
  GatheredObjects aGathered;
  // One request per object; the sections are written after the last.
  Progress aProgress("Listing inactive objects", theStatus.getObjects().size());
  for (const objects::ObjectId& anObject : theStatus.getObjects()) {
    aProgress.step();
    InactiveObjects aListed;
    repofun::listInactiveObjects(aSession, anObject.getPackage(), anObject.getName(),
                                 anObject.getSuffix(), aListed);
    gather(aListed, aGathered);
  }
  appendGathered(aGathered, theObjects);
}

void statusInactiveObjects(Status& theStatus, InactiveObjects& theObjects) {
  const PerfTrace::Scope aTraceScope("statusInactiveObjects()");
  const RepositoryAccess::Session aSession = repofun::inactiveSession();
  InactiveObjects aListed;
  repofun::listAllInactiveObjects(aSession, aListed);
  zqtc::vector<zqtc::string> aFiles;
  for (const objects::ObjectId& anObject : aListed)
    aFiles.push_back(anObject.getWorkSpaceFileName());
  theStatus = Status(aFiles, false, false);
  if (!isParameterSet(parameters::inactiveObjects())) return;
  GatheredObjects aGathered;
  // One request per object; the sections are written after the last.
  Progress aProgress("Listing inactive objects", aListed.size());
  for (const objects::ObjectId& anObject : aListed) {
    aProgress.step();
    InactiveObjects anAgain;
    repofun::listInactiveObjects(aSession, anObject.getPackage(), anObject.getName(),
                                 anObject.getSuffix(), anAgain);
    gather(anAgain, aGathered);
  }
  appendGathered(aGathered, theObjects);
}

// The lines of the file sections.
class FilePrinter {
 public:
  FilePrinter() : itsStatusFile(requiredStatusFile()), itsAdvanced(advancedMode()) {
    sys::getCurrentDirectory(itsCurrentDirectory);
  }

  void plainLine(const zqtc::string& theFile) const {
    const zqtc::string aPath = pathOf(theFile);
    zqtc::cout() << "\t" << aPath;
    const std::int32_t aBase = itsStatusFile->getBaseVersion(theFile);
    if (!itsAdvanced && aBase != 0) zqtc::cout() << " (base #" << aBase << ")";
    zqtc::cout() << "\n";
  }

  void conflictLine(const zqtc::string& theFile) const {
    const zqtc::string aPath = pathOf(theFile);
    const std::int32_t aBase = itsStatusFile->getBaseVersion(theFile);
    if (itsAdvanced || aBase == 0) {
      zqtc::cout() << "\t" << aPath << "\n";
      return;
    }
    const objects::ObjectId anObject(aPath);
    const objects::ObjectMetaData& aMetaData = anObject.getMetaData();
    switch (aMetaData.itsType) {
      case objects::activeVersion:
        zqtc::cout() << "\t" << aPath << " (base #" << aBase << ", activated #"
                     << aMetaData.itsVersionId << " by " << aMetaData.itsActivatedBy << " on "
                     << aMetaData.itsActivatedAt << ")\n";
        break;
      case objects::inactiveVersion:
        zqtc::cout() << "\t" << aPath << " (base #" << aBase << ", committed #"
                     << aMetaData.itsVersionId << " on " << aMetaData.itsLastChangedAt << ")\n";
        break;
      case objects::historicalVersion:
        zqtc::cout() << "\t" << aPath << " (base #" << aBase << ", activated (historical) #"
                     << aMetaData.itsVersionId << " by " << aMetaData.itsActivatedBy << " on "
                     << aMetaData.itsActivatedAt << ")\n";
        break;
      default:
        break;
    }
  }

 private:
  // The name relative to the current directory.
  zqtc::string pathOf(const zqtc::string& theFile) const {
    zqtc::string aPath;
    sys::absoluteToRelativeFileName(theFile, itsCurrentDirectory, aPath);
    return aPath;
  }

  RCP<RepositoryAccess::WorkSpaceStatusFile> itsStatusFile;
  bool itsAdvanced;
  zqtc::string itsCurrentDirectory;
};

void printSection(const char* theHeading, const NameSet& theFiles, bool theAdvanced,
                  bool theConflicts) {
  if (theFiles.empty() && !theAdvanced) return;
  const FilePrinter aPrinter;
  zqtc::cout() << theHeading;
  for (const zqtc::string& aFile : theFiles) {
    if (theConflicts)
      aPrinter.conflictLine(aFile);
    else
      aPrinter.plainLine(aFile);
  }
}

// True when theCommit's file is on disk as the interrupted commit was
// sending it (absent for a deletion) and the status shows it as still to
// commit.
bool sentAsItStands(const RepositoryAccess::PendingCommit& theCommit, const Status& theStatus) {
  const zqtc::string& aFile = theCommit.itsFile;
  if (theCommit.isDeletion()) return theStatus.getDeletedFiles().count(aFile) != 0;
  if (theStatus.getModifiedFiles().count(aFile) == 0 &&
      theStatus.getCreatedFiles().count(aFile) == 0) {
    return false;
  }
  return sys::fileExists(aFile) && hash::calc(*sys::readWholeFile(aFile)) == theCommit.itsSha1Value;
}

// The files of a commit journal that an interrupted commit left (none while
// a running commit holds the lock) which the sections above show as still
// to commit although the repository may hold them already: without the
// repository, and without the lock, status cannot settle them, so it says
// so rather than show them as plain changes only.
void printUnsettledCommits(const Status& theStatus) {
  NameSet aFiles;
  for (const RepositoryAccess::PendingCommit& aCommit :
       WorkSpace::getWorkSpace()->leftPendingCommits()) {
    if (sentAsItStands(aCommit, theStatus)) aFiles.insert(aCommit.itsFile);
  }
  printSection(
      "\nPerhaps committed by an interrupted commit (the next commit or checkOut records those "
      "the repository holds):\n",
      aFiles, false, false);
}

void statusShared(const Status& theStatus, const InactiveObjects& theObjects) {
  const PerfTrace::Scope aTraceScope("statusShared()");
  const bool anAdvanced = advancedMode();
  printSection("\nChanged files:\n", theStatus.getModifiedFiles(), anAdvanced, false);
  printSection("\nDeleted files:\n", theStatus.getDeletedFiles(), anAdvanced, false);
  printSection("\nConflicts:\n", theStatus.getConflictedFiles(), anAdvanced, true);
  printSection("\nNew local files:\n", theStatus.getCreatedFiles(), anAdvanced, false);
  printUnsettledCommits(theStatus);
  const bool aTrace = isParameterSet(parameters::trace());
  if (!anAdvanced && !theStatus.getConflictedFiles().empty() &&
      !isParameterSet(parameters::noTips())) {
    zqtc::cout() << "\n" << conflictTip;
    if (aTrace) traceLog() << "\n" << conflictTip;
  }
  if (!theObjects.empty()) {
    zqtc::string aText = "\nInactive Objects:\n";
    for (const objects::ObjectId& anObject : theObjects)
      aText += inactiveObjectLine(anObject, anAdvanced);
    zqtc::cout() << aText;
    zqtc::cout().flush();
    if (aTrace) {
      traceLog() << aText;
      traceLog().flush();
    }
  }
  zqtc::cout().flush();
}

void statusTrackedPackages() {
  const PerfTrace::Scope aTraceScope("statusTrackedPackages()");
  statusWorkSpace();
  const RCP<RepositoryAccess::WorkSpaceConfigFile> aConfig = configFile();
  if (!requireConfigFile(aConfig)) return;
  const zqtc::set<zqtc::string>& aTracked = aConfig->getTrackedPackages();
  Status aStatus;
  InactiveObjects anObjects;
  statusPackages(zqtc::vector<zqtc::string>(aTracked.begin(), aTracked.end()), recursiveSelection(),
                 aStatus, anObjects);
  statusShared(aStatus, anObjects);
}

}  // namespace

void RepositoryAccess::actionStatus::execute() {
  const PerfTrace::Scope aTraceScope("actionStatus::execute()");
  WorkSpace::openWorkSpace(false);
  const SharedString aWhat = requiredWhat();
  if (whatIs(aWhat, whats::workSpace)) {
    statusWorkSpace();
    return;
  }
  if (whatIs(aWhat, whats::trackedPackages)) {
    statusTrackedPackages();
    return;
  }
  Status aStatus;
  InactiveObjects anObjects;
  if (whatIs(aWhat, whats::inactiveObjects)) {
    Connection::connect();
    statusInactiveObjects(aStatus, anObjects);
  } else if (whatIs(aWhat, whats::object)) {
    zqtc::vector<zqtc::string> aFiles;
    getParameterValues(parameters::object(), aFiles);
    statusObjects(aFiles, aStatus, anObjects);
  } else if (whatIs(aWhat, whats::package) || whatIs(aWhat, whats::packages)) {
    statusPackages(packageArguments(), recursiveSelection(), aStatus, anObjects);
  } else if (whatIs(aWhat, whats::objects)) {
    zqtc::vector<zqtc::string> aFiles;
    zqtc::vector<zqtc::string> aPackages;
    objectArguments(aFiles, aPackages);
    Status aPackageStatus;
    InactiveObjects aPackageObjects;
    if (!aPackages.empty())
      statusPackages(aPackages, recursiveSelection(), aPackageStatus, aPackageObjects);
    if (!aFiles.empty()) statusObjects(aFiles, aStatus, anObjects);
    aStatus.merge(aPackageStatus);
    anObjects.insert(anObjects.end(), aPackageObjects.begin(), aPackageObjects.end());
  }
  statusShared(aStatus, anObjects);
}
