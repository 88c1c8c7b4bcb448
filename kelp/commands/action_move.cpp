// The move command: objects go from the source change to the target
// change in one repository call. Only entries of the source change ever
// move: WHAT and the arguments select among them (the inactive objects of
// the user's repository workspace, named files, packages with or without
// their sub packages, the tracked packages, or files and directories),
// each object once, sent in object-key order. Nothing selected prints
// "Nothing to move." whatever verbose says, and nothing is sent.
#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/path_debugging.h"
#include "kelp/command_line/statistics.h"
#include "kelp/commands/command.h"
#include "kelp/commands/command_values.h"
#include "kelp/commands/workspace_command_support.h"
#include "kelp/connection/connection.h"
#include "kelp/objects/object_id.h"
#include "kelp/operations/change_tracking_operations.h"
#include "kelp/operations/object_search.h"
#include "kelp/repository/change_records.h"
#include "kelp/status/object_conversions.h"
#include "kelp/workspace/workspace.h"
#include "zqt/base/set.h"

using namespace RepositoryAccess;
using namespace workspace_commands;

namespace {

// Ordered by object key, each key once.
using ObjectSet = zqtc::set<objects::ObjectId>;

// The objects of theChange that lie in one of thePackages: in it exactly,
// or below it when theRecursive.
void collectObjectsToMove(const ObjectSet& theChange, const zqtc::vector<zqtc::string>& thePackages,
                          bool theRecursive, ObjectSet& theResult) {
  for (const zqtc::string& aPackage : thePackages) {
    sys::debugPathLine("collectObjectsToMove() 1 (aSpecifiedPackageName): ", aPackage);
    for (const objects::ObjectId& anObject : theChange) {
      sys::debugPathLine("collectObjectsToMove() 2 (aObjectPackageName): ", anObject.getPackage());
      if ((theRecursive && objects::isSubPackage(anObject.getPackage(), aPackage)) ||
          anObject.getPackage() == aPackage)
        theResult.insert(anObject);
    }
  }
}

// The entries of theChange whose key theOthers holds.
void intersect(const ObjectSet& theChange, const ObjectSet& theOthers, ObjectSet& theResult) {
  auto aChange = theChange.begin();
  auto anOther = theOthers.begin();
  while (aChange != theChange.end() && anOther != theOthers.end()) {
    if (*aChange < *anOther) {
      ++aChange;
    } else if (*anOther < *aChange) {
      ++anOther;
    } else {
      theResult.insert(*aChange);
      ++aChange;
      ++anOther;
    }
  }
}

void collectInactiveObjectsToMove(const ObjectSet& theChange, ObjectSet& theResult) {
  const Session aSession(Connection::get().getCurrentUser(),
                         WorkSpace::getWorkSpace()->getWorkSpaceName());
  zqtc::vector<objects::ObjectId> anInactive;
  repofun::listAllInactiveObjects(aSession, anInactive);
  intersect(theChange, ObjectSet(anInactive.begin(), anInactive.end()), theResult);
}

void collectFileObjectsToMove(const ObjectSet& theChange,
                              const zqtc::vector<zqtc::string>& theFiles, ObjectSet& theResult) {
  zqtc::vector<objects::ObjectId> anObjects;
  objects::object_names_to_object_ids(theFiles, anObjects);
  intersect(theChange, ObjectSet(anObjects.begin(), anObjects.end()), theResult);
}

void moveObjects(const zqtc::vector<objects::ObjectId>& theObjects) {
  if (theObjects.empty()) {
    writeUnconditional(zqtc::string("Nothing to move."));
    return;
  }
  zqtc::string aSource;
  zqtc::string aTarget;
  repofun::moveChangeEntries(getParameterValue(parameters::sourceChangeId()),
                             getParameterValue(parameters::targetChangeId()), theObjects, aSource,
                             aTarget);
  statistics::movedObjects = theObjects.size();
  for (const objects::ObjectId& anObject : theObjects)
    writeReport("Moved object: \"" + relativeName(anObject.getWorkSpaceFileName()) +
                "\" from change \"" + aSource + "\" to change \"" + aTarget + "\"");
}

}  // namespace

void RepositoryAccess::actionMove::execute() {
  WorkSpace::openWorkSpace(false);
  Connection::connect();
  const SharedString aWhat = requiredWhat();
  Change aSourceChange;
  repofun::readChange(getParameterValue(parameters::sourceChangeId()), aSourceChange);
  const ObjectSet aChange(aSourceChange.itsEntries.begin(), aSourceChange.itsEntries.end());
  const bool aRecursive = recursiveSelection();
  ObjectSet aResult;
  if (whatIs(aWhat, whats::inactiveObjects)) {
    collectInactiveObjectsToMove(aChange, aResult);
  } else if (whatIs(aWhat, whats::object)) {
    collectFileObjectsToMove(aChange, parameterValues(parameters::object()), aResult);
  } else if (whatIs(aWhat, whats::package) || whatIs(aWhat, whats::packages)) {
    collectObjectsToMove(aChange, packageArguments(), aRecursive, aResult);
  } else if (whatIs(aWhat, whats::trackedPackages)) {
    collectObjectsToMove(aChange, trackedPackages(), aRecursive, aResult);
  } else if (whatIs(aWhat, whats::objects)) {
    zqtc::vector<zqtc::string> aFiles;
    zqtc::vector<zqtc::string> aPackages;
    objectArguments(aFiles, aPackages);
    ObjectSet aFromDirectories;
    if (!aPackages.empty()) collectObjectsToMove(aChange, aPackages, aRecursive, aFromDirectories);
    if (!aFiles.empty()) collectFileObjectsToMove(aChange, aFiles, aResult);
    aResult.insert(aFromDirectories.begin(), aFromDirectories.end());
  }
  moveObjects(zqtc::vector<objects::ObjectId>(aResult.begin(), aResult.end()));
}
