#include "kelp/repository/history_records.h"

#include "kelp/base/utils.h"
#include "kelp/repository/record_members.h"

namespace RepositoryAccess {

HistoryEntry::HistoryEntry(const json::Object& theObject)
    : itsActivatedAt(requiredText(theObject, "activateAt")),
      itsActivatedBy(requiredText(theObject, "activatedBy")),
      itsVersionNr(requiredNumber(theObject, "versionId")),
      itsIsDeletion(optionalFlag(theObject, "isDeletion")) {}

ExportHeader::ExportHeader(const json::Object& theObject)
    : itsExportType(requiredText(theObject, "exportType")),
      itsExportVersion(requiredText(theObject, "exportVersion")),
      itsExportTime(requiredText(theObject, "exportTime")),
      itsSourceSystem(requiredText(theObject, "sourceSystem")),
      itsDuCheck(optionalText(theObject, "du_check")) {
  readOptionalTexts(theObject, "languages", itsLanguages);
  itsDeliveryUnit = DeliveryUnit(requiredObject(theObject, "deliveryUnit"));
  itsFrom = optionalText(theObject, "tst_FROM");
  itsTo = optionalText(theObject, "tst_TO");
}

ExportSummary::ExportSummary(const json::Object& theObject)
    : itsDeliveryUnit(requiredObject(theObject, "deliveryUnit")),
      itsExportVersion(optionalText(theObject, "export_version")),
      itsExportTime(optionalText(theObject, "export_time")),
      itsSourceSystem(optionalText(theObject, "sourceSystem")) {
  readRecords(theObject, "packages", itsPackages);
  readRecords(theObject, "objects", itsObjects);
  readOptionalRecords(theObject, "deletedObjects", itsDeletedObjects);
  readOptionalTexts(theObject, "changes", itsChanges);
}

namespace {

// The counts and change id both import summaries read, in reading order.
template <class Summary>
void readCounts(const json::Object& theObject, Summary& theSummary) {
  theSummary.itsRevertCount = requiredText(theObject, "revertCount");
  theSummary.itsImportCount = requiredText(theObject, "importCount");
  theSummary.itsActivateCount = requiredText(theObject, "activateCount");
  theSummary.itsDeleteCount = requiredText(theObject, "deleteCount");
  theSummary.itsChangeId = optionalText(theObject, "changeID");
}

}  // namespace

ImportSummary::ImportSummary(const json::Object& theObject) {
  readCounts(theObject, *this);
  itsHeader = ExportHeader(requiredObject(theObject, "header"));
}

MultipleImportSummary::MultipleImportSummary(const json::Object& theObject) {
  readCounts(theObject, *this);
  readOptionalRecords(theObject, "headers", itsHeaders);
}

ImportLanguageSummary::ImportLanguageSummary(const json::Object& theObject)
    : itsTextCount(requiredText(theObject, "textCount")),
      itsImportCount(requiredText(theObject, "importCount")),
      itsPackageTextCount(requiredText(theObject, "packageTextCount")),
      itsHeader(requiredObject(theObject, "header")) {}

void printHistoryEntry(const HistoryEntry& theEntry, zqtc::ostream& theStream) {
  theStream << '\t' << theEntry.itsVersionNr << '\t' << theEntry.itsActivatedAt << '\t'
            << theEntry.itsActivatedBy;
  if (theEntry.itsIsDeletion) theStream << "\t deletion";
  theStream << '\n';
}

void printExportHeader(const ExportHeader& theHeader, zqtc::ostream& theStream) {
  static const char* const aNames[] = {"1 (delivery unit)", "2 (object list)",
                                       "3 (delivery unit patch)", "4 (language transport)"};
  const zqtc::string& aType = theHeader.itsExportType;
  theStream << "Export type             : ";
  if (aType.size() == 1 && aType[0] >= '1' && aType[0] <= '4')
    theStream << aNames[aType[0] - '1'];
  else
    theStream << aType;
  theStream << '\n';
  printLabel(theStream, "Export version          : ", theHeader.itsExportVersion);
  printLabel(theStream, "Export time             : ", theHeader.itsExportTime);
  printLabel(theStream, "Source system           : ", theHeader.itsSourceSystem);
  printLabel(theStream, "DU check                : ", theHeader.itsDuCheck);
  zqtc::string aLanguages;
  utils::join(theHeader.itsLanguages, ' ', aLanguages);
  printLabel(theStream, "Languages               : ", aLanguages);
  printLabel(theStream, "From                    : ", theHeader.itsFrom);
  printLabel(theStream, "To                      : ", theHeader.itsTo);
  theStream << "--\n";
  printDeliveryUnit(theHeader.itsDeliveryUnit, theStream);
}

void printExportSummary(const ExportSummary& theSummary, zqtc::ostream& theStream) {
  theStream << "Delivery Unit:\n";
  printDeliveryUnit(theSummary.itsDeliveryUnit, theStream);
  theStream << '\n';
  printLabel(theStream, "Export version          : ", theSummary.itsExportVersion);
  printLabel(theStream, "Export time             : ", theSummary.itsExportTime);
  printLabel(theStream, "Source system           : ", theSummary.itsSourceSystem);
  theStream << "\nPackages:\n";
  for (const Package& aPackage : theSummary.itsPackages) {
    printPackage(aPackage, theStream);
    theStream << '\n';
  }
  theStream << "Objects:\n";
  for (const objects::ObjectId& anObject : theSummary.itsObjects) {
    anObject.print(theStream);
    theStream << '\n';
  }
  if (!theSummary.itsDeletedObjects.empty()) {
    theStream << "Deleted objects:\n";
    for (const objects::ObjectId& anObject : theSummary.itsDeletedObjects) {
      anObject.printName(theStream);
      theStream << '\n';
    }
    theStream << '\n';
  }
  if (!theSummary.itsChanges.empty()) {
    theStream << "Changes:\n";
    for (const zqtc::string& aChange : theSummary.itsChanges) theStream << aChange << '\n';
    theStream << '\n';
  }
}

void printImportSummary(const ImportSummary& theSummary, zqtc::ostream& theStream) {
  printLabel(theStream, "Revert count            : ", theSummary.itsRevertCount);
  printLabel(theStream, "Import count            : ", theSummary.itsImportCount);
  printLabel(theStream, "Activate count          : ", theSummary.itsActivateCount);
  printLabel(theStream, "Delete count            : ", theSummary.itsDeleteCount);
  printLabel(theStream, "Change ID               : ", theSummary.itsChangeId);
  theStream << "--\n";
  printExportHeader(theSummary.itsHeader, theStream);
}

void printImportLanguageSummary(const ImportLanguageSummary& theSummary, zqtc::ostream& theStream) {
  printLabel(theStream, "Text count              : ", theSummary.itsTextCount);
  printLabel(theStream, "Import count            : ", theSummary.itsImportCount);
  printLabel(theStream, "Package text count      : ", theSummary.itsPackageTextCount);
  theStream << "--\n";
  printExportHeader(theSummary.itsHeader, theStream);
}

}  // namespace RepositoryAccess
