// The activate command: the inactive versions of a selection activated in
// one request, the repository's check results and activation conflicts
// printed, and, after a successful activation, the metadata files and base
// versions of the workspace refreshed from the new active versions.
//
// The console text is collected and written at the end; the failure line
// of a refused activation goes to standard error at once (so it stands
// before the check results) and sets the exit code to 1 without raising.
// With log, everything is also collected for the activation log file. An
// error raised after the activation request ends the command before the
// console text is written; the activation itself stands.
#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/run_logs.h"
#include "kelp/base/sys.h"
#include "kelp/base/utils.h"
#include "kelp/command_line/statistics.h"
#include "kelp/commands/command.h"
#include "kelp/commands/object_selection.h"
#include "kelp/commands/workspace_command_support.h"
#include "kelp/connection/connection.h"
#include "kelp/objects/object_id.h"
#include "kelp/operations/activated_metadata.h"
#include "kelp/operations/change_tracking_operations.h"
#include "kelp/operations/object_changes.h"
#include "kelp/operations/object_search.h"
#include "kelp/operations/operation_support.h"
#include "kelp/repository/change_records.h"
#include "kelp/status/object_conversions.h"
#include "kelp/status/status.h"
#include "kelp/workspace/relative_file_names.h"
#include "kelp/workspace/workspace.h"
#include "zqt/base/iostream.h"
#include "zqt/base/line_writers.h"
#include "zqt/base/map.h"
#include "zqt/base/sstream.h"

using namespace workspace_commands;
using RepositoryAccess::CheckResult;
using RepositoryAccess::Connection;
using RepositoryAccess::WorkSpace;

