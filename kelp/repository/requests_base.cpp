#include "kelp/repository/requests_base.h"

#include "kelp/repository/request_names.h"

namespace RepositoryAccess {

KELP_REQUEST_NAME(GetContentVendorRequest, "GetContentVendorRequest")
KELP_REQUEST_NAME(GetDBSchemaVersionRequest, "GetDBSchemaVersionRequest")
KELP_REQUEST_NAME(GetSupportedExportVersionsRequest, "GetSupportedExportVersionsRequest")
KELP_REQUEST_NAME(ListInactiveWorkSpacesRequest, "ListInactiveWorkSpacesRequest")
KELP_REQUEST_NAME(DeleteInactiveWorkSpaceRequest, "DeleteInactiveWorkSpaceRequest")

void GetContentVendorRequest::write(zqtc::ostream& theStream) const {
  RequestBody(theStream, "get", "contentVendor").end();
}

void GetDBSchemaVersionRequest::write(zqtc::ostream& theStream) const {
  RequestBody(theStream, "get", "dbSchemaVersion").end();
}

void GetSupportedExportVersionsRequest::write(zqtc::ostream& theStream) const {
  RequestBody(theStream, "get", "supportedExportVersions").end();
}

void ListInactiveWorkSpacesRequest::write(zqtc::ostream& theStream) const {
  RequestBody(theStream, "list", "inactiveWorkspaces")
      .session(itsSession)
      .optionalText("user", itsUser)
      .end();
}

void DeleteInactiveWorkSpaceRequest::write(zqtc::ostream& theStream) const {
  RequestBody(theStream, "delete", "inactiveWorkspace")
      .session(itsSession)
      .withBlank()
      .text("user", itsUser)
      .withBlank()
      .text("workspace", sentWorkSpaceName(itsWorkSpace))
      .end();
}

}  // namespace RepositoryAccess
