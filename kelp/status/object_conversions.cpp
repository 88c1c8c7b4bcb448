#include "kelp/status/object_conversions.h"

#include <iterator>

#include "kelp/base/perf_trace.h"

namespace objects {

ObjectId object_name_to_object_id(const zqtc::string& thePath) {
  const PerfTrace::Scope aTraceScope("objects::object_name_to_object_id()");
  return ObjectId(thePath);
}

zqtc::vector<ObjectId>& object_names_to_object_ids(const zqtc::vector<zqtc::string>& thePaths,
                                                   zqtc::vector<ObjectId>& theObjects) {
  for (const zqtc::string& aPath : thePaths) theObjects.push_back(object_name_to_object_id(aPath));
  return theObjects;
}

zqtc::vector<ObjectId>& file_name_set_to_object_ids(const SortedNames& thePaths,
                                                    zqtc::vector<ObjectId>& theObjects) {
  for (const zqtc::string& aPath : thePaths) theObjects.push_back(ObjectId(aPath));
  return theObjects;
}

zqtc::vector<zqtc::string>& object_ids_to_file_names(const zqtc::vector<ObjectId>& theObjects,
                                                     zqtc::vector<zqtc::string>& theNames) {
  for (const ObjectId& anObject : theObjects) theNames.push_back(anObject.getWorkSpaceFileName());
  return theNames;
}

SortedNames& object_ids_to_file_name_set(const zqtc::vector<ObjectId>& theObjects,
                                         SortedNames& theNames) {
  zqtc::vector<zqtc::string> aNames;
  aNames.reserve(theObjects.size());
  for (const ObjectId& anObject : theObjects) aNames.push_back(anObject.getWorkSpaceFileName());
  // All at once: one sort and merge rather than a search for each name.
  theNames.insert(std::make_move_iterator(aNames.begin()), std::make_move_iterator(aNames.end()));
  return theNames;
}

zqtc::vector<ObjectId>& object_map_to_object_ids(const zqtc::map<zqtc::string, ObjectId>& theMap,
                                                 zqtc::vector<ObjectId>& theObjects) {
  for (const auto& anEntry : theMap) theObjects.push_back(anEntry.second);
  return theObjects;
}

zqtc::pair<zqtc::string, ObjectId> object_id_to_map_entry(const ObjectId& theObject) {
  return zqtc::pair<zqtc::string, ObjectId>(theObject.getWorkSpaceFileName(), theObject);
}

}  // namespace objects

zqtc::vector<zqtc::string>& collectChangeIds(
    const zqtc::vector<RepositoryAccess::Change>& theChanges, zqtc::vector<zqtc::string>& theIds) {
  for (const RepositoryAccess::Change& aChange : theChanges)
    theIds.push_back(aChange.itsHeader.itsChangeId);
  return theIds;
}

zqtc::set<zqtc::string>& collectActivationConflicts(
    const zqtc::vector<RepositoryAccess::CheckResult>& theResults,
    zqtc::set<zqtc::string>& theConflicts) {
  for (const RepositoryAccess::CheckResult& aResult : theResults) {
    const objects::ObjectId& anObject = aResult.itsObject;
    if (aResult.itsErrorCode == zqtc::string("40129") &&
        (!anObject.getName().empty() || !anObject.getSuffix().empty()))
      theConflicts.insert(anObject.getWorkSpaceFileName());
  }
  return theConflicts;
}
