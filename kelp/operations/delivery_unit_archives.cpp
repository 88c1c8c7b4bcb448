// Exporting and importing delivery-unit archives.
#include "kelp/operations/delivery_unit_archives.h"

#include "kelp/base/sys.h"
#include "kelp/base/sys_paths.h"
#include "kelp/operations/delivery_unit_operations.h"
#include "kelp/operations/operation_support.h"
#include "kelp/repository/plain_responses.h"
#include "kelp/repository/responses.h"

namespace repofun {

using namespace RepositoryAccess;

namespace {

template <class Response>
void copyError(const Response& theResponse, ReplyError& theError) {
  theError.itsErrorCode = theResponse.getErrorCode();
  theError.itsErrorMsg = theResponse.getErrorMsg();
  theError.itsErrorArg = theResponse.getErrorArg();
}

zqtc::string fileNameOf(const zqtc::string& thePath) {
  zqtc::string aName;
  sys::getFilePart(thePath, aName);
  return aName;
}

}  // namespace

RCP<zqtc::string> exportDeliveryUnit(const ExportDeliveryUnitArguments& theArguments,
                                     zqtc::string& theNameUsed, zqtc::string& theVendorUsed,
                                     ExportSummary& theSummary) {
  ExportDeliveryUnitArguments anArguments = theArguments;
  normalizeDeliveryUnitName(theArguments.itsDeliveryUnit, anArguments.itsDeliveryUnit);
  anArguments.itsVendor = vendorUsed(anArguments.itsDeliveryUnit, theArguments.itsVendor);
  RCP<RepositoryMessage> aReply = send(ExportDeliveryUnitRequest(anArguments));
  ExportDeliveryUnitResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to export delivery unit (");
  theNameUsed = anArguments.itsDeliveryUnit;
  theVendorUsed = anArguments.itsVendor;
  theSummary = aResponse.itsExportSummary;
  return aReply->getBDATA();
}

RCP<zqtc::string> exportLanguages(const ExportLanguagesArguments& theArguments,
                                  zqtc::string& theNameUsed, zqtc::string& theVendorUsed) {
  ExportLanguagesArguments anArguments = theArguments;
  normalizeDeliveryUnitName(theArguments.itsDeliveryUnit, anArguments.itsDeliveryUnit);
  anArguments.itsVendor = vendorUsed(anArguments.itsDeliveryUnit, theArguments.itsVendor);
  RCP<RepositoryMessage> aReply = send(ExportLanguagesRequest(anArguments));
  ExportLanguagesResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to export languages (");
  theNameUsed = anArguments.itsDeliveryUnit;
  theVendorUsed = anArguments.itsVendor;
  return aReply->getBDATA();
}

void importFile(const zqtc::string& thePath, const ImportOptions& theOptions, ReplyError& theError,
                zqtc::string& theActivationId, std::uint64_t& theFileSize,
                ImportSummary& theSummary, zqtc::vector<CheckResult>& theCheckResults) {
  const Session aSession = inactiveSession();
  RCP<zqtc::string> aContent = sys::readWholeFile(thePath);
  RCP<RepositoryMessage> aReply =
      send(ImportFileRequest(aSession, fileNameOf(thePath), theOptions, aContent));
  ImportFileResponse aResponse(*aReply);
  copyError(aResponse, theError);
  theActivationId = aResponse.itsActivationId;
  theFileSize = aContent->size();
  theSummary = aResponse.itsImportSummary;
  theCheckResults = aResponse.itsCheckResults;
}

void importLanguages(const zqtc::string& thePath, const zqtc::string& theOnlyTestImport,
                     ReplyError& theError, std::uint64_t& theFileSize,
                     ImportLanguageSummary& theSummary) {
  const Session aSession = inactiveSession();
  RCP<zqtc::string> aContent = sys::readWholeFile(thePath);
  RCP<RepositoryMessage> aReply =
      send(ImportLanguagesRequest(aSession, fileNameOf(thePath), theOnlyTestImport, aContent));
  ImportLanguagesResponse aResponse(*aReply);
  copyError(aResponse, theError);
  theFileSize = aContent->size();
  theSummary = aResponse.itsImportLanguageSummary;
}

void importMultipleFiles(const zqtc::vector<zqtc::string>& thePaths,
                         const ImportOptions& theOptions, ReplyError& theError,
                         zqtc::string& theActivationId, zqtc::vector<std::uint64_t>& theFileSizes,
                         MultipleImportSummary& theSummary,
                         zqtc::vector<CheckResult>& theCheckResults) {
  const Session aSession = inactiveSession();
  Attachments aContents;
  for (const zqtc::string& aPath : thePaths) aContents.push_back(sys::readWholeFile(aPath));
  zqtc::vector<zqtc::string> aNames;
  for (const zqtc::string& aPath : thePaths) aNames.push_back(fileNameOf(aPath));
  RCP<RepositoryMessage> aReply =
      send(ImportMultipleFilesRequest(aSession, aNames, theOptions, aContents));
  ImportMultipleFilesResponse aResponse(*aReply);
  copyError(aResponse, theError);
  theActivationId = aResponse.itsActivationId;
  for (const RCP<zqtc::string>& aContent : aContents) theFileSizes.push_back(aContent->size());
  theSummary = aResponse.itsImportSummary;
  theCheckResults = aResponse.itsCheckResults;
}

}  // namespace repofun
