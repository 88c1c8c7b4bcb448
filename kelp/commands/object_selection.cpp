#include "kelp/commands/object_selection.h"

#include "kelp/base/names.h"
#include "kelp/base/neighbour_services.h"
#include "kelp/base/parameter_store.h"
#include "kelp/operations/object_search.h"
#include "kelp/operations/operation_support.h"
#include "kelp/status/object_conversions.h"
#include "kelp/workspace/package_names.h"
#include "kelp/workspace/workspace.h"
#include "zqt/base/map.h"

using RepositoryAccess::Session;
using RepositoryAccess::WorkSpace;

namespace {

// The keywords of the selection, in the order they are compared.
enum class Keyword { none, inactiveObjects, object, packages, trackedPackages, objects };

Keyword selectedKeyword() {
  const SharedString aWhat = getParameter(parameters::what());
  if (matchesKeyword(aWhat, whats::inactiveObjects())) return Keyword::inactiveObjects;
  if (matchesKeyword(aWhat, whats::object())) return Keyword::object;
  if (matchesKeyword(aWhat, whats::package()) || matchesKeyword(aWhat, whats::packages()))
    return Keyword::packages;
  if (matchesKeyword(aWhat, whats::trackedPackages())) return Keyword::trackedPackages;
  if (matchesKeyword(aWhat, whats::objects())) return Keyword::objects;
  return Keyword::none;
}

bool recursive() { return !isParameterSet(parameters::noRecursive()); }

zqtc::vector<zqtc::string> objectArguments() {
  zqtc::vector<zqtc::string> anArguments;
  getParameterValues(parameters::object(), anArguments);
  return anArguments;
}

zqtc::vector<zqtc::string> packageArguments() {
  zqtc::vector<zqtc::string> anArguments;
  getParameterValues(parameters::package(), anArguments);
  zqtc::vector<zqtc::string> aPackages;
  normalizePackages(anArguments, aPackages);
  return aPackages;
}

zqtc::vector<zqtc::string> trackedPackages() {
  const zqtc::set<zqtc::string>& aTracked = WorkSpace::getWorkSpace()->getTrackedPackages();
  return zqtc::vector<zqtc::string>(aTracked.begin(), aTracked.end());
}

// The files and the directories (as packages) of the object arguments.
void splitObjectArguments(zqtc::vector<zqtc::string>& theFiles,
                          zqtc::vector<zqtc::string>& thePackages) {
  zqtc::vector<zqtc::string> aDirectories;
  splitFilesAndDirectories(objectArguments(), theFiles, aDirectories);
  normalizePackages(aDirectories, thePackages);
}

// The status of the files merged with that of the packages.
Status filesAndPackagesStatus(const zqtc::vector<zqtc::string>& theFiles,
                              const zqtc::vector<zqtc::string>& thePackages, bool theRecordedOnly) {
  Status aStatus(theFiles, theRecordedOnly, false);
  aStatus.merge(Status(thePackages, recursive(), theRecordedOnly, false));
  return aStatus;
}

Status statusOfObjects(const zqtc::vector<objects::ObjectId>& theObjects, bool theRecordedOnly) {
  zqtc::vector<zqtc::string> aFiles;
  objects::object_ids_to_file_names(theObjects, aFiles);
  return Status(aFiles, theRecordedOnly, false);
}

}  // namespace

void selectAllInactiveObjects(const Session& theSession,
                              zqtc::vector<objects::ObjectId>& theObjects) {
  zqtc::vector<objects::ObjectId> aListed;
  repofun::listAllInactiveObjects(theSession, aListed);
  theObjects.insert(theObjects.end(), aListed.begin(), aListed.end());
}

void selectInactiveObjectsOfPackages(const Session& theSession,
                                     const zqtc::vector<zqtc::string>& thePackages,
                                     bool theRecursive,
                                     zqtc::vector<objects::ObjectId>& theObjects) {
  zqtc::map<zqtc::string, objects::ObjectId> aByFileName;
  const auto aCollect = [&](const zqtc::string& thePattern) {
    // Each listing replaces what its vector held.
    zqtc::vector<objects::ObjectId> aListed;
    repofun::listInactiveObjectsInPackage(theSession, thePattern, aListed);
    for (const objects::ObjectId& anObject : aListed)
      aByFileName.insert(objects::object_id_to_map_entry(anObject));
  };
  for (const zqtc::string& aPackage : thePackages) {
    aCollect(aPackage);
    if (theRecursive) aCollect(aPackage + ".*");
  }
  objects::object_map_to_object_ids(aByFileName, theObjects);
}

void selectInactiveObjects(const Session& theSession, zqtc::vector<objects::ObjectId>& theObjects,
                           Status* theStatus) {
  switch (selectedKeyword()) {
    case Keyword::inactiveObjects: {
      zqtc::vector<objects::ObjectId> aSelected;
      selectAllInactiveObjects(theSession, aSelected);
      if (theStatus != nullptr) *theStatus = statusOfObjects(aSelected, true);
      theObjects.insert(theObjects.end(), aSelected.begin(), aSelected.end());
      return;
    }
    case Keyword::object: {
      const zqtc::vector<zqtc::string> aFiles = objectArguments();
      objects::object_names_to_object_ids(aFiles, theObjects);
      if (theStatus != nullptr) *theStatus = Status(aFiles, true, false);
      return;
    }
    case Keyword::packages:
    case Keyword::trackedPackages: {
      const zqtc::vector<zqtc::string> aPackages =
          selectedKeyword() == Keyword::packages ? packageArguments() : trackedPackages();
      selectInactiveObjectsOfPackages(theSession, aPackages, recursive(), theObjects);
      if (theStatus != nullptr) *theStatus = Status(aPackages, recursive(), true, false);
      return;
    }
    case Keyword::objects: {
      zqtc::vector<zqtc::string> aFiles;
      zqtc::vector<zqtc::string> aPackages;
      splitObjectArguments(aFiles, aPackages);
      selectInactiveObjectsOfPackages(theSession, aPackages, recursive(), theObjects);
      objects::object_names_to_object_ids(aFiles, theObjects);
      if (theStatus != nullptr) *theStatus = filesAndPackagesStatus(aFiles, aPackages, true);
      return;
    }
    case Keyword::none:
      return;
  }
}

Status selectLocalStatus(bool theRecordedOnly) {
  switch (selectedKeyword()) {
    case Keyword::inactiveObjects: {
      RepositoryAccess::repositoryConnection().connect();
      zqtc::vector<objects::ObjectId> aSelected;
      selectAllInactiveObjects(repofun::inactiveSession(), aSelected);
      return statusOfObjects(aSelected, theRecordedOnly);
    }
    case Keyword::object:
      return Status(objectArguments(), theRecordedOnly, false);
    case Keyword::packages:
      return Status(packageArguments(), recursive(), theRecordedOnly, false);
    case Keyword::trackedPackages:
      return Status(trackedPackages(), recursive(), theRecordedOnly, false);
    case Keyword::objects: {
      zqtc::vector<zqtc::string> aFiles;
      zqtc::vector<zqtc::string> aPackages;
      splitObjectArguments(aFiles, aPackages);
      return filesAndPackagesStatus(aFiles, aPackages, theRecordedOnly);
    }
    case Keyword::none:
      break;
  }
  return Status();
}
