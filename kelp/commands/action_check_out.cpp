// The checkOut command: the scope from the options, the repository objects
// of the scope collected into four maps (active, inactive, base,
// historical), then the checkout of kelp/checkout/.
#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/run_logs.h"
#include "kelp/base/sys.h"
#include "kelp/base/utils.h"
#include "kelp/checkout/object_records.h"
#include "kelp/checkout/reconciliation.h"
#include "kelp/command_line/statistics.h"
#include "kelp/commands/command.h"
#include "kelp/commands/commit_recovery.h"
#include "kelp/commands/package_directories.h"
#include "kelp/commands/workspace_command_support.h"
#include "kelp/connection/connection.h"
#include "kelp/operations/object_reading.h"
#include "kelp/operations/object_search.h"
#include "kelp/operations/operation_support.h"
#include "kelp/operations/package_operations.h"
#include "kelp/status/object_conversions.h"
#include "kelp/workspace/package_names.h"
#include "kelp/workspace/workspace.h"
#include "zqt/base/iostream.h"

using checkout::ObjectMap;
using checkout::ObjectMaps;
using checkout::withMetaData;
using objects::ObjectId;
using RepositoryAccess::Session;
using RepositoryAccess::WorkSpace;

namespace {

using Objects = zqtc::vector<ObjectId>;

void insertAll(const Objects& theObjects, ObjectMap& theMap) {
  for (const ObjectId& anObject : theObjects)
    theMap.insert(objects::object_id_to_map_entry(anObject));
}

bool isSet(NameConstant theName) { return isParameterSet(theName()); }

// Each object of theObjects at the version its metadata file names.
void readBaseObjects(const Objects& theObjects, ObjectMap& theTarget) {
  for (const ObjectId& anObject : theObjects) {
    objects::ObjectMetaData aMetaData;
    objects::ObjectVersion aVersion;
    objects::readMetadata(anObject, aMetaData, aVersion);
    theTarget.insert(objects::object_id_to_map_entry(withMetaData(anObject, aMetaData, aVersion)));
  }
}

void readObjectsAt(const Objects& theObjects, const zqtc::string& theTimestamp,
                   ObjectMap& theTarget) {
  for (const ObjectId& anObject : theObjects) {
    objects::ObjectMetaData aMetaData;
    objects::ObjectVersion aVersion;
    repofun::readHistoricalObjectMetadataAt(anObject, theTimestamp, aMetaData, aVersion);
    theTarget.insert(objects::object_id_to_map_entry(withMetaData(anObject, aMetaData, aVersion)));
  }
}

// Every object of theObjects as of the time version N of a reference
// object was activated.
void readHistoricalVersionObjects(const Objects& theObjects, ObjectMap& theTarget) {
  const zqtc::string& aVersionText = getParameterValue(parameters::historicalVersion());
  if (!utils::isPositiveInteger(aVersionText)) {
    KELP_FAIL("utils::isPositiveInteger(aVersion)",
              "Historical version must be a positive integer");
  }
  const std::int32_t aVersionNr = static_cast<std::int32_t>(std::atoi(aVersionText.c_str()));
  ObjectId aReference;
  if (theObjects.size() == 1) {
    aReference = theObjects.front();
  } else {
    const zqtc::string& aName = getParameterValue(parameters::historicalObject());
    if (aName.empty()) {
      KELP_FAIL("!aHistoricalObject.empty()",
                "Supply a historical object (--historicalObject|--histObj|--hO=).");
    }
    aReference = ObjectId(aName);
  }
  Objects aScope = theObjects;
  if (aScope.empty()) aScope.push_back(aReference);
  RepositoryAccess::HistoryEntry anEntry;
  repofun::findHistoryEntry(aReference, aVersionNr, anEntry);
  const zqtc::string& aTimestamp = anEntry.itsActivatedAt;
  zqtc::string aRelative;
  WorkSpace::getWorkSpace()->toRelativeFileName(aReference.getWorkSpaceFileName(), aRelative);
  if (aTimestamp.empty()) {
    KELP_FAIL("!aTimestamp.empty()", "Could not find historical timestamp for version #"
                                         << aVersionNr << " of object \"" << aRelative << "\"");
  }
  if (isSet(&parameters::verbose)) {
    zqtc::cout() << "Historical timestamp for version #" << aVersionText << " of object \""
                 << aRelative << "\": " << aTimestamp << zqtc::endl;
  }
  if (isSet(&parameters::trace)) {
    traceLog() << "Historical timestamp for version #" << aVersionText << " of object \""
               << aRelative << "\": " << aTimestamp << "\n";
  }
  readObjectsAt(aScope, aTimestamp, theTarget);
}

void collectObjectsOfFiles(const zqtc::vector<zqtc::string>& theFiles, Status& theStatus,
                           ObjectMaps& theMaps) {
  theStatus = Status(theFiles, false, true);
  const Objects& aScope = theStatus.getObjects();
  const zqtc::string& aTimestamp = getParameterValue(parameters::historical());
  const bool aViewOfItsOwn = isSet(&parameters::active) || isSet(&parameters::inactive);
  if (!aViewOfItsOwn && isSet(&parameters::base)) {
    readBaseObjects(aScope, theMaps.itsBase);
  } else if (!aViewOfItsOwn && !aTimestamp.empty()) {
    readObjectsAt(aScope, aTimestamp, theMaps.itsHistorical);
  } else if (!aViewOfItsOwn && !getParameterValue(parameters::historicalVersion()).empty()) {
    readHistoricalVersionObjects(aScope, theMaps.itsHistorical);
  } else {
    for (const ObjectId& anObject : aScope) {
      Objects aFound;
      repofun::findObjects(repofun::activeSession(), anObject.getPackage(), anObject.getName(),
                           anObject.getSuffix(), aFound);
      insertAll(aFound, theMaps.itsActive);
    }
  }
  for (const ObjectId& anObject : aScope) {
    Objects aFound;
    repofun::listInactiveObjects(repofun::inactiveSession(), anObject.getPackage(),
                                 anObject.getName(), anObject.getSuffix(), aFound);
    insertAll(aFound, theMaps.itsInactive);
  }
}

// Each file argument names a file of the workspace or an object that the
// repository has in one of the views collected.
void requireObjectsOfFiles(const zqtc::vector<zqtc::string>& theFiles, const Status& theStatus,
                           const ObjectMaps& theMaps) {
  NameSet aKnown;
  for (const ObjectMap* aMap :
       {&theMaps.itsActive, &theMaps.itsInactive, &theMaps.itsBase, &theMaps.itsHistorical}) {
    for (const auto& anEntry : *aMap) aKnown.insert(anEntry.first);
  }
  workspace_commands::requireNamedFiles(theFiles, theStatus, aKnown,
                                        " and no object of the repository", &actions::checkOut);
}

void collectInactiveObjectsOfWorkSpace(Status& theStatus, ObjectMaps& theMaps) {
  Objects anInactive;
  repofun::listAllInactiveObjects(repofun::inactiveSession(), anInactive);
  zqtc::vector<zqtc::string> aFiles;
  objects::object_ids_to_file_names(anInactive, aFiles);
  collectObjectsOfFiles(aFiles, theStatus, theMaps);
}

void createPackageDirectories(const zqtc::set<zqtc::string>& thePackages) {
  for (const zqtc::string& aPackage : thePackages) {
    statistics::createdDirectories +=
        sys::createDirRecursive(packageDirectoryInWorkSpace(aPackage));
  }
}

// theSearch of each package, and of its sub packages with theRecursive.
template <typename Search>
void searchPackages(const zqtc::vector<zqtc::string>& thePackages, bool theRecursive,
                    Search theSearch, ObjectMap& theTarget) {
  for (const zqtc::string& aPackage : thePackages) {
    Objects aFound;
    theSearch(aPackage, aFound);
    insertAll(aFound, theTarget);
    if (!theRecursive) continue;
    Objects aBelow;
    theSearch(aPackage + ".*", aBelow);
    insertAll(aBelow, theTarget);
  }
}

void collectObjectsOfPackages(const zqtc::vector<zqtc::string>& thePackages, bool theRecursive,
                              Status& theStatus, ObjectMaps& theMaps) {
  const zqtc::string& aTimestamp = getParameterValue(parameters::historical());
  const bool aHistoricalVersion = !getParameterValue(parameters::historicalVersion()).empty();
  theStatus =
      Status(thePackages, theRecursive, false, isSet(&parameters::base) || aHistoricalVersion);
  zqtc::set<zqtc::string> aPackages;
  repofun::collectPackages(thePackages, theRecursive, aPackages);
  createPackageDirectories(aPackages);
  const bool aViewOfItsOwn = isSet(&parameters::active) || isSet(&parameters::inactive);
  if (!aViewOfItsOwn && isSet(&parameters::base)) {
    readBaseObjects(theStatus.getObjects(), theMaps.itsBase);
  } else if (!aViewOfItsOwn && !aTimestamp.empty()) {
    const Session aSession(aTimestamp);
    searchPackages(
        thePackages, theRecursive,
        [&](const zqtc::string& aPackage, Objects& aFound) {
          repofun::findObjectsInPackage(aSession, aPackage, aFound);
        },
        theMaps.itsHistorical);
  } else if (!aViewOfItsOwn && aHistoricalVersion) {
    readHistoricalVersionObjects(theStatus.getObjects(), theMaps.itsHistorical);
  } else {
    const Session aSession = repofun::activeSession();
    searchPackages(
        thePackages, theRecursive,
        [&](const zqtc::string& aPackage, Objects& aFound) {
          repofun::findObjectsInPackage(aSession, aPackage, aFound);
        },
        theMaps.itsActive);
  }
  const Session anInactive = repofun::inactiveSession();
  searchPackages(
      thePackages, theRecursive,
      [&](const zqtc::string& aPackage, Objects& aFound) {
        repofun::listInactiveObjectsInPackage(anInactive, aPackage, aFound);
      },
      theMaps.itsInactive);
}

}  // namespace

