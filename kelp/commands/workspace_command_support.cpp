// What the workspace commands share.
#include "kelp/commands/workspace_command_support.h"

#include "kelp/base/run_logs.h"
#include "kelp/base/sys.h"
#include "kelp/base/utils.h"
#include "kelp/status/object_conversions.h"
#include "kelp/workspace/package_names.h"
#include "kelp/workspace/workspace.h"
#include "zqt/base/iostream.h"

namespace workspace_commands {

SharedString requiredWhat() {
  SharedString aWhat = getParameter(parameters::what());
  if (aWhat->empty())
    KELP_FAIL("!aWhat->empty()", "kelp: Insufficient commandline arguments. See \"kelp help\".");
  return aWhat;
}

bool whatIs(const SharedString& theWhat, NameConstant theKeyword) {
  return matchesKeyword(theWhat, theKeyword());
}

bool recursiveSelection() { return !isParameterSet(parameters::noRecursive()); }

zqtc::vector<zqtc::string> packageArguments() {
  zqtc::vector<zqtc::string> anArguments;
  getParameterValues(parameters::package(), anArguments);
  zqtc::vector<zqtc::string> aPackages;
  normalizePackages(anArguments, aPackages);
  return aPackages;
}

zqtc::vector<zqtc::string> trackedPackages() {
  const zqtc::set<zqtc::string>& aTracked =
      RepositoryAccess::WorkSpace::getWorkSpace()->getTrackedPackages();
  return zqtc::vector<zqtc::string>(aTracked.begin(), aTracked.end());
}

void objectArguments(zqtc::vector<zqtc::string>& theFiles,
                     zqtc::vector<zqtc::string>& thePackages) {
  zqtc::vector<zqtc::string> anArguments;
  getParameterValues(parameters::object(), anArguments);
  zqtc::vector<zqtc::string> aDirectories;
  splitFilesAndDirectories(anArguments, theFiles, aDirectories);
  normalizePackages(aDirectories, thePackages);
}

void requireNamedFiles(const zqtc::vector<zqtc::string>& theArguments, const Status& theStatus,
                       const NameSet& theKnownElsewhere, const char* theElsewhere,
                       NameConstant theCommand) {
  // A step of a sequence (activate, push, revert, delete) may name what an
  // earlier step has just removed.
  if (!matchesIgnoreCase(theCommand(), getParameterValue(parameters::action()))) return;
  for (const zqtc::string& anArgument : theArguments) {
    if (isDirectoryArgument(anArgument)) continue;
    const zqtc::string aName = objects::object_name_to_object_id(anArgument).getWorkSpaceFileName();
    if (theStatus.getFsFiles().count(aName) != 0 || theStatus.getWsFiles().count(aName) != 0 ||
        theKnownElsewhere.count(aName) != 0)
      continue;
    // A directory named without its final '/' is taken for a file.
    const char* const aDirectoryHint =
        sys::dirExists(aName) ? "\nA package is named by its directory with a final \"/\"." : "";
    KELP_FAIL("aNamed", "kelp: \"" << anArgument << "\" names no file of the workspace"
                                   << theElsewhere << "." << aDirectoryHint);
  }
}

bool pushResolvesConflicts() {
  if (!matchesIgnoreCase(actions::push(), getParameterValue(parameters::action()))) return false;
  return !getParameterValue(parameters::with()).empty() || isParameterSet(parameters::local()) ||
         isParameterSet(parameters::base()) || isParameterSet(parameters::remote()) ||
         isParameterSet(parameters::mergeTool());
}

namespace {

void writeLine(const zqtc::string& theLine, bool theToStandardOutput) {
  if (theToStandardOutput) {
    zqtc::cout() << theLine << "\n";
    zqtc::cout().flush();
  }
  if (isParameterSet(parameters::trace())) {
    traceLog() << theLine << "\n";
    traceLog().flush();
  }
}

}  // namespace

void writeReport(const zqtc::string& theLine) {
  writeLine(theLine, isParameterSet(parameters::verbose()));
}

void writeUnconditional(const zqtc::string& theLine) { writeLine(theLine, true); }

zqtc::string relativeName(const zqtc::string& theAbsolute) {
  zqtc::string aRelative;
  RepositoryAccess::WorkSpace::getWorkSpace()->toRelativeFileName(theAbsolute, aRelative);
  return aRelative;
}

RCP<RepositoryAccess::WorkSpaceStatusFile> requiredStatusFile() {
  RCP<RepositoryAccess::WorkSpaceStatusFile> aStatusFile =
      RepositoryAccess::WorkSpace::getWorkSpace()->getStatusFile();
  if (aStatusFile.isNull()) RepositoryAccess::failWithoutStatusFile();
  return aStatusFile;
}

RCP<RepositoryAccess::WorkSpaceConfigFile> requiredConfigFile() {
  RCP<RepositoryAccess::WorkSpaceConfigFile> aConfigFile =
      RepositoryAccess::WorkSpace::getWorkSpace()->getConfigFile();
  if (aConfigFile.isNull()) RepositoryAccess::failWithoutConfigFile();
  return aConfigFile;
}

}  // namespace workspace_commands
