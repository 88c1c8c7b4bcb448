// The resolve command: settles the conflicts that checkout marked, keeping
// the local file, the base copy or the remote copy as the new local file,
// or what the outside merge tool saved into it. The remote and base copies
// and the conflict mark go, and the file's base version becomes the remote
// version, so that the next commit is accepted. Works offline (but for
// inactiveObjects). Resolutions are saved when the workspace closes, also
// after a later file failed; the status journal covers each one from its
// first step, so that a run killed in the middle leaves it whole or undone.
#include "kelp/base/names.h"
#include "kelp/base/neighbour_services.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/run_logs.h"
#include "kelp/base/sys.h"
#include "kelp/base/utils.h"
#include "kelp/command_line/statistics.h"
#include "kelp/commands/command.h"
#include "kelp/commands/merge_tool.h"
#include "kelp/commands/object_selection.h"
#include "kelp/commands/workspace_command_support.h"
#include "kelp/hash/content_hash.h"
#include "kelp/status/object_conversions.h"
#include "kelp/workspace/workspace.h"
#include "zqt/base/iostream.h"

using namespace workspace_commands;

using RepositoryAccess::WorkSpace;

namespace {

// A version file that does not exist, or whose first 11 bytes are
// "__deleted__", stands for a deleted object.
bool carriesDeletionMarker(const zqtc::string& theFile) {
  static const zqtc::string aMarker("__deleted__");
  if (!sys::fileExists(theFile)) return true;
  if (sys::getFileSize(theFile) < aMarker.size()) return false;
  return *sys::readFile(theFile, static_cast<std::uint32_t>(aMarker.size())) == aMarker;
}

// The mode: the value of with, else the flag that is set; fails unless
// exactly one is given.
zqtc::string resolutionMode() {
  const zqtc::string& aWith = getParameterValue(parameters::with());
  struct Flag {
    NameConstant itsName;
    const char* itsMode;
  };
  static const Flag aFlags[] = {{&parameters::local, "local"},
                                {&parameters::base, "base"},
                                {&parameters::remote, "remote"},
                                {&parameters::mergeTool, "mergetool"}};
  int aCount = aWith.empty() ? 0 : 1;
  zqtc::string aMode = aWith;
  for (const Flag& aFlag : aFlags) {
    if (!isParameterSet(aFlag.itsName())) continue;
    ++aCount;
    if (aWith.empty()) aMode = aFlag.itsMode;
  }
  if (aCount != 1)
    KELP_FAIL("aModeCount == 1",
              "Specify exactly one conflict resolution mode (specified: " << aCount << ")");
  return aMode;
}

bool isMode(const zqtc::string& theMode, const char* theName) {
  return utils::equalsIgnoreCase(theMode, zqtc::string(theName));
}

// The journal entry that makes the steps of a resolution one: once the
// local file holds the result (or, for a deletion, is gone), the conflict
// counts as resolved and the file as based on the remote version, whatever
// of the copies is left. Without it, a run killed after the copies went
// left the conflict, and a later resolution took the missing copy for a
// deletion of the file.
RepositoryAccess::JournalEntry resolutionEntry(const zqtc::string& theFile,
                                               const zqtc::string* theResult, bool theDeletes,
                                               std::int32_t theBaseVersion) {
  RepositoryAccess::JournalEntry anEntry;
  RepositoryAccess::JournalCheck aCheck;
  aCheck.itsPath = theFile;
  if (!theDeletes) aCheck.itsSha1Value = hash::calc(*sys::readWholeFile(*theResult));
  anEntry.itsChecks.push_back(aCheck);
  RepositoryAccess::JournalChange aResolved;
  aResolved.itsKind = RepositoryAccess::JournalChange::removeConflict;
  aResolved.itsFile = theFile;
  anEntry.itsChanges.push_back(aResolved);
  RepositoryAccess::JournalChange aBase;
  aBase.itsKind = RepositoryAccess::JournalChange::setBaseVersion;
  aBase.itsFile = theFile;
  aBase.itsBaseVersion = theBaseVersion;
  anEntry.itsChanges.push_back(aBase);
  return anEntry;
}

void resolveFile(const zqtc::string& theFile, const zqtc::string& theMode,
                 zqtc::vector<RepositoryAccess::JournalEntry>& theJournal) {
  const RCP<WorkSpace>& aWorkSpace = WorkSpace::getWorkSpace();
  const zqtc::string aName = relativeName(theFile);
  zqtc::string aRemote;
  sys::concatPath(aWorkSpace->getDiffDirName(), aName, aRemote);
  zqtc::string aBase;
  sys::concatPath(aWorkSpace->getBaseDirName(), aName, aBase);

  const bool aMergeTool = isMode(theMode, "mergeTool");
  if (aMergeTool && !runMergeTool(theFile, aRemote, aBase)) return;
  const zqtc::string* aResult = nullptr;
  if (aMergeTool || isMode(theMode, "local")) {
    aResult = &theFile;
  } else if (isMode(theMode, "remote")) {
    aResult = &aRemote;
  } else if (isMode(theMode, "base")) {
    aResult = &aBase;
  } else {
    zqtc::cerr() << "The parameter \"--with\" must have one of the following values: mergeTool, "
                    "local, base or remote."
                 << "\n";
    zqtc::cerr().flush();
    exitCode = 1;
    return;
  }
  const RCP<RepositoryAccess::WorkSpaceStatusFile> aStatusFile = requiredStatusFile();
  // The metadata file holds what checkout wrote of the remote version.
  const objects::ObjectId anObject = objects::object_name_to_object_id(theFile);
  const std::int32_t aBaseVersion = anObject.getMetaData().itsVersionId;
  const bool aDeletes = carriesDeletionMarker(*aResult);
  theJournal.push_back(resolutionEntry(theFile, aResult, aDeletes, aBaseVersion));
  aWorkSpace->beginStatusJournal(theJournal);
  if (aDeletes) {
    sys::deleteFile(theFile);
  } else if (aResult != &theFile) {
    sys::moveFile(*aResult, theFile);
  }
  sys::deleteFile(aRemote);
  sys::deleteFile(aBase);
  aStatusFile->removeConflict(theFile);
  aStatusFile->setBaseVersion(theFile, aBaseVersion);
  statistics::incResolvedFiles();
  // Traced only when also shown.
  if (!isParameterSet(parameters::verbose())) return;
  const zqtc::string aLine = "Conflict for file \"" + aName + "\" resolved.";
  writeReport(aLine);
}

void resolveConflicts(const NameSet& theConflicts) {
  if (theConflicts.empty()) {
    writeUnconditional("Nothing to resolve.");
    return;
  }
  const zqtc::string aMode = resolutionMode();
  zqtc::vector<RepositoryAccess::JournalEntry> aJournal;
  for (const zqtc::string& aFile : theConflicts) resolveFile(aFile, aMode, aJournal);
  if (statistics::resolvedFiles == 0 || isParameterSet(parameters::noTips())) return;
  const char aTip[] =
      "\nCall:\n\t* \"kelp commit\" and then \"kelp activate\" to push the resolved files to the "
      "Repository, or\n\t* \"kelp push\".\n\n";
  zqtc::cout() << aTip;
  zqtc::cout().flush();
  if (isParameterSet(parameters::trace())) traceLog() << aTip;
}

}  // namespace

void RepositoryAccess::actionResolve::execute() {
  workSpace().openWorkSpace(true);
  requiredWhat();
  resolveConflicts(selectLocalStatus(true).getConflictedFiles());
}
