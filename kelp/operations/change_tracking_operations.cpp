// Changes, contributors and the change-tracking switch.
#include "kelp/operations/change_tracking_operations.h"

#include "kelp/connection/connection.h"
#include "kelp/operations/operation_support.h"
#include "kelp/repository/plain_responses.h"
#include "kelp/repository/responses.h"

namespace repofun {

using namespace RepositoryAccess;

namespace {

zqtc::string canonical(const zqtc::string& theChangeId) {
  zqtc::string aCanonical;
  normalizeChangeId(theChangeId, aCanonical);
  return aCanonical;
}

}  // namespace

void normalizeChangeId(const zqtc::string& theChangeId, zqtc::string& theCanonical) {
  if (utils::isPositiveInteger(theChangeId)) {
    zqtc::string aCanonical = Connection::get().getDatabaseName();
    aCanonical.append("//");
    aCanonical.append(theChangeId);
    theCanonical = aCanonical;
    return;
  }
  const zqtc::string anUpper = utils::toUpper(theChangeId);
  if (anUpper.size() > 3 && anUpper.find("//") == zqtc::string::npos) {
    zqtc::string aCanonical = anUpper.substr(0, 3);
    aCanonical.append("//");
    aCanonical.append(anUpper.substr(3));
    theCanonical = aCanonical;
    return;
  }
  theCanonical = anUpper;
}

void createChange(const zqtc::string& theDescription, zqtc::string& theChangeId) {
  RCP<RepositoryMessage> aReply = send(CreateChangeRequest(theDescription));
  CreateChangeResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse,
                        "Failed to create change. Description: " << theDescription << " (");
  theChangeId = aResponse.itsChangeId;
}

void deleteChange(const zqtc::string& theChangeId, zqtc::string& theChangeIdUsed) {
  const zqtc::string anId = canonical(theChangeId);
  RCP<RepositoryMessage> aReply = send(DeleteChangeRequest(anId));
  DeleteChangeResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to delete change. Change id: " << anId << " (");
  theChangeIdUsed = anId;
}

void editChangeDescription(const zqtc::string& theChangeId, const zqtc::string& theDescription,
                           zqtc::string& theChangeIdUsed) {
  const zqtc::string anId = canonical(theChangeId);
  RCP<RepositoryMessage> aReply = send(EditChangeDescriptionRequest(anId, theDescription));
  EditChangeDescriptionResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to edit change description. Change id: "
                                       << anId << ", description: " << theDescription << " (");
  theChangeIdUsed = anId;
}

void editContributorComment(const zqtc::string& theChangeId, const zqtc::string& theContributor,
                            const zqtc::string& theComment, zqtc::string& theChangeIdUsed,
                            zqtc::string& theContributorUsed) {
  const zqtc::string anId = canonical(theChangeId);
  const zqtc::string aContributor = utils::toUpper(theContributor);
  RCP<RepositoryMessage> aReply =
      send(EditContributorCommentRequest(anId, aContributor, theComment));
  EditContributorCommentResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to edit contributor comment. Change id: "
                                       << anId << ", contributor: " << aContributor
                                       << ", comment: " << theComment << " (");
  theChangeIdUsed = anId;
  theContributorUsed = aContributor;
}

void findChanges(const ChangeFilter& theFilter, zqtc::vector<Change>& theChanges,
                 zqtc::string& theChangeIdUsed, zqtc::string& theContributorUsed) {
  ChangeFilter aFilter = theFilter;
  aFilter.itsChangeId = canonical(theFilter.itsChangeId);
  aFilter.itsContributor = utils::toUpper(theFilter.itsContributor);
  RCP<RepositoryMessage> aReply = send(FindChangesRequest(aFilter));
  FindChangesResponse aResponse(*aReply);
  if (!accepted(aResponse) && !hasCode(aResponse, "40101"))
    KELP_REPLY_FAILED("aErrorCode == \"0\" || aErrorCode == \"40101\"", aResponse,
                      "Failed to find changes (");
  theChanges = aResponse.itsChanges;
  theChangeIdUsed = aFilter.itsChangeId;
  theContributorUsed = aFilter.itsContributor;
}