void RepositoryAccess::actionCheckOut::execute() {
  WorkSpace::openAndLockWorkSpace();
  Connection::connect();
  // A commit that lost its bookkeeping counts as committed, not as a
  // conflict with the user's own version.
  workspace_commands::settleInterruptedCommits();
  Status aStatus;
  ObjectMaps aMaps;
  const SharedString aWhat = getParameter(parameters::what());
  const bool aRecursive = !isSet(&parameters::noRecursive);
  if (matchesKeyword(aWhat, whats::inactiveObjects())) {
    collectInactiveObjectsOfWorkSpace(aStatus, aMaps);
  } else if (matchesKeyword(aWhat, whats::object())) {
    zqtc::vector<zqtc::string> aFiles;
    getParameterValues(parameters::object(), aFiles);
    collectObjectsOfFiles(aFiles, aStatus, aMaps);
    requireObjectsOfFiles(aFiles, aStatus, aMaps);
  } else if (matchesKeyword(aWhat, whats::package()) || matchesKeyword(aWhat, whats::packages())) {
    zqtc::vector<zqtc::string> anArguments;
    getParameterValues(parameters::package(), anArguments);
    zqtc::vector<zqtc::string> aPackages;
    normalizePackages(anArguments, aPackages);
    collectObjectsOfPackages(aPackages, aRecursive, aStatus, aMaps);
  } else if (matchesKeyword(aWhat, whats::trackedPackages())) {
    const zqtc::set<zqtc::string>& aTracked = WorkSpace::getWorkSpace()->getTrackedPackages();
    collectObjectsOfPackages(zqtc::vector<zqtc::string>(aTracked.begin(), aTracked.end()),
                             aRecursive, aStatus, aMaps);
  } else if (matchesKeyword(aWhat, whats::objects())) {
    zqtc::vector<zqtc::string> anArguments;
    getParameterValues(parameters::object(), anArguments);
    zqtc::vector<zqtc::string> aFiles;
    zqtc::vector<zqtc::string> aDirectories;
    splitFilesAndDirectories(anArguments, aFiles, aDirectories);
    Status aDirectoryStatus;
    if (!aDirectories.empty()) {
      zqtc::vector<zqtc::string> aPackages;
      normalizePackages(aDirectories, aPackages);
      collectObjectsOfPackages(aPackages, aRecursive, aDirectoryStatus, aMaps);
    }
    if (!aFiles.empty()) {
      collectObjectsOfFiles(aFiles, aStatus, aMaps);
      requireObjectsOfFiles(anArguments, aStatus, aMaps);
    }
    aStatus.merge(aDirectoryStatus);
  }
  // The package directories made above count as checked out.
  const checkout::CheckOutCounts aCounts = checkout::checkOutObjects(
      aStatus, aMaps, checkout::repositoryOfConnection(), statistics::createdDirectories);
  statistics::createdFiles += aCounts.itsCreatedFiles;
  statistics::updatedFiles += aCounts.itsUpdatedFiles;
  statistics::deletedFiles += aCounts.itsDeletedFiles;
  statistics::conflictedFiles += aCounts.itsConflictedFiles;
  statistics::resolvedFiles += aCounts.itsResolvedFiles;
}
