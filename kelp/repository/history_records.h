// An object's history entries, and the summaries of exports and imports
// (the header of an exported archive, the export summary, the summaries of
// importing one archive, several archives and a language archive), read by
// the rules of record_members.h, with their printers. The counts of the
// import summaries are texts, kept and printed as the repository sent them.
#pragma once

#include <cstdint>

#include "kelp/json/json.h"
#include "kelp/objects/object_id.h"
#include "kelp/repository/repository_records.h"
#include "zqt/base/ostream.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace RepositoryAccess {

struct HistoryEntry {
  HistoryEntry() = default;
  explicit HistoryEntry(const json::Object& theObject);

  zqtc::string itsActivatedAt;    // "activateAt"
  zqtc::string itsActivatedBy;    // "activatedBy"
  std::int32_t itsVersionNr = 0;  // "versionId"
  bool itsIsDeletion = false;     // "isDeletion", optional
};

struct ExportHeader {
  ExportHeader() = default;
  explicit ExportHeader(const json::Object& theObject);

  zqtc::string itsExportType;  // "exportType": 1 delivery unit, 2 object list, 3 patch, 4 languages
  zqtc::string itsExportVersion;            // "exportVersion"
  zqtc::string itsExportTime;               // "exportTime"
  zqtc::string itsSourceSystem;             // "sourceSystem"
  zqtc::string itsDuCheck;                  // "du_check", optional
  zqtc::vector<zqtc::string> itsLanguages;  // "languages", optional
  DeliveryUnit itsDeliveryUnit;             // "deliveryUnit"
  zqtc::string itsFrom;                     // "tst_FROM", optional
  zqtc::string itsTo;                       // "tst_TO", optional
};

struct ExportSummary {
  ExportSummary() = default;
  explicit ExportSummary(const json::Object& theObject);

  DeliveryUnit itsDeliveryUnit;                       // "deliveryUnit"
  zqtc::string itsExportVersion;                      // "export_version", optional
  zqtc::string itsExportTime;                         // "export_time", optional
  zqtc::string itsSourceSystem;                       // "sourceSystem", optional
  zqtc::vector<Package> itsPackages;                  // "packages"
  zqtc::vector<objects::ObjectId> itsObjects;         // "objects"
  zqtc::vector<objects::ObjectId> itsDeletedObjects;  // "deletedObjects", optional
  zqtc::vector<zqtc::string> itsChanges;              // "changes", optional
};

struct ImportSummary {
  ImportSummary() = default;
  explicit ImportSummary(const json::Object& theObject);

  zqtc::string itsRevertCount;
  zqtc::string itsDeleteCount;
  zqtc::string itsImportCount;
  zqtc::string itsActivateCount;
  zqtc::string itsChangeId;  // optional
  ExportHeader itsHeader;
};

struct MultipleImportSummary {
  MultipleImportSummary() = default;
  explicit MultipleImportSummary(const json::Object& theObject);

  zqtc::string itsRevertCount;
  zqtc::string itsDeleteCount;
  zqtc::string itsImportCount;
  zqtc::string itsActivateCount;
  zqtc::string itsChangeId;               // optional
  zqtc::vector<ExportHeader> itsHeaders;  // optional

  // The i-th header belongs to the i-th archive sent; a reply may hold
  // fewer headers than archives.
  const zqtc::vector<ExportHeader>& getImportHeaders() const noexcept { return itsHeaders; }
};

struct ImportLanguageSummary {
  ImportLanguageSummary() = default;
  explicit ImportLanguageSummary(const json::Object& theObject);

  zqtc::string itsTextCount;         // "textCount"
  zqtc::string itsImportCount;       // "importCount"
  zqtc::string itsPackageTextCount;  // "packageTextCount"
  ExportHeader itsHeader;            // "header"
};

// A tab, the version number, a tab, the time, a tab, the user, "\t
// deletion" for a deletion, a line end.
void printHistoryEntry(const HistoryEntry& theEntry, zqtc::ostream& theStream);
void printExportHeader(const ExportHeader& theHeader, zqtc::ostream& theStream);
void printExportSummary(const ExportSummary& theSummary, zqtc::ostream& theStream);
void printImportSummary(const ImportSummary& theSummary, zqtc::ostream& theStream);
void printImportLanguageSummary(const ImportLanguageSummary& theSummary, zqtc::ostream& theStream);

}  // namespace RepositoryAccess
