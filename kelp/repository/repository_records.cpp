#include "kelp/repository/repository_records.h"

#include "kelp/objects/object_metadata.h"
#include "kelp/repository/record_members.h"

namespace RepositoryAccess {

DeliveryUnit::DeliveryUnit(const json::Object& theObject)
    : itsName(requiredText(theObject, "name")),
      itsVendor(requiredText(theObject, "vendor")),
      itsCaption(requiredText(theObject, "caption")),
      itsResponsible(requiredText(theObject, "responsible")),
      itsVersion(requiredText(theObject, "version")),
      itsVersionSP(requiredText(theObject, "version_sp")),
      itsVersionPatch(requiredText(theObject, "version_patch")),
      itsLastUpdate(requiredText(theObject, "lastUpdate")),
      itsCtlgId(requiredText(theObject, "ctlgID")),
      itsSpCtlgId(requiredText(theObject, "sp_CTLG_ID")),
      itsCompath(requiredText(theObject, "compath")) {}

DeliveryUnitId::DeliveryUnitId(const json::Object& theObject)
    : itsName(requiredText(theObject, "name")), itsVendor(requiredText(theObject, "vendor")) {}

Package::Package(const json::Object& theObject)
    : itsPackage(requiredText(theObject, "package")),
      itsSrcSystem(requiredText(theObject, "src_system")),
      itsDescription(requiredText(theObject, "description")),
      itsResponsible(requiredText(theObject, "responsible")),
      itsOrigLang(requiredText(theObject, "orig_lang")),
      itsStructural(requiredText(theObject, "structural")),
      itsDeliveryUnit(requiredText(theObject, "delivery_unit")),
      itsDuVendor(requiredText(theObject, "du_vendor")),
      itsTransportable(requiredText(theObject, "transportable")),
      itsContent(requiredText(theObject, "content")),
      itsTextCollection(requiredText(theObject, "text_collection")),
      itsTextStatus(requiredText(theObject, "text_status")),
      itsTextTerminologyDomain(requiredText(theObject, "text_terminology_domain")),
      itsHintsForTranslation(requiredText(theObject, "hints_for_translation")) {}

ObjectType::ObjectType(const json::Object& theObject)
    : itsObjectType(requiredText(theObject, "objectType")),
      itsDescription(requiredText(theObject, "description")),
      itsFileExtension(requiredText(theObject, "fileExtension")),
      itsMimeType(requiredText(theObject, "mimeType")),
      itsIsFileType(optionalFlag(theObject, "isFileType")),
      itsUseCData(optionalFlag(theObject, "useCData")),
      itsUseBData(optionalFlag(theObject, "useBData")) {}

InactiveWorkSpace::InactiveWorkSpace(const json::Object& theObject)
    : itsUser(requiredText(theObject, "user")),
      itsWorkSpace(requiredText(theObject, "workspace")) {}

void readPackageNames(const json::List& theList, zqtc::vector<zqtc::string>& theNames) {
  for (const json::Value& anElement : theList)
    theNames.push_back(requiredText(json::asObject(anElement), "package"));
}

void printDeliveryUnit(const DeliveryUnit& theUnit, zqtc::ostream& theStream) {
  printLabel(theStream, "Delivery Unit           : ", theUnit.itsName);
  printLabel(theStream, "Vendor                  : ", theUnit.itsVendor);
  printLabel(theStream, "Caption                 : ", theUnit.itsCaption);
  printLabel(theStream, "Responsible             : ", theUnit.itsResponsible);
  printLabel(theStream, "Version                 : ", theUnit.itsVersion);
  printLabel(theStream, "Version SP              : ", theUnit.itsVersionSP);
  printLabel(theStream, "Version Patch           : ", theUnit.itsVersionPatch);
  printLabel(theStream, "Last Update             : ", theUnit.itsLastUpdate);
  printLabel(theStream, "CTLG-ID                 : ", theUnit.itsCtlgId);
  printLabel(theStream, "SP-CTLG-ID              : ", theUnit.itsSpCtlgId);
  printLabel(theStream, "Compath                 : ", theUnit.itsCompath);
}

void printPackage(const Package& thePackage, zqtc::ostream& theStream) {
  printLabel(theStream, "Package                 : ", thePackage.itsPackage);
  printLabel(theStream, "Structural              : ", thePackage.itsStructural);
  printLabel(theStream, "Description             : ", thePackage.itsDescription);
  printLabel(theStream, "Responsible             : ", thePackage.itsResponsible);
  theStream << "--\n";
  printLabel(theStream, "Content                 : ", thePackage.itsContent);
  printLabel(theStream, "Source system           : ", thePackage.itsSrcSystem);
  printLabel(theStream, "Transportable           : ", thePackage.itsTransportable);
  theStream << "--\n";
  printLabel(theStream, "Original Language       : ", thePackage.itsOrigLang);
  printLabel(theStream, "Text collection         : ", thePackage.itsTextCollection);
  printLabel(theStream, "Text status             : ", thePackage.itsTextStatus);
  printLabel(theStream, "Text terminology domain : ", thePackage.itsTextTerminologyDomain);
  printLabel(theStream, "Hints for translation   : ", thePackage.itsHintsForTranslation);
  theStream << "--\n";
  printLabel(theStream, "Delivery Unit           : ", thePackage.itsDeliveryUnit);
  printLabel(theStream, "Vendor                  : ", thePackage.itsDuVendor);
}

zqtc::string formatWorkSpaceName(const zqtc::string& theWorkSpace) {
  if (theWorkSpace.empty()) return objects::emptyWorkSpaceName();
  for (char aByte : theWorkSpace)
    if (aByte == ' ') return zqtc::string("\"") + theWorkSpace + zqtc::string("\"");
  return theWorkSpace;
}

}  // namespace RepositoryAccess
