#include "kelp/commands/object_selection.h"

#include "kelp/base/names.h"
#include "kelp/base/neighbour_services.h"
#include "kelp/base/parameter_store.h"
#include "kelp/commands/workspace_command_support.h"
#include "kelp/operations/object_search.h"
#include "kelp/operations/operation_support.h"
#include "kelp/status/object_conversions.h"
#include "zqt/base/map.h"

using RepositoryAccess::Session;
using namespace workspace_commands;

namespace {

using ObjectList = zqtc::vector<objects::ObjectId>;

// The keywords of the selection, in the order they are compared.
enum class Keyword { none, inactiveObjects, object, packages, trackedPackages, objects };

Keyword selectedKeyword() {
  const SharedString aWhat = getParameter(parameters::what());
  if (whatIs(aWhat, whats::inactiveObjects)) return Keyword::inactiveObjects;
  if (whatIs(aWhat, whats::object)) return Keyword::object;
  if (whatIs(aWhat, whats::package) || whatIs(aWhat, whats::packages)) return Keyword::packages;
  if (whatIs(aWhat, whats::trackedPackages)) return Keyword::trackedPackages;
  if (whatIs(aWhat, whats::objects)) return Keyword::objects;
  return Keyword::none;
}

zqtc::vector<zqtc::string> objectValues() {
  zqtc::vector<zqtc::string> aValues;
  getParameterValues(parameters::object(), aValues);
  return aValues;
}

// The inactive objects of the packages (and, recursive, of their sub
// packages), each once, in byte order of their workspace file names.
ObjectList inactiveObjectsOfPackages(const Session& theSession,
                                     const zqtc::vector<zqtc::string>& thePackages) {
  zqtc::map<zqtc::string, objects::ObjectId> aByFile;
  for (const zqtc::string& aPackage : thePackages) {
    zqtc::vector<zqtc::string> aPatterns(1, aPackage);
    if (recursiveSelection()) aPatterns.push_back(aPackage + ".*");
    for (const zqtc::string& aPattern : aPatterns) {
      // Each listing a list of its own: an empty answer replaces the list.
      ObjectList aListed;
      repofun::listInactiveObjectsInPackage(theSession, aPattern, aListed);
      for (const objects::ObjectId& anObject : aListed)
        aByFile.try_emplace(anObject.getWorkSpaceFileName(), anObject);
    }
  }
  ObjectList anObjects;
  objects::object_map_to_object_ids(aByFile, anObjects);
  return anObjects;
}

Status statusOfObjects(const ObjectList& theObjects, bool theRecordedOnly) {
  zqtc::vector<zqtc::string> aFiles;
  objects::object_ids_to_file_names(theObjects, aFiles);
  return Status(aFiles, theRecordedOnly, false);
}

// The status of the files merged with that of the packages.
Status filesAndPackagesStatus(const zqtc::vector<zqtc::string>& theFiles,
                              const zqtc::vector<zqtc::string>& thePackages, bool theRecordedOnly) {
  Status aStatus(theFiles, theRecordedOnly, false);
  aStatus.merge(Status(thePackages, recursiveSelection(), theRecordedOnly, false));
  return aStatus;
}

}  // namespace

ObjectSelection selectInactiveObjects(const Session& theSession, bool theWithStatus) {
  ObjectSelection aSelection;
  switch (selectedKeyword()) {
    case Keyword::inactiveObjects:
      repofun::listAllInactiveObjects(theSession, aSelection.itsObjects);
      if (theWithStatus) aSelection.itsStatus = statusOfObjects(aSelection.itsObjects, true);
      break;
    case Keyword::object: {
      const zqtc::vector<zqtc::string> aFiles = objectValues();
      objects::object_names_to_object_ids(aFiles, aSelection.itsObjects);
      if (theWithStatus) aSelection.itsStatus = Status(aFiles, true, false);
      break;
    }
    case Keyword::packages:
    case Keyword::trackedPackages: {
      const zqtc::vector<zqtc::string> aPackages =
          selectedKeyword() == Keyword::packages ? packageArguments() : trackedPackages();
      aSelection.itsObjects = inactiveObjectsOfPackages(theSession, aPackages);
      if (theWithStatus)
        aSelection.itsStatus = Status(aPackages, recursiveSelection(), true, false);
      break;
    }
    case Keyword::objects: {
      zqtc::vector<zqtc::string> aFiles;
      zqtc::vector<zqtc::string> aPackages;
      objectArguments(aFiles, aPackages);
      aSelection.itsObjects = inactiveObjectsOfPackages(theSession, aPackages);
      objects::object_names_to_object_ids(aFiles, aSelection.itsObjects);
      if (theWithStatus) aSelection.itsStatus = filesAndPackagesStatus(aFiles, aPackages, true);
      break;
    }
    case Keyword::none:
      break;
  }
  return aSelection;
}

Status selectLocalStatus(bool theRecordedOnly) {
  switch (selectedKeyword()) {
    case Keyword::inactiveObjects: {
      RepositoryAccess::repositoryConnection().connect();
      ObjectList anObjects;
      repofun::listAllInactiveObjects(repofun::inactiveSession(), anObjects);
      return statusOfObjects(anObjects, theRecordedOnly);
    }
    case Keyword::object:
      return Status(objectValues(), theRecordedOnly, false);
    case Keyword::packages:
      return Status(packageArguments(), recursiveSelection(), theRecordedOnly, false);
    case Keyword::trackedPackages:
      return Status(trackedPackages(), recursiveSelection(), theRecordedOnly, false);
    case Keyword::objects: {
      zqtc::vector<zqtc::string> aFiles;
      zqtc::vector<zqtc::string> aPackages;
      objectArguments(aFiles, aPackages);
      return filesAndPackagesStatus(aFiles, aPackages, theRecordedOnly);
    }
    case Keyword::none:
      break;
  }
  return Status();
}
