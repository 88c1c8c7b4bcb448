// The repository operations that change objects in the connected user's
// inactive workspace (the session of the open workspace) or activate them.
// Every request is a write request: in simulation mode it is answered
// locally with success. Failures raise the operation's message
// (operation_support.h); activateObjects hands the reply's error back.
#pragma once

#include "kelp/base/rcp.h"
#include "kelp/objects/object_id.h"
#include "kelp/repository/change_records.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace repofun {

// Writes theContent as theObject's text (theIsText; a properties file's
// Latin-1 sent as UTF-8) or binary content. On success theMetaData is the
// reply's and theVersion the inactive version of the connected user in the
// open workspace, number 0.
void writeObject(const objects::ObjectId& theObject, const RCP<zqtc::string>& theContent,
                 bool theIsText, objects::ObjectMetaData& theMetaData,
                 objects::ObjectVersion& theVersion);
// Deletes theObject; true when that only dropped an inactive version
// (outputs untouched), false when it left an inactive deletion version,
// whose metadata and version are read into the outputs.
bool deleteObject(const objects::ObjectId& theObject, objects::ObjectMetaData& theMetaData,
                  objects::ObjectVersion& theVersion);
// Activates theObjects in theActivationMode with the change theChangeId
// (canonical form; left out when empty). Raises nothing for the reply's
// code: the outputs receive its error code, message and argument, its
// activation id, check results and change id.
void activateObjects(const zqtc::vector<objects::ObjectId>& theObjects,
                     const zqtc::string& theActivationMode, const zqtc::string& theChangeId,
                     zqtc::string& theErrorCode, zqtc::string& theErrorMsg,
                     zqtc::string& theErrorArg, zqtc::string& theActivationId,
                     zqtc::vector<RepositoryAccess::CheckResult>& theCheckResults,
                     zqtc::string& theResultChangeId);
void revertObjects(const zqtc::vector<objects::ObjectId>& theObjects);
void revertObject(const objects::ObjectId& theObject);
// Copies the inactive versions of theObjects from theUser's workspace
// theWorkSpace ("__empty__": the one without a name) into the own one.
void pullInactiveObjects(const zqtc::vector<objects::ObjectId>& theObjects,
                         const zqtc::string& theUser, const zqtc::string& theWorkSpace);

}  // namespace repofun
