#include "kelp/repository/requests_changes.h"

#include "kelp/repository/request_names.h"

namespace RepositoryAccess {

KELP_REQUEST_NAME(AddContributorRequest, "AddContributorRequest")
KELP_REQUEST_NAME(CreateChangeRequest, "CreateChangeRequest")
KELP_REQUEST_NAME(DeleteChangeRequest, "DeleteChangeRequest")
KELP_REQUEST_NAME(EditChangeDescriptionRequest, "EditChangeDescriptionRequest")
KELP_REQUEST_NAME(EditContributorCommentRequest, "EditContributorCommentRequest")
KELP_REQUEST_NAME(FindChangesRequest, "FindChangesRequest")
KELP_REQUEST_NAME(GetAffectedChangesRequest, "GetAffectedChangesRequest")
KELP_REQUEST_NAME(GetChangeTrackingStatusRequest, "GetChangeTrackingStatusRequest")
KELP_REQUEST_NAME(MergeChangesRequest, "MergeChangesRequest")
KELP_REQUEST_NAME(MoveChangeEntriesRequest, "MoveChangeEntriesRequest")
KELP_REQUEST_NAME(ReadChangesRequest, "ReadChangesRequest")
KELP_REQUEST_NAME(ReleaseChangeRequest, "ReleaseChangeRequest")
KELP_REQUEST_NAME(RemoveContributorRequest, "RemoveContributorRequest")
KELP_REQUEST_NAME(ToggleChangeTrackingRequest, "ToggleChangeTrackingRequest")
KELP_REQUEST_NAME(ValidateContributionRequest, "ValidateContributionRequest")

void ChangeContributorRequest::writeWith(zqtc::ostream& theStream, const char* theAction) const {
  RequestBody(theStream, theAction, "changeContributor")
      .text("changeID", itsChangeId)
      .text("contributor", itsContributor)
      .end();
}

void AddContributorRequest::write(zqtc::ostream& theStream) const { writeWith(theStream, "add"); }

void RemoveContributorRequest::write(zqtc::ostream& theStream) const {
  writeWith(theStream, "remove");
}

void CreateChangeRequest::write(zqtc::ostream& theStream) const {
  RequestBody(theStream, "create", "change").text("description", itsDescription).end();
}

void ChangeIdRequest::writeWith(zqtc::ostream& theStream, const char* theAction) const {
  RequestBody(theStream, theAction, "change").text("changeID", itsChangeId).end();
}

void DeleteChangeRequest::write(zqtc::ostream& theStream) const { writeWith(theStream, "delete"); }

void ReleaseChangeRequest::write(zqtc::ostream& theStream) const {
  writeWith(theStream, "release");
}

void EditChangeDescriptionRequest::write(zqtc::ostream& theStream) const {
  RequestBody(theStream, "edit", "changeDescription")
      .text("changeID", itsChangeId)
      .text("description", itsDescription)
      .end();
}

void EditContributorCommentRequest::write(zqtc::ostream& theStream) const {
  RequestBody(theStream, "edit", "contributorComment")
      .text("changeID", itsChangeId)
      .text("contributor", itsContributor)
      .text("comment", itsComment)
      .end();
}

void FindChangesRequest::write(zqtc::ostream& theStream) const {
  RequestBody aBody(theStream, "find", "changes");
  const struct {
    const char* itsName;
    const zqtc::string& itsValue;
  } aFields[] = {
      {"changeID", itsFilter.itsChangeId},
      {"srcSystem", itsFilter.itsSrcSystem},
      {"changeNumber", itsFilter.itsChangeNumber},
      {"changeStatus", itsFilter.itsChangeStatus},
      {"contributor", itsFilter.itsContributor},
      {"contributionStatus", itsFilter.itsContributionStatus},
      {"createdBy", itsFilter.itsCreatedBy},
      {"releasedFrom", itsFilter.itsReleasedFrom},
      {"releasedTo", itsFilter.itsReleasedTo},
  };
  zqtc::ostream& aStream = aBody.member("filter");
  aStream << '{';
  const char* aSeparator = "";
  for (const auto& aField : aFields) {
    if (aField.itsValue.empty()) continue;
    aStream << aSeparator << '"' << aField.itsName << "\":\"";
    json::writeString(aStream, aField.itsValue);
    aStream << '"';
    aSeparator = ",";
  }
  aStream << '}';
  aBody.end();
}

void GetAffectedChangesRequest::write(zqtc::ostream& theStream) const {
  RequestBody(theStream, "get", "affectedChanges").objects("objects", itsObjects).end();
}

void GetChangeTrackingStatusRequest::write(zqtc::ostream& theStream) const {
  RequestBody(theStream, "get", "changeTrackingStatus").end();
}

void MergeChangesRequest::write(zqtc::ostream& theStream) const {
  RequestBody(theStream, "merge", "changes")
      .text("sourceChangeID", itsSource)
      .text("targetChangeID", itsTarget)
      .end();
}

void MoveChangeEntriesRequest::write(zqtc::ostream& theStream) const {
  RequestBody(theStream, "move", "changeEntries")
      .text("sourceChangeID", itsSource)
      .text("targetChangeID", itsTarget)
      .objects("objects", itsObjects)
      .end();
}

void ReadChangesRequest::write(zqtc::ostream& theStream) const {
  RequestBody(theStream, "read", "changes").texts("changeIDs", itsChangeIds).end();
}

void ToggleChangeTrackingRequest::write(zqtc::ostream& theStream) const {
  RequestBody(theStream, "set", "changeTracking")
      .rawText("status", itsStatus)
      .flag("ignoreOpenChanges", itsIgnoreOpenChanges)
      .end();
}

void ValidateContributionRequest::write(zqtc::ostream& theStream) const {
  RequestBody(theStream, "validate", "contribution")
      .text("changeID", itsChangeId)
      .text("user", itsUser)
      .text("comment", itsComment)
      .end();
}

}  // namespace RepositoryAccess
