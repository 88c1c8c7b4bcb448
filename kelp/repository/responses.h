// The responses that read a payload, each named for its class. Members
// marked optional take the value given when the reply lacks them; every
// other member is required, and a reply without it fails whatever its
// error code says. Values are copied out of the parse.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kelp/objects/object_id.h"
#include "kelp/repository/change_records.h"
#include "kelp/repository/history_records.h"
#include "kelp/repository/repository_records.h"
#include "kelp/repository/repository_response.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace RepositoryAccess {

// activationID, checkResults, changeID: all optional, empty.
class ActivateObjectsResponse : public RepositoryResponse {
 public:
  explicit ActivateObjectsResponse(const RepositoryMessage& theMessage);
  zqtc::string itsActivationId;
  zqtc::vector<CheckResult> itsCheckResults;
  zqtc::string itsChangeId;
};

// exists: optional; true exactly for the text "true".
class ExistsResponse : public RepositoryResponse {
 public:
  ExistsResponse(const RepositoryMessage& theMessage, const char* theName);
  bool itsExists = false;
};
class CheckIsDeliveryUnitBrokenResponse : public ExistsResponse {
 public:
  explicit CheckIsDeliveryUnitBrokenResponse(const RepositoryMessage& theMessage)
      : ExistsResponse(theMessage, "CheckIsDeliveryUnitBrokenResponse") {}
};
class ExistsDeliveryUnitResponse : public ExistsResponse {
 public:
  explicit ExistsDeliveryUnitResponse(const RepositoryMessage& theMessage)
      : ExistsResponse(theMessage, "ExistsDeliveryUnitResponse") {}
};
class ExistsObjectResponse : public ExistsResponse {
 public:
  explicit ExistsObjectResponse(const RepositoryMessage& theMessage)
      : ExistsResponse(theMessage, "ExistsObjectResponse") {}
};
class ExistsPackageResponse : public ExistsResponse {
 public:
  explicit ExistsPackageResponse(const RepositoryMessage& theMessage)
      : ExistsResponse(theMessage, "ExistsPackageResponse") {}
};

// changeID: optional, empty.
class CreateChangeResponse : public RepositoryResponse {
 public:
  explicit CreateChangeResponse(const RepositoryMessage& theMessage);
  zqtc::string itsChangeId;
};

// isReverted: optional, "0"; the text as it came.
class DeleteObjectResponse : public RepositoryResponse {
 public:
  explicit DeleteObjectResponse(const RepositoryMessage& theMessage);
  zqtc::string itsIsReverted;
};

// exportSummary: optional, a default summary.
class ExportDeliveryUnitResponse : public RepositoryResponse {
 public:
  explicit ExportDeliveryUnitResponse(const RepositoryMessage& theMessage);
  ExportSummary itsExportSummary;
};

// changes: optional (find) or required (the others).
class ChangesResponse : public RepositoryResponse {
 public:
  ChangesResponse(const RepositoryMessage& theMessage, const char* theName, bool theRequired);
  zqtc::vector<Change> itsChanges;
};
class FindChangesResponse : public ChangesResponse {
 public:
  explicit FindChangesResponse(const RepositoryMessage& theMessage)
      : ChangesResponse(theMessage, "FindChangesResponse", false) {}
};
class GetAffectedChangesResponse : public ChangesResponse {
 public:
  explicit GetAffectedChangesResponse(const RepositoryMessage& theMessage)
      : ChangesResponse(theMessage, "GetAffectedChangesResponse", true) {}
};
class ReadChangesResponse : public ChangesResponse {
 public:
  explicit ReadChangesResponse(const RepositoryMessage& theMessage)
      : ChangesResponse(theMessage, "ReadChangesResponse", true) {}
};

// status: optional, empty.
class GetChangeTrackingStatusResponse : public RepositoryResponse {
 public:
  explicit GetChangeTrackingStatusResponse(const RepositoryMessage& theMessage);
  zqtc::string itsStatus;
};

// contentVendor: optional, empty.
class GetContentVendorResponse : public RepositoryResponse {
 public:
  explicit GetContentVendorResponse(const RepositoryMessage& theMessage);
  zqtc::string itsContentVendor;
};

// version: optional, 0; read as atoi reads it.
class VersionNumberResponse : public RepositoryResponse {
 public:
  VersionNumberResponse(const RepositoryMessage& theMessage, const char* theName);
  std::int32_t itsVersion = 0;
};
class GetDBSchemaVersionResponse : public VersionNumberResponse {
 public:
  explicit GetDBSchemaVersionResponse(const RepositoryMessage& theMessage)
      : VersionNumberResponse(theMessage, "GetDBSchemaVersionResponse") {}
};
class GetNumberOfLatestVersionResponse : public VersionNumberResponse {
 public:
  explicit GetNumberOfLatestVersionResponse(const RepositoryMessage& theMessage)
      : VersionNumberResponse(theMessage, "GetNumberOfLatestVersionResponse") {}
};

// deliveryUnit: required.
class GetDeliveryUnitResponse : public RepositoryResponse {
 public:
  explicit GetDeliveryUnitResponse(const RepositoryMessage& theMessage);
  DeliveryUnit itsDeliveryUnit;
};

// metadata and version: optional, the defaults (an active version).
class GetObjectResponse : public RepositoryResponse {
 public:
  explicit GetObjectResponse(const RepositoryMessage& theMessage);
  objects::ObjectMetaData itsMetaData;
  objects::ObjectVersion itsVersion;
};

