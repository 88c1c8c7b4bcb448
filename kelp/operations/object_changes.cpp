// Writing, deleting, activating, reverting and pulling objects.
#include "kelp/operations/object_changes.h"

#include "kelp/connection/connection.h"
#include "kelp/operations/change_tracking_operations.h"
#include "kelp/operations/object_search.h"
#include "kelp/operations/operation_support.h"
#include "kelp/repository/plain_responses.h"
#include "kelp/repository/requests_objects.h"
#include "kelp/repository/responses.h"
#include "kelp/workspace/workspace.h"

namespace repofun {

using namespace RepositoryAccess;
using objects::ObjectId;

void writeObject(const ObjectId& theObject, const RCP<zqtc::string>& theContent, bool theIsText,
                 objects::ObjectMetaData& theMetaData, objects::ObjectVersion& theVersion) {
  const Session aSession = inactiveSession();
  RCP<zqtc::string> aText;
  RCP<zqtc::string> aBinary;
  if (!theIsText)
    aBinary = theContent;
  else if (theObject.getSuffix() == "properties")
    aText = utils::toUTF8(*theContent);
  else
    aText = theContent;
  RCP<RepositoryMessage> aReply = send(WriteObjectRequest(aSession, theObject, aText, aBinary));
  WriteObjectResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to write object " << theObject.getName() << "."
                                                             << theObject.getSuffix() << " (");
  objects::ObjectVersion aVersion;
  aVersion.itsVersionType = objects::inactiveVersion;
  aVersion.itsOwner = aSession.itsOwner;
  aVersion.itsWorkSpace = aSession.itsWorkSpace;
  aVersion.itsVersionNr = 0;
  theVersion = aVersion;
  theMetaData = aResponse.itsMetaData;
}

bool deleteObject(const ObjectId& theObject, objects::ObjectMetaData& theMetaData,
                  objects::ObjectVersion& theVersion) {
  RCP<RepositoryMessage> aReply = send(DeleteObjectRequest(inactiveSession(), theObject));
  DeleteObjectResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to delete object " << theObject.getName() << "."
                                                              << theObject.getSuffix() << " (");
  if (aResponse.itsIsReverted != "0") return true;
  readInactiveObjectMetadata(theObject, theMetaData, theVersion);
  return false;
}

void activateObjects(const zqtc::vector<ObjectId>& theObjects,
                     const zqtc::string& theActivationMode, const zqtc::string& theChangeId,
                     zqtc::string& theErrorCode, zqtc::string& theErrorMsg,
                     zqtc::string& theErrorArg, zqtc::string& theActivationId,
                     zqtc::vector<CheckResult>& theCheckResults, zqtc::string& theResultChangeId) {
  zqtc::string aChangeId;
  normalizeChangeId(theChangeId, aChangeId);
  RCP<RepositoryMessage> aReply =
      send(ActivateObjectsRequest(inactiveSession(), theObjects, theActivationMode, aChangeId));
  ActivateObjectsResponse aResponse(*aReply);
  theErrorCode = aResponse.getErrorCode();
  theErrorMsg = aResponse.getErrorMsg();
  theErrorArg = aResponse.getErrorArg();
  theActivationId = aResponse.itsActivationId;
  theCheckResults = aResponse.itsCheckResults;
  theResultChangeId = aResponse.itsChangeId;
}

void revertObjects(const zqtc::vector<ObjectId>& theObjects) {
  RCP<RepositoryMessage> aReply = send(RevertObjectsRequest(inactiveSession(), theObjects));
  RevertObjectsResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to revert objects (");
}

void revertObject(const ObjectId& theObject) {
  zqtc::vector<ObjectId> aList;
  aList.push_back(theObject);
  revertObjects(aList);
}

void pullInactiveObjects(const zqtc::vector<ObjectId>& theObjects, const zqtc::string& theUser,
                         const zqtc::string& theWorkSpace) {
  RCP<RepositoryMessage> aReply =
      send(PullInactiveObjectsRequest(inactiveSession(), theObjects, theUser, theWorkSpace));
  PullInactiveObjectsResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to pull inactive objects (");
}

}  // namespace repofun
