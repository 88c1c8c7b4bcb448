#include "kelp/repository/requests_packages.h"

#include "kelp/repository/request_names.h"

namespace RepositoryAccess {

KELP_REQUEST_NAME(CreatePackageRequest, "CreatePackageRequest")
KELP_REQUEST_NAME(DeletePackageRequest, "DeletePackageRequest")
KELP_REQUEST_NAME(ExistsPackageRequest, "ExistsPackageRequest")
KELP_REQUEST_NAME(ListPackagesRequest, "ListPackagesRequest")
KELP_REQUEST_NAME(ListRootPackagesRequest, "ListRootPackagesRequest")
KELP_REQUEST_NAME(ReadPackageRequest, "ReadPackageRequest")
KELP_REQUEST_NAME(UpdatePackageRequest, "UpdatePackageRequest")

namespace {

// The fourteen attributes of the list and update requests.
void allAttributes(RequestBody& theBody, const Package& p) {
  theBody.text("package", p.itsPackage)
      .text("src_system", p.itsSrcSystem)
      .text("description", p.itsDescription)
      .text("responsible", p.itsResponsible)
      .text("orig_lang", p.itsOrigLang)
      .text("structural", p.itsStructural)
      .text("delivery_unit", p.itsDeliveryUnit)
      .text("du_vendor", p.itsDuVendor)
      .text("transportable", p.itsTransportable)
      .text("content", p.itsContent)
      .text("text_collection", p.itsTextCollection)
      .text("text_status", p.itsTextStatus)
      .text("text_terminology_domain", p.itsTextTerminologyDomain)
      .text("hints_for_translation", p.itsHintsForTranslation)
      .end();
}

}  // namespace

void CreatePackageRequest::write(zqtc::ostream& theStream) const {
  const Package& p = itsPackage;
  RequestBody(theStream, "create", "package")
      .text("package", p.itsPackage)
      .text("description", p.itsDescription)
      .text("responsible", p.itsResponsible)
      .text("orig_lang", p.itsOrigLang)
      .text("structural", p.itsStructural)
      .text("delivery_unit", p.itsDeliveryUnit)
      .text("du_vendor", p.itsDuVendor)
      .text("text_collection", p.itsTextCollection)
      .text("text_status", p.itsTextStatus)
      .text("text_terminology_domain", p.itsTextTerminologyDomain)
      .text("hints_for_translation", p.itsHintsForTranslation)
      .constant("texts", "[]")
      .flag("inherit", itsInherit)
      .end();
}

void DeletePackageRequest::write(zqtc::ostream& theStream) const {
  RequestBody(theStream, "delete", "package")
      .text("package", itsPackage)
      .text("ignoreInactiveObjects", itsIgnoreInactiveObjects)
      .text("recursively", itsRecursively)
      .end();
}

void ExistsPackageRequest::write(zqtc::ostream& theStream) const {
  RequestBody(theStream, "exists", "package").text("package", itsPackage).end();
}

void ListPackagesRequest::write(zqtc::ostream& theStream) const {
  RequestBody aBody(theStream, "list", "packages");
  allAttributes(aBody, itsPattern);
}

void ListRootPackagesRequest::write(zqtc::ostream& theStream) const {
  RequestBody(theStream, "list", "rootPackages").end();
}

void ReadPackageRequest::write(zqtc::ostream& theStream) const {
  RequestBody(theStream, "read", "package").text("package", itsPackage).end();
}

void UpdatePackageRequest::write(zqtc::ostream& theStream) const {
  RequestBody aBody(theStream, "update", "package");
  allAttributes(aBody, itsPackage);
}

}  // namespace RepositoryAccess