namespace {

using ObjectList = zqtc::vector<objects::ObjectId>;

using Selection = ObjectSelection;

// Writes theLines to standard output and, with trace, into traceLog.
void writeLinesTraced(const zqtc::vector<zqtc::string>& theLines) {
  zqtc::write_lines(theLines.data(), theLines.data() + theLines.size(), zqtc::cout());
  zqtc::cout().flush();
  if (isParameterSet(parameters::trace())) {
    zqtc::write_lines(theLines.data(), theLines.data() + theLines.size(), traceLog());
    traceLog().flush();
  }
}

// The one change the objects belong to, or empty; false when the command
// ends here (the changes were only to be shown).
bool determineChange(const Selection& theSelection, zqtc::string& theChangeId) {
  NameSet aFiles = theSelection.itsStatus.getWsFilesNotIgnored();
  for (const objects::ObjectId& anObject : theSelection.itsObjects)
    aFiles.insert(anObject.getWorkSpaceFileName());
  ObjectList anAffected;
  objects::file_name_set_to_object_ids(aFiles, anAffected);
  zqtc::vector<RepositoryAccess::Change> aChanges;
  repofun::getAffectedChanges(anAffected, aChanges);
  zqtc::vector<zqtc::string> anIds;
  collectChangeIds(aChanges, anIds);
  if (isParameterSet(parameters::getAffectedChanges())) {
    writeLinesTraced(anIds);
    return false;
  }
  if (anIds.size() > 1) {
    zqtc::string aList;
    utils::join(anIds, '\n', aList);
    KELP_FAIL("anIds.size() <= 1",
              "Activation failed: The objects are contained in more than one change:\n"
                  << aList);
  }
  if (anIds.size() == 1) {
    const zqtc::string& aUser = Connection::get().getCurrentUser();
    bool aContributor = false;
    for (const RepositoryAccess::Contributor& aPerson : aChanges.front().itsContributors)
      aContributor = aContributor || aPerson.itsUser == aUser;
    if (!aContributor)
      KELP_FAIL("aContributor",
                "Activation failed: The objects are contained in precisely one "
                "change (\""
                    << anIds.front() << "\"), but you are not one of the contributors.");
    theChangeId = anIds.front();
  }
  return true;
}

// Repositories before API version 8 know no change tracking.
bool changeTrackingOn() {
  if (Connection::get().getRepositoryAPIVersion() <= 7) return false;
  zqtc::string aStatus;
  repofun::getChangeTrackingStatus(aStatus);
  return aStatus == "enabled";
}

void writeConflictTip(const zqtc::set<zqtc::string>& theConflicts, zqtc::ostream& theText) {
  theText << "Activation conflicts:\n";
  RepositoryAccess::printRelativeFileNames(theConflicts.begin(), theConflicts.end(), theText);
  theText << "\nCall:\n\t* \"kelp checkout\".\n\n";
}

void runActivation(const Selection& theSelection) {
  if (!theSelection.itsStatus.getConflictedFiles().empty()) {
    if (pushResolvesConflicts()) return;
    KELP_FAIL("theSelection.itsStatus.getConflictedFiles().empty()",
              "Activate failed. At least one of the files to be activated is conflicted.\n\n"
                  << conflictTip);
  }
  if (theSelection.itsObjects.empty()) {
    writeUnconditional("Nothing to activate.");
    return;
  }
  zqtc::string aMode = getParameterValue(parameters::activationMode());
  if (aMode.empty()) aMode = "0";
  const bool aCheckOnly = aMode == "5";
  const bool aTracking = changeTrackingOn();
  zqtc::string aChangeId = getParameterValue(parameters::changeId());
  if (aChangeId.empty() && aTracking && !determineChange(theSelection, aChangeId)) return;

  zqtc::string aCode, aMessage, anArgument, anActivationId, aResultChangeId;
  zqtc::vector<CheckResult> aResults;
  repofun::activateObjects(theSelection.itsObjects, aMode, aChangeId, aCode, aMessage, anArgument,
                           anActivationId, aResults, aResultChangeId);

  const bool aVerbose = isParameterSet(parameters::verbose());
  const bool aLog = isParameterSet(parameters::log());
  const bool aTips = !isParameterSet(parameters::noTips());
  zqtc_adp::stringstream aConsole;
  zqtc_adp::stringstream aLogText;
  RepositoryAccess::printCheckResults(aResults, aConsole, aVerbose);
  if (aLog) RepositoryAccess::printCheckResults(aResults, aLogText, true);

  zqtc::set<zqtc::string> aConflicts;
  collectActivationConflicts(aResults, aConflicts);
  if (!aConflicts.empty()) {
    statistics::activationConflicts = aConflicts.size();
    if (aTips) {
      writeConflictTip(aConflicts, aConsole);
      if (aLog) writeConflictTip(aConflicts, aLogText);
    }
  }

  const bool aSucceeded = aCode == "0" || aCode == "40137" || aMode == "4";
  if (!aSucceeded) {
    zqtc::string aLine = zqtc::string("Failed to ") + (aCheckOnly ? "check" : "activate") +
                         " objects with activation ID " + anActivationId + ". Error " + aCode +
                         ": " + aMessage;
    if (!anArgument.empty()) aLine += ": " + anArgument;
    aLine += "\n";
    zqtc::cerr() << aLine;
    zqtc::cerr().flush();
    exitCode = 1;
    if (aLog) aLogText << aLine;
  } else {
    const zqtc::string aLine = zqtc::string("Successfully ") +
                               (aCheckOnly ? "checked" : "activated") +
                               " objects with activation ID " + anActivationId + ".\n";
    if (aVerbose) aConsole << aLine;
    if (aLog) aLogText << aLine;
    if (aTracking) {
      const zqtc::string aChangeLine = "Change: \"" + aResultChangeId + "\"\n";
      aConsole << aChangeLine;
      if (aLog) aLogText << aChangeLine;
    }
    if (!aCheckOnly) {
      const char* const aRetrieving = "Retrieving meta data of activated objects...\n";
      const char* const aRetrieved = "Successfully retrieved meta data of activated objects.\n";
      if (aVerbose) aConsole << aRetrieving;
      if (aLog) aLogText << aRetrieving;
      statistics::activatedObjects += updateMetaDataFiles(theSelection.itsObjects);
      if (aVerbose) aConsole << aRetrieved;
      if (aLog) aLogText << aRetrieved;
    }
  }
  if (aLog) {
    zqtc::string aFileName;
    WorkSpace::getWorkSpace()->getLogFileName("activation", "log", true, aFileName);
    sys::overwriteFile(aFileName, aLogText.str());
    aConsole << "Activation log file: \"" << aFileName << "\"\n";
  }
  const zqtc::string aText = aConsole.str();
  zqtc::cout() << aText;
  zqtc::cout().flush();
  if (isParameterSet(parameters::trace())) traceLog() << aText;
}

}  // namespace

void RepositoryAccess::actionActivate::execute() {
  WorkSpace::openAndLockWorkSpace();
  Connection::connect();
  requiredWhat();
  runActivation(selectInactiveObjects(repofun::inactiveSession(), true));
}
