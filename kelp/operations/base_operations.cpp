// The repository's own facts and its inactive workspaces.
#include "kelp/operations/base_operations.h"

#include "kelp/operations/operation_support.h"
#include "kelp/repository/plain_responses.h"
#include "kelp/repository/requests_base.h"
#include "kelp/repository/responses.h"

namespace repofun {

using namespace RepositoryAccess;

std::int32_t getDBSchemaVersion() {
  RCP<RepositoryMessage> aReply = send(GetDBSchemaVersionRequest());
  GetDBSchemaVersionResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to get DB schema version (");
  return aResponse.itsVersion;
}

void getSupportedExportVersions(zqtc::string& theMinRequiredVersion, zqtc::string& theMaxVersion) {
  RCP<RepositoryMessage> aReply = send(GetSupportedExportVersionsRequest());
  GetSupportedExportVersionsResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to get supported export versions (");
  theMinRequiredVersion = aResponse.itsMinRequiredVersion;
  theMaxVersion = aResponse.itsMaxVersion;
}

void getContentVendor(zqtc::string& theVendor) {
  RCP<RepositoryMessage> aReply = send(GetContentVendorRequest());
  GetContentVendorResponse aResponse(*aReply);
  theVendor = aResponse.itsContentVendor;
}

void listInactiveWorkSpaces(const zqtc::string& theUserPattern,
                            zqtc::vector<InactiveWorkSpace>& theWorkSpaces) {
  RCP<RepositoryMessage> aReply =
      send(ListInactiveWorkSpacesRequest(activeSession(), theUserPattern));
  ListInactiveWorkSpacesResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to list inactive workspaces (");
  theWorkSpaces = aResponse.itsWorkSpaces;
}

void deleteInactiveWorkSpace(const zqtc::string& theUser, const zqtc::string& theWorkSpace) {
  RCP<RepositoryMessage> aReply =
      send(DeleteInactiveWorkSpaceRequest(inactiveSession(), theUser, theWorkSpace));
  DeleteInactiveWorkSpaceResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to delete inactive workspace " << theWorkSpace << "(");
}

}  // namespace repofun