void getAffectedChanges(const zqtc::vector<objects::ObjectId>& theObjects,
                        zqtc::vector<Change>& theChanges) {
  RCP<RepositoryMessage> aReply = send(GetAffectedChangesRequest(theObjects));
  GetAffectedChangesResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to get affected changes (");
  theChanges = aResponse.itsChanges;
}

void getChangeTrackingStatus(zqtc::string& theStatus) {
  RCP<RepositoryMessage> aReply = send(GetChangeTrackingStatusRequest());
  GetChangeTrackingStatusResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to get change tracking status (");
  theStatus = aResponse.itsStatus;
}

void mergeChanges(const zqtc::string& theSource, const zqtc::string& theTarget,
                  zqtc::string& theSourceUsed, zqtc::string& theTargetUsed) {
  const zqtc::string aSource = canonical(theSource);
  const zqtc::string aTarget = canonical(theTarget);
  RCP<RepositoryMessage> aReply = send(MergeChangesRequest(aSource, aTarget));
  MergeChangesResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to merge changes. Source change Id: "
                                       << aSource << ", target change id: " << aTarget << " (");
  theSourceUsed = aSource;
  theTargetUsed = aTarget;
}

void moveChangeEntries(const zqtc::string& theSource, const zqtc::string& theTarget,
                       const zqtc::vector<objects::ObjectId>& theObjects,
                       zqtc::string& theSourceUsed, zqtc::string& theTargetUsed) {
  const zqtc::string aSource = canonical(theSource);
  const zqtc::string aTarget = canonical(theTarget);
  RCP<RepositoryMessage> aReply = send(MoveChangeEntriesRequest(aSource, aTarget, theObjects));
  MoveChangeEntriesResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to move change entries. Source change id: "
                                       << aSource << ", target change id: " << aTarget << " (");
  theSourceUsed = aSource;
  theTargetUsed = aTarget;
}

void readChanges(const zqtc::vector<zqtc::string>& theChangeIds, zqtc::vector<Change>& theChanges) {
  zqtc::vector<zqtc::string> anIds;
  for (const zqtc::string& anId : theChangeIds) anIds.push_back(canonical(anId));
  RCP<RepositoryMessage> aReply = send(ReadChangesRequest(anIds));
  ReadChangesResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to read changes (");
  theChanges = aResponse.itsChanges;
}

void readChange(const zqtc::string& theChangeId, Change& theChange) {
  zqtc::vector<zqtc::string> anIds;
  anIds.push_back(theChangeId);
  zqtc::vector<Change> aChanges;
  readChanges(anIds, aChanges);
  theChange = aChanges.at(0);
}

void releaseChange(const zqtc::string& theChangeId, zqtc::string& theChangeIdUsed) {
  const zqtc::string anId = canonical(theChangeId);
  RCP<RepositoryMessage> aReply = send(ReleaseChangeRequest(anId));
  ReleaseChangeResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to release change. Change id: " << anId << " (");
  theChangeIdUsed = anId;
}

void removeContributor(const zqtc::string& theChangeId, const zqtc::string& theContributor,
                       zqtc::string& theChangeIdUsed, zqtc::string& theContributorUsed) {
  const zqtc::string anId = canonical(theChangeId);
  const zqtc::string aContributor = utils::toUpper(theContributor);
  RCP<RepositoryMessage> aReply = send(RemoveContributorRequest(anId, aContributor));
  RemoveContributorResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to remove contributor. Change id: "
                                       << anId << ", contributor: " << aContributor << " (");
  theChangeIdUsed = anId;
  theContributorUsed = aContributor;
}

void toggleChangeTracking(const zqtc::string& theStatus, bool theIgnoreOpenChanges) {
  RCP<RepositoryMessage> aReply =
      send(ToggleChangeTrackingRequest(theStatus, theIgnoreOpenChanges));
  ToggleChangeTrackingResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to toggle change tracking (");
}

void validateContribution(const zqtc::string& theChangeId, const zqtc::string& theUser,
                          const zqtc::string& theComment, zqtc::string& theChangeIdUsed,
                          zqtc::string& theUserUsed) {
  const zqtc::string anId = canonical(theChangeId);
  const zqtc::string aUser = utils::toUpper(theUser);
  RCP<RepositoryMessage> aReply = send(ValidateContributionRequest(anId, aUser, theComment));
  ValidateContributionResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to validate contributor. Change id: "
                                       << anId << ", user: " << aUser << ", comment: " << theComment
                                       << " (");
  theChangeIdUsed = anId;
  theUserUsed = aUser;
}

void addContributor(const zqtc::string& theChangeId, const zqtc::string& theContributor,
                    zqtc::string& theChangeIdUsed, zqtc::string& theContributorUsed) {
  const zqtc::string anId = canonical(theChangeId);
  const zqtc::string aContributor = utils::toUpper(theContributor);
  RCP<RepositoryMessage> aReply = send(AddContributorRequest(anId, aContributor));
  AddContributorResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to add contributor. Change id: "
                                       << anId << ", contributor: " << aContributor << " (");
  theChangeIdUsed = anId;
  theContributorUsed = aContributor;
}

}  // namespace repofun