// minRequiredVersion and maxVersion: optional, "n/a".
class GetSupportedExportVersionsResponse : public RepositoryResponse {
 public:
  explicit GetSupportedExportVersionsResponse(const RepositoryMessage& theMessage);
  zqtc::string itsMinRequiredVersion;
  zqtc::string itsMaxVersion;
};

// activationID, checkResults, importSummary: all optional.
class ImportFileResponse : public RepositoryResponse {
 public:
  explicit ImportFileResponse(const RepositoryMessage& theMessage);
  zqtc::string itsActivationId;
  zqtc::vector<CheckResult> itsCheckResults;
  ImportSummary itsImportSummary;
};

// importLanguageSummary: optional.
class ImportLanguagesResponse : public RepositoryResponse {
 public:
  explicit ImportLanguagesResponse(const RepositoryMessage& theMessage);
  ImportLanguageSummary itsImportLanguageSummary;
};

// activationID, checkResults, importSummary: all optional.
class ImportMultipleFilesResponse : public RepositoryResponse {
 public:
  explicit ImportMultipleFilesResponse(const RepositoryMessage& theMessage);
  zqtc::string itsActivationId;
  zqtc::vector<CheckResult> itsCheckResults;
  MultipleImportSummary itsImportSummary;
};

// objectTypes: required.
class ListAllObjectTypesResponse : public RepositoryResponse {
 public:
  explicit ListAllObjectTypesResponse(const RepositoryMessage& theMessage);
  zqtc::vector<ObjectType> itsObjectTypes;
};

// deliveryUnits: required.
class ListDeliveryUnitsResponse : public RepositoryResponse {
 public:
  explicit ListDeliveryUnitsResponse(const RepositoryMessage& theMessage);
  zqtc::vector<DeliveryUnitId> itsDeliveryUnits;
};

// history: required; sorted by ascending version number.
class ListHistoryResponse : public RepositoryResponse {
 public:
  explicit ListHistoryResponse(const RepositoryMessage& theMessage);
  zqtc::vector<HistoryEntry> itsHistory;
};

// workspaces: required.
class ListInactiveWorkSpacesResponse : public RepositoryResponse {
 public:
  explicit ListInactiveWorkSpacesResponse(const RepositoryMessage& theMessage);
  zqtc::vector<InactiveWorkSpace> itsWorkSpaces;
};

// objects: required (the find and inactive-list requests).
class ListObjectsResponse : public RepositoryResponse {
 public:
  explicit ListObjectsResponse(const RepositoryMessage& theMessage);
  zqtc::vector<objects::ObjectId> itsObjects;
};

// packages (rootPackages): required, the "package" of each element.
class ListPackagesResponse : public RepositoryResponse {
 public:
  explicit ListPackagesResponse(const RepositoryMessage& theMessage);
  zqtc::vector<zqtc::string> itsPackages;
};
class ListRootPackagesResponse : public RepositoryResponse {
 public:
  explicit ListRootPackagesResponse(const RepositoryMessage& theMessage);
  zqtc::vector<zqtc::string> itsPackages;
};

// successfulObjects and errorObjects: required. Both lists are left unread
// by the parse (their text is checked all the same) and read one element at
// a time, so that a reply of many objects is held as its text: the
// constructor makes each element's object once, to count them (an element
// that is no object, or names no valid object, fails it as a list read
// whole would), and the visits make each again when its turn comes and drop
// it after.
class ReadObjectsResponse : public RepositoryResponse {
 public:
  explicit ReadObjectsResponse(const RepositoryMessage& theMessage);
  std::size_t successfulCount() const noexcept { return itsSuccessfulCount; }
  std::size_t errorCount() const noexcept { return itsErrorCount; }
  // theVisit(const objects::ObjectId&) for each successful (error) object
  // in reply order, while it returns true.
  template <class Visit>
  void forEachSuccessfulObject(Visit&& theVisit) const {
    visitObjects(elements(0), theVisit);
  }
  template <class Visit>
  void forEachErrorObject(Visit&& theVisit) const {
    visitObjects(elements(1), theVisit);
  }

 private:
  template <class Visit>
  static void visitObjects(json::ListReader theElements, Visit& theVisit) {
    for (;;) {
      json::Allocator anAllocator;
      json::Value anElement;
      if (!theElements.next(anElement, anAllocator)) return;
      if (!theVisit(objects::ObjectId(json::asObject(anElement)))) return;
    }
  }

  std::size_t itsSuccessfulCount = 0;
  std::size_t itsErrorCount = 0;
};

// The package's fourteen attributes, from the reply object itself.
class ReadPackageResponse : public RepositoryResponse {
 public:
  explicit ReadPackageResponse(const RepositoryMessage& theMessage);
  Package itsPackage;
};

// undeploySummary: required, with its three counts.
class UnDeployDeliveryUnitResponse : public RepositoryResponse {
 public:
  explicit UnDeployDeliveryUnitResponse(const RepositoryMessage& theMessage);
  zqtc::string itsDeletedObjectsCount;
  zqtc::string itsDeletedPackagesCount;
  zqtc::string itsReassignedPackagesCount;
};

// metadata: optional, the default.
class WriteObjectResponse : public RepositoryResponse {
 public:
  explicit WriteObjectResponse(const RepositoryMessage& theMessage);
  objects::ObjectMetaData itsMetaData;
};

}  // namespace RepositoryAccess
