// The small conversions between the views the workspace commands take of
// the same objects: workspace file paths, object ids, maps keyed by
// workspace file name, package arguments, changes and check results. Each
// visits its input in order (sets and maps in key order) and appends to or
// inserts into the caller's container, whose earlier elements stay; the
// first element that fails ends the loop with its failure.
#pragma once

#include "kelp/base/sorted_names.h"
#include "kelp/objects/object_id.h"
#include "kelp/repository/change_records.h"
#include "zqt/base/map.h"
#include "zqt/base/pair.h"
#include "zqt/base/set.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace objects {

// The object id of a workspace file path.
ObjectId object_name_to_object_id(const zqtc::string& thePath);
zqtc::vector<ObjectId>& object_names_to_object_ids(const zqtc::vector<zqtc::string>& thePaths,
                                                   zqtc::vector<ObjectId>& theObjects);
zqtc::vector<ObjectId>& file_name_set_to_object_ids(const SortedNames& thePaths,
                                                    zqtc::vector<ObjectId>& theObjects);
zqtc::vector<zqtc::string>& object_ids_to_file_names(const zqtc::vector<ObjectId>& theObjects,
                                                     zqtc::vector<zqtc::string>& theNames);
SortedNames& object_ids_to_file_name_set(const zqtc::vector<ObjectId>& theObjects,
                                         SortedNames& theNames);
zqtc::vector<ObjectId>& object_map_to_object_ids(const zqtc::map<zqtc::string, ObjectId>& theMap,
                                                 zqtc::vector<ObjectId>& theObjects);
// The workspace file name and the object id, as maps by file name hold them.
zqtc::pair<zqtc::string, ObjectId> object_id_to_map_entry(const ObjectId& theObject);

}  // namespace objects

// The "changeID" of each change.
zqtc::vector<zqtc::string>& collectChangeIds(
    const zqtc::vector<RepositoryAccess::Change>& theChanges, zqtc::vector<zqtc::string>& theIds);
// The workspace file names of the results with the error code "40129" (an
// activation conflict, exactly those five bytes) whose object has a name or
// a suffix.
zqtc::set<zqtc::string>& collectActivationConflicts(
    const zqtc::vector<RepositoryAccess::CheckResult>& theResults,
    zqtc::set<zqtc::string>& theConflicts);
