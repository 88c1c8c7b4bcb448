// The repository operations of the repository's own facts and of inactive
// workspaces. Every operation sends one request, accepts the error code
// "0" only (getContentVendor looks at no code) and otherwise raises its
// failure (operation_support.h); outputs are assigned only on acceptance.
//
// The library kelp_operations (kelp/operations/) holds the repository operations (repofun), one
// function each, over the connection and the requests and responses: base facts and inactive
// workspaces, object reading (single and bulk), object changes, search, inactive objects and
// histories, packages, change tracking, delivery units with their export and import; the metadata
// files of activated objects (updateMetaDataFiles).
#pragma once

#include <cstdint>

#include "kelp/repository/repository_records.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace repofun {

// The repository's schema version (0 when the reply has none).
std::int32_t getDBSchemaVersion();
// The export versions ("n/a" where the reply has none).
void getSupportedExportVersions(zqtc::string& theMinRequiredVersion, zqtc::string& theMaxVersion);
// The content vendor, empty when the reply has none, whatever its code.
void getContentVendor(zqtc::string& theVendor);
// Replaces theWorkSpaces by the inactive workspaces of the users matching
// theUserPattern.
void listInactiveWorkSpaces(const zqtc::string& theUserPattern,
                            zqtc::vector<RepositoryAccess::InactiveWorkSpace>& theWorkSpaces);
// A write request: in simulation mode nothing is deleted.
void deleteInactiveWorkSpace(const zqtc::string& theUser, const zqtc::string& theWorkSpace);

}  // namespace repofun
