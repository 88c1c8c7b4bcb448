#include "kelp/repository/requests_delivery_units.h"

#include "kelp/repository/request_names.h"

namespace RepositoryAccess {

KELP_REQUEST_NAME(CheckIsDeliveryUnitBrokenRequest, "CheckIsDeliveryUnitBrokenRequest")
KELP_REQUEST_NAME(CreateDeliveryUnitRequest, "CreateDeliveryUnitRequest")
KELP_REQUEST_NAME(DeleteDeliveryUnitRequest, "DeleteDeliveryUnitRequest")
KELP_REQUEST_NAME(ExistsDeliveryUnitRequest, "ExistsDeliveryUnitRequest")
KELP_REQUEST_NAME(ExportDeliveryUnitRequest, "ExportDeliveryUnitRequest")
KELP_REQUEST_NAME(ExportLanguagesRequest, "ExportLanguagesRequest")
KELP_REQUEST_NAME(GetDeliveryUnitRequest, "GetDeliveryUnitRequest")
KELP_REQUEST_NAME(ImportFileRequest, "ImportFileRequest")
KELP_REQUEST_NAME(ImportLanguagesRequest, "importLanguagesRequest")
KELP_REQUEST_NAME(ImportMultipleFilesRequest, "ImportMultipleFilesRequest")
KELP_REQUEST_NAME(ListDeliveryUnitsRequest, "ListDeliveryUnitRequest")
KELP_REQUEST_NAME(UnDeployDeliveryUnitRequest, "UnDeployDeliveryUnitRequest")
KELP_REQUEST_NAME(UpdateDeliveryUnitRequest, "UpdateDeliveryUnitRequest")

namespace {

RequestBody& unitAttributes(RequestBody& theBody, const DeliveryUnit& theUnit, bool theLastUpdate) {
  theBody.text("name", theUnit.itsName)
      .text("vendor", theUnit.itsVendor)
      .text("caption", theUnit.itsCaption)
      .text("responsible", theUnit.itsResponsible)
      .text("version", theUnit.itsVersion)
      .text("version_sp", theUnit.itsVersionSP)
      .text("version_patch", theUnit.itsVersionPatch);
  if (theLastUpdate) theBody.text("lastUpdate", theUnit.itsLastUpdate);
  return theBody.text("ctlgID", theUnit.itsCtlgId)
      .text("sp_CTLG_ID", theUnit.itsSpCtlgId)
      .text("compath", theUnit.itsCompath);
}

RequestBody& importOptions(RequestBody& theBody, const ImportOptions& theOptions) {
  return theBody.text("forceRemove", theOptions.itsForceRemove)
      .text("autoActivate", theOptions.itsAutoActivate)
      .text("activationMode", theOptions.itsActivationMode)
      .text("onlyTestImport", theOptions.itsOnlyTestImport)
      .text("determineXrefs", theOptions.itsDetermineXrefs);
}

}  // namespace

void DeliveryUnitNameRequest::writeNamed(zqtc::ostream& theStream, const char* theAction,
                                         const char* theWhat) const {
  RequestBody(theStream, theAction, theWhat).text("name", itsName).text("vendor", itsVendor).end();
}

void CheckIsDeliveryUnitBrokenRequest::write(zqtc::ostream& theStream) const {
  writeNamed(theStream, "check", "isDeliveryUnitBroken");
}

void DeleteDeliveryUnitRequest::write(zqtc::ostream& theStream) const {
  writeNamed(theStream, "delete", "deliveryUnit");
}

void ExistsDeliveryUnitRequest::write(zqtc::ostream& theStream) const {
  writeNamed(theStream, "exists", "deliveryUnit");
}

void GetDeliveryUnitRequest::write(zqtc::ostream& theStream) const {
  writeNamed(theStream, "get", "deliveryUnit");
}

void DeliveryUnitAttributesRequest::writeWith(zqtc::ostream& theStream, const char* theAction,
                                              bool theLastUpdate) const {
  RequestBody aBody(theStream, theAction, "deliveryUnit");
  unitAttributes(aBody, itsUnit, theLastUpdate).end();
}

void CreateDeliveryUnitRequest::write(zqtc::ostream& theStream) const {
  writeWith(theStream, "create", false);
}

void UpdateDeliveryUnitRequest::write(zqtc::ostream& theStream) const {
  writeWith(theStream, "update", true);
}

void ExportDeliveryUnitRequest::write(zqtc::ostream& theStream) const {
  const ExportDeliveryUnitArguments& a = itsArguments;
  RequestBody(theStream, "export", a.itsFrom.empty() ? "delivery_unit" : "delivery_unit_patch")
      .text("delivery_unit", a.itsDeliveryUnit)
      .text("du_vendor", a.itsVendor)
      .text("alias", a.itsAlias)
      .constant("file", "\"\"")
      .constant("provide_content", "\"1\"")
      .text("export_summary", a.itsExportSummary)
      .optionalRawText("tst_FROM", a.itsFrom)
      .optionalRawText("tst_TO", a.itsTo)
      .optionalText("released_only", a.itsReleasedOnly)
      .optionalText("du_check", a.itsDuCheck)
      .optionalText("version4Export", a.itsVersion4Export)
      .end();
}

void ExportLanguagesRequest::write(zqtc::ostream& theStream) const {
  const ExportLanguagesArguments& a = itsArguments;
  RequestBody(theStream, "export", "languages")
      .text("delivery_unit", a.itsDeliveryUnit)
      .text("du_vendor", a.itsVendor)
      .text("alias", a.itsAlias)
      .texts("languages", a.itsLanguages)
      .constant("file", "\"\"")
      .constant("provide_content", "\"1\"")
      .optionalText("du_check", a.itsDuCheck)
      .optionalText("version4Export", a.itsVersion4Export)
      .end();
}

void ImportFileRequest::write(zqtc::ostream& theStream) const {
  RequestBody aBody(theStream, "import", "file");
  aBody.session(itsSession).text("filename", itsFileName);
  importOptions(aBody, itsOptions).constant("contentProvided", "\"1\"").end();
}

Attachments ImportFileRequest::getBDATA() const {
  Attachments aContents;
  aContents.push_back(itsContent);
  return aContents;
}

void ImportLanguagesRequest::write(zqtc::ostream& theStream) const {
  RequestBody(theStream, "import", "languages")
      .session(itsSession)
      .text("filename", itsFileName)
      .text("onlyTestImport", itsOnlyTestImport)
      .constant("contentProvided", "\"1\"")
      .end();
}

Attachments ImportLanguagesRequest::getBDATA() const {
  Attachments aContents;
  aContents.push_back(itsContent);
  return aContents;
}

void ImportMultipleFilesRequest::write(zqtc::ostream& theStream) const {
  RequestBody aBody(theStream, "import", "fileList");
  aBody.session(itsSession).texts("fileList", itsFileNames);
  importOptions(aBody, itsOptions).constant("contentProvided", "\"1\"").end();
}

Attachments ImportMultipleFilesRequest::getBDATA() const { return itsContents; }

void ListDeliveryUnitsRequest::write(zqtc::ostream& theStream) const {
  RequestBody(theStream, "get", "allDeliveryUnits").end();
}

void UnDeployDeliveryUnitRequest::write(zqtc::ostream& theStream) const {
  RequestBody(theStream, "undeploy", "delivery_unit")
      .session(itsSession)
      .text("delivery_unit", itsDeliveryUnit)
      .text("du_vendor", itsVendor)
      .end();
}

}  // namespace RepositoryAccess
