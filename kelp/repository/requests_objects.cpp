#include "kelp/repository/requests_objects.h"

#include "kelp/repository/request_names.h"

namespace RepositoryAccess {

KELP_REQUEST_NAME(ActivateObjectsRequest, "ActivateObjectsRequest")
KELP_REQUEST_NAME(DeleteObjectRequest, "DeleteObjectRequest")
KELP_REQUEST_NAME(ExistsObjectRequest, "ExistsObjectRequest")
KELP_REQUEST_NAME(FindObjectsRequest, "FindObjectsRequest")
KELP_REQUEST_NAME(GetNumberOfLatestVersionRequest, "GetNumberOfLatestVersionRequest")
KELP_REQUEST_NAME(ListAllObjectTypesRequest, "ListAllObjectTypesRequest")
KELP_REQUEST_NAME(ListHistoryRequest, "ListHistoryRequest")
KELP_REQUEST_NAME(ListInactiveObjectsRequest, "ListInactiveObjectsRequest")
KELP_REQUEST_NAME(PullInactiveObjectsRequest, "PullInactiveObjectsRequest")
KELP_REQUEST_NAME(ReadObjectMetadataRequest, "readObjectMetadataRequest")
KELP_REQUEST_NAME(ReadObjectRequest, "ReadObjectRequest")
KELP_REQUEST_NAME(ReadObjectsRequest, "ReadObjectsRequest")
KELP_REQUEST_NAME(RevertObjectsRequest, "RevertObjectsRequest")
KELP_REQUEST_NAME(WriteObjectRequest, "WriteObjectRequest")

void ActivateObjectsRequest::write(zqtc::ostream& theStream) const {
  RequestBody(theStream, "activate", "objects")
      .session(itsSession)
      .objects("objList", itsObjects)
      .rawText("activationMode", itsActivationMode)
      .optionalText("changeID", itsChangeId)
      .end();
}

void DeleteObjectRequest::write(zqtc::ostream& theStream) const {
  RequestBody aBody(theStream, "delete", "object");
  aBody.session(itsSession).object("object", itsObject);
  if (itsObject.getMetaData().itsType == objects::activeVersion)
    aBody.metadata("metadata", itsObject.getMetaData());
  aBody.end();
}

void ExistsObjectRequest::write(zqtc::ostream& theStream) const {
  RequestBody(theStream, "exists", "object").session(itsSession).object("object", itsObject).end();
}

void GetNumberOfLatestVersionRequest::write(zqtc::ostream& theStream) const {
  RequestBody(theStream, "get", "numberOfLatestVersion")
      .session(itsSession)
      .object("object", itsObject)
      .end();
}

void ReadObjectMetadataRequest::write(zqtc::ostream& theStream) const {
  RequestBody aBody(theStream, "read", "objectMetadata");
  aBody.session(itsSession).object("object", itsObject);
  if (itsSession.itsType != Session::historical) aBody.version("version", itsObject.getVersion());
  aBody.end();
}

void ReadObjectRequest::write(zqtc::ostream& theStream) const {
  RequestBody(theStream, "read", "object")
      .session(itsSession)
      .object("object", itsObject)
      .version("version", itsObject.getVersion())
      .text("winformat", zqtc::string(winFormat()))
      .end();
}

void FindObjectsRequest::writeSearch(zqtc::ostream& theStream, const char* theAction) const {
  RequestBody aBody(theStream, theAction, "objects");
  aBody.session(itsSession)
      .optionalText("package", itsSearch.itsPackage)
      .text("name", itsSearch.itsName);
  if (!itsSearch.itsTypes.empty())
    aBody.texts(itsSearch.itsBySuffix ? "suffixes" : "types", itsSearch.itsTypes);
  aBody.end();
}

void FindObjectsRequest::write(zqtc::ostream& theStream) const { writeSearch(theStream, "find"); }

void ListInactiveObjectsRequest::write(zqtc::ostream& theStream) const {
  writeSearch(theStream, "list");
}

void ListAllObjectTypesRequest::write(zqtc::ostream& theStream) const {
  RequestBody(theStream, "list", "allObjectTypes")
      .text("restrict2DesignTimeOnly", itsDesignTimeOnly)
      .end();
}

void ListHistoryRequest::write(zqtc::ostream& theStream) const {
  RequestBody(theStream, "get", "history").object("object", itsObject).end();
}

void PullInactiveObjectsRequest::write(zqtc::ostream& theStream) const {
  RequestBody(theStream, "pull", "inactiveObjects")
      .session(itsSession)
      .objects("objList", itsObjects)
      .text("user", itsUser)
      .text("workspace", sentWorkSpaceName(itsWorkSpace))
      .end();
}

void ReadObjectsRequest::write(zqtc::ostream& theStream) const {
  RequestBody aBody(theStream, "read", "objects");
  aBody.session(itsSession);
  zqtc::ostream& aStream = aBody.member("objects");
  aStream << '[';
  for (std::size_t i = 0; i < itsObjects.size(); ++i)
    aStream << (i > 0 ? ",{\"object\":" : "{\"object\":") << itsObjects[i] << '}';
  aStream << ']';
  aBody.text("winformat", zqtc::string(winFormat())).end();
}

void RevertObjectsRequest::write(zqtc::ostream& theStream) const {
  RequestBody(theStream, "delete", "revertObjects")
      .session(itsSession)
      .objects("objList", itsObjects)
      .end();
}

void WriteObjectRequest::write(zqtc::ostream& theStream) const {
  objects::ObjectMetaData aMetaData = itsObject.getMetaData();
  if (aMetaData.itsType == objects::historicalVersion) aMetaData.itsType = objects::activeVersion;
  RequestBody(theStream, "write", "object")
      .session(itsSession)
      .object("object", itsObject)
      .metadata("metadata", aMetaData)
      .constant("determineReferences", "\"1\"")
      .constant("xrefList", "[]")
      .constant("texts", "[]")
      .constant("content_texts", "[]")
      .end();
}

Attachments WriteObjectRequest::getCDATA() const {
  Attachments aTexts;
  if (!itsText.isNull()) aTexts.push_back(itsText);
  return aTexts;
}

Attachments WriteObjectRequest::getBDATA() const {
  Attachments aBinaries;
  if (!itsBinary.isNull()) aBinaries.push_back(itsBinary);
  return aBinaries;
}

}  // namespace RepositoryAccess
