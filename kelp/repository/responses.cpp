#include "kelp/repository/responses.h"

#include <algorithm>

#include "kelp/repository/record_members.h"

namespace RepositoryAccess {

namespace {

zqtc::string textOr(const json::Object& theObject, const char* theName, const char* theDefault) {
  return has(theObject, theName) ? requiredText(theObject, theName) : zqtc::string(theDefault);
}

}  // namespace

ActivateObjectsResponse::ActivateObjectsResponse(const RepositoryMessage& theMessage)
    : RepositoryResponse(theMessage, "ActivateObjectsResponse") {
  itsActivationId = optionalText(root(), "activationID");
  readOptionalRecords(root(), "checkResults", itsCheckResults);
  itsChangeId = optionalText(root(), "changeID");
}

ExistsResponse::ExistsResponse(const RepositoryMessage& theMessage, const char* theName)
    : RepositoryResponse(theMessage, theName),
      itsExists(textOr(root(), "exists", "false") == zqtc::string("true")) {}

CreateChangeResponse::CreateChangeResponse(const RepositoryMessage& theMessage)
    : RepositoryResponse(theMessage, "CreateChangeResponse"),
      itsChangeId(optionalText(root(), "changeID")) {}

DeleteObjectResponse::DeleteObjectResponse(const RepositoryMessage& theMessage)
    : RepositoryResponse(theMessage, "DeleteObjectResponse"),
      itsIsReverted(textOr(root(), "isReverted", "0")) {}

ExportDeliveryUnitResponse::ExportDeliveryUnitResponse(const RepositoryMessage& theMessage)
    : RepositoryResponse(theMessage, "ExportDeliveryUnitResponse") {
  if (has(root(), "exportSummary"))
    itsExportSummary = ExportSummary(requiredObject(root(), "exportSummary"));
}

ChangesResponse::ChangesResponse(const RepositoryMessage& theMessage, const char* theName,
                                 bool theRequired)
    : RepositoryResponse(theMessage, theName) {
  if (theRequired)
    readRecords(root(), "changes", itsChanges);
  else
    readOptionalRecords(root(), "changes", itsChanges);
}

GetChangeTrackingStatusResponse::GetChangeTrackingStatusResponse(
    const RepositoryMessage& theMessage)
    : RepositoryResponse(theMessage, "GetChangeTrackingStatusResponse"),
      itsStatus(optionalText(root(), "status")) {}

GetContentVendorResponse::GetContentVendorResponse(const RepositoryMessage& theMessage)
    : RepositoryResponse(theMessage, "GetContentVendorResponse"),
      itsContentVendor(optionalText(root(), "contentVendor")) {}

VersionNumberResponse::VersionNumberResponse(const RepositoryMessage& theMessage,
                                             const char* theName)
    : RepositoryResponse(theMessage, theName), itsVersion(optionalNumber(root(), "version")) {}

GetDeliveryUnitResponse::GetDeliveryUnitResponse(const RepositoryMessage& theMessage)
    : RepositoryResponse(theMessage, "GetDeliveryUnitResponse"),
      itsDeliveryUnit(requiredObject(root(), "deliveryUnit")) {}

GetObjectResponse::GetObjectResponse(const RepositoryMessage& theMessage)
    : RepositoryResponse(theMessage, "GetObjectResponse") {
  if (has(root(), "metadata"))
    itsMetaData = objects::ObjectMetaData(requiredObject(root(), "metadata"));
  if (has(root(), "version"))
    itsVersion = objects::ObjectVersion(requiredObject(root(), "version"));
}

GetSupportedExportVersionsResponse::GetSupportedExportVersionsResponse(
    const RepositoryMessage& theMessage)
    : RepositoryResponse(theMessage, "GetSupportedExportVersionsResponse"),
      itsMinRequiredVersion(textOr(root(), "minRequiredVersion", "n/a")),
      itsMaxVersion(textOr(root(), "maxVersion", "n/a")) {}

ImportFileResponse::ImportFileResponse(const RepositoryMessage& theMessage)
    : RepositoryResponse(theMessage, "ImportFileResponse") {
  itsActivationId = optionalText(root(), "activationID");
  readOptionalRecords(root(), "checkResults", itsCheckResults);
  if (has(root(), "importSummary"))
    itsImportSummary = ImportSummary(requiredObject(root(), "importSummary"));
}

ImportLanguagesResponse::ImportLanguagesResponse(const RepositoryMessage& theMessage)
    : RepositoryResponse(theMessage, "ImportLanguagesResponse") {
  if (has(root(), "importLanguageSummary"))
    itsImportLanguageSummary =
        ImportLanguageSummary(requiredObject(root(), "importLanguageSummary"));
}

ImportMultipleFilesResponse::ImportMultipleFilesResponse(const RepositoryMessage& theMessage)
    : RepositoryResponse(theMessage, "ImportMultipleFilesResponse") {
  itsActivationId = optionalText(root(), "activationID");
  readOptionalRecords(root(), "checkResults", itsCheckResults);
  if (has(root(), "importSummary"))
    itsImportSummary = MultipleImportSummary(requiredObject(root(), "importSummary"));
}

ListAllObjectTypesResponse::ListAllObjectTypesResponse(const RepositoryMessage& theMessage)
    : RepositoryResponse(theMessage, "ListAllObjectTypesResponse") {
  readRecords(root(), "objectTypes", itsObjectTypes);
}

ListDeliveryUnitsResponse::ListDeliveryUnitsResponse(const RepositoryMessage& theMessage)
    : RepositoryResponse(theMessage, "ListDeliveryUnitsResponse") {
  readRecords(root(), "deliveryUnits", itsDeliveryUnits);
}

ListHistoryResponse::ListHistoryResponse(const RepositoryMessage& theMessage)
    : RepositoryResponse(theMessage, "ListHistoryResponse") {
  readRecords(root(), "history", itsHistory);
  std::stable_sort(
      itsHistory.begin(), itsHistory.end(),
      [](const HistoryEntry& a, const HistoryEntry& b) { return a.itsVersionNr < b.itsVersionNr; });
}

ListInactiveWorkSpacesResponse::ListInactiveWorkSpacesResponse(const RepositoryMessage& theMessage)
    : RepositoryResponse(theMessage, "ListInactiveWorkSpacesResponse") {
  readRecords(root(), "workspaces", itsWorkSpaces);
}

ListObjectsResponse::ListObjectsResponse(const RepositoryMessage& theMessage)
    : RepositoryResponse(theMessage, "ListObjectsResponse") {
  readRecords(root(), "objects", itsObjects);
}

ListPackagesResponse::ListPackagesResponse(const RepositoryMessage& theMessage)
    : RepositoryResponse(theMessage, "ListPackagesResponse") {
  readPackageNames(requiredList(root(), "packages"), itsPackages);
}

ListRootPackagesResponse::ListRootPackagesResponse(const RepositoryMessage& theMessage)
    : RepositoryResponse(theMessage, "ListRootPackagesResponse") {
  readPackageNames(requiredList(root(), "rootPackages"), itsPackages);
}

ReadObjectsResponse::ReadObjectsResponse(const RepositoryMessage& theMessage)
    : RepositoryResponse(theMessage, "ReadObjectsResponse", "successfulObjects", "errorObjects") {
  requiredList(root(), "successfulObjects");
  forEachSuccessfulObject([this](const objects::ObjectId&) { return ++itsSuccessfulCount, true; });
  requiredList(root(), "errorObjects");
  forEachErrorObject([this](const objects::ObjectId&) { return ++itsErrorCount, true; });
}

ReadPackageResponse::ReadPackageResponse(const RepositoryMessage& theMessage)
    : RepositoryResponse(theMessage, "ReadPackageResponse"), itsPackage(root()) {}

UnDeployDeliveryUnitResponse::UnDeployDeliveryUnitResponse(const RepositoryMessage& theMessage)
    : RepositoryResponse(theMessage, "UnDeployDeliveryUnitResponse") {
  const json::Object& aSummary = requiredObject(root(), "undeploySummary");
  itsDeletedObjectsCount = requiredText(aSummary, "deletedObjectsCount");
  itsDeletedPackagesCount = requiredText(aSummary, "deletedPackagesCount");
  itsReassignedPackagesCount = requiredText(aSummary, "reassignedPackagesCount");
}

WriteObjectResponse::WriteObjectResponse(const RepositoryMessage& theMessage)
    : RepositoryResponse(theMessage, "WriteObjectResponse") {
  if (has(root(), "metadata"))
    itsMetaData = objects::ObjectMetaData(requiredObject(root(), "metadata"));
}

}  // namespace RepositoryAccess
