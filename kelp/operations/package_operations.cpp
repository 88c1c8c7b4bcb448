// Creating, deleting, testing, listing, reading and updating packages.
#include "kelp/operations/package_operations.h"

#include "kelp/operations/delivery_unit_operations.h"
#include "kelp/operations/operation_support.h"
#include "kelp/repository/plain_responses.h"
#include "kelp/repository/requests_packages.h"
#include "kelp/repository/responses.h"

namespace repofun {

using namespace RepositoryAccess;

namespace {

Package packageOf(const zqtc::string& theName, const PackageAttributes& theAttributes) {
  Package aPackage;
  aPackage.itsPackage = theName;
  aPackage.itsSrcSystem = theAttributes.itsSrcSystem;
  aPackage.itsDescription = theAttributes.itsDescription;
  aPackage.itsResponsible = theAttributes.itsResponsible;
  aPackage.itsOrigLang = theAttributes.itsOrigLang;
  aPackage.itsStructural = theAttributes.itsStructural;
  aPackage.itsDeliveryUnit = theAttributes.itsDeliveryUnit;
  aPackage.itsDuVendor = theAttributes.itsDuVendor;
  aPackage.itsTransportable = theAttributes.itsTransportable;
  aPackage.itsContent = theAttributes.itsContent;
  aPackage.itsTextCollection = theAttributes.itsTextCollection;
  aPackage.itsTextStatus = theAttributes.itsTextStatus;
  aPackage.itsTextTerminologyDomain = theAttributes.itsTextTerminologyDomain;
  aPackage.itsHintsForTranslation = theAttributes.itsHintsForTranslation;
  return aPackage;
}

void sendCreate(const Package& thePackage, bool theInherit) {
  RCP<RepositoryMessage> aReply = send(CreatePackageRequest(thePackage, theInherit));
  CreatePackageResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to create package " << thePackage.itsPackage << " (");
}

void sendList(const Package& thePattern, zqtc::set<zqtc::string>& theNames) {
  RCP<RepositoryMessage> aReply = send(ListPackagesRequest(thePattern));
  ListPackagesResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse,
                        "Failed to list packages with name \"" << thePattern.itsPackage << "\" (");
  for (const zqtc::string& aName : aResponse.itsPackages) theNames.insert(aName);
}

}  // namespace

void createPackage(const zqtc::string& thePackage, bool theInherit) {
  Package aPackage;
  aPackage.itsPackage = thePackage;
  aPackage.itsStructural = zqtc::string("0");
  sendCreate(aPackage, theInherit);
}

void createPackageWithAttributes(const zqtc::string& thePackage,
                                 const NewPackageAttributes& theAttributes, bool theInherit,
                                 zqtc::string& theDeliveryUnit, zqtc::string& theVendor) {
  zqtc::string aDeliveryUnit;
  normalizeDeliveryUnitName(theAttributes.itsDeliveryUnit, aDeliveryUnit);
  const zqtc::string aVendor = vendorUsed(aDeliveryUnit, theAttributes.itsDuVendor);
  Package aPackage;
  aPackage.itsPackage = thePackage;
  aPackage.itsDescription = theAttributes.itsDescription;
  aPackage.itsResponsible = theAttributes.itsResponsible;
  aPackage.itsOrigLang = theAttributes.itsOrigLang;
  aPackage.itsStructural = theAttributes.itsStructural;
  aPackage.itsDeliveryUnit = aDeliveryUnit;
  aPackage.itsDuVendor = aVendor;
  aPackage.itsTextCollection = theAttributes.itsTextCollection;
  aPackage.itsTextStatus = theAttributes.itsTextStatus;
  aPackage.itsTextTerminologyDomain = theAttributes.itsTextTerminologyDomain;
  aPackage.itsHintsForTranslation = theAttributes.itsHintsForTranslation;
  sendCreate(aPackage, theInherit);
  theDeliveryUnit = aDeliveryUnit;
  theVendor = aVendor;
}

void deletePackage(const zqtc::string& thePackage, bool theIgnoreInactiveObjects,
                   bool theRecursively) {
  RCP<RepositoryMessage> aReply =
      send(DeletePackageRequest(thePackage, zqtc::string(theIgnoreInactiveObjects ? "1" : "0"),
                                zqtc::string(theRecursively ? "1" : "0")));
  DeletePackageResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to delete package (");
}

bool existsPackage(const zqtc::string& thePackage) {
  RCP<RepositoryMessage> aReply = send(ExistsPackageRequest(thePackage));
  ExistsPackageResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse,
                        "Failed to check whether package \"" << thePackage << "\" exists (");
  return aResponse.itsExists;
}

void listPackages(const zqtc::string& thePattern, const PackageAttributes& theFilters,
                  zqtc::set<zqtc::string>& theNames) {
  Package aPattern = packageOf(thePattern, theFilters);
  normalizeDeliveryUnitName(theFilters.itsDeliveryUnit, aPattern.itsDeliveryUnit);
  sendList(aPattern, theNames);
}

void listPackageAndSubPackages(const zqtc::string& thePackage, zqtc::set<zqtc::string>& theNames) {
  if (!existsPackage(thePackage)) return;
  theNames.insert(thePackage);
  const zqtc::string anAny("*");
  PackageAttributes anyAttribute{anAny, anAny, anAny, anAny, anAny, anAny, anAny,
                                 anAny, anAny, anAny, anAny, anAny, anAny};
  zqtc::string aPattern = thePackage;
  aPattern.append(".*");
  sendList(packageOf(aPattern, anyAttribute), theNames);
}

void listRootPackages(zqtc::set<zqtc::string>& theNames) {
  RCP<RepositoryMessage> aReply = send(ListRootPackagesRequest());
  ListRootPackagesResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to list root packages (");
  for (const zqtc::string& aName : aResponse.itsPackages) theNames.insert(aName);
}

void collectPackages(const zqtc::vector<zqtc::string>& thePackages, bool theRecursive,
                     zqtc::set<zqtc::string>& theNames) {
  for (const zqtc::string& aPackage : thePackages) {
    if (theRecursive) {
      listPackageAndSubPackages(aPackage, theNames);
    } else if (existsPackage(aPackage)) {
      theNames.insert(aPackage);
    }
  }
}

void readPackage(const zqtc::string& thePackage, PackageAttributes& theAttributes) {
  RCP<RepositoryMessage> aReply = send(ReadPackageRequest(thePackage));
  ReadPackageResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to read package \"" << thePackage << "\" (");
  const Package& aRead = aResponse.itsPackage;
  theAttributes = PackageAttributes{
      aRead.itsSrcSystem,          aRead.itsDescription,   aRead.itsResponsible,
      aRead.itsOrigLang,           aRead.itsStructural,    aRead.itsDeliveryUnit,
      aRead.itsDuVendor,           aRead.itsTransportable, aRead.itsContent,
      aRead.itsTextCollection,     aRead.itsTextStatus,    aRead.itsTextTerminologyDomain,
      aRead.itsHintsForTranslation};
}

void updatePackage(const zqtc::string& thePackage, const PackageAttributes& theNewValues) {
  PackageAttributes aCurrent;
  readPackage(thePackage, aCurrent);
  const PackageAttributes& n = theNewValues;
  const PackageAttributes& c = aCurrent;
  PackageAttributes aMerged{unlessUnset(n.itsSrcSystem, c.itsSrcSystem),
                            unlessUnset(n.itsDescription, c.itsDescription),
                            unlessUnset(n.itsResponsible, c.itsResponsible),
                            unlessUnset(n.itsOrigLang, c.itsOrigLang),
                            unlessUnset(n.itsStructural, c.itsStructural),
                            c.itsDeliveryUnit,
                            unlessUnset(n.itsDuVendor, c.itsDuVendor),
                            unlessUnset(n.itsTransportable, c.itsTransportable),
                            unlessUnset(n.itsContent, c.itsContent),
                            unlessUnset(n.itsTextCollection, c.itsTextCollection),
                            unlessUnset(n.itsTextStatus, c.itsTextStatus),
                            unlessUnset(n.itsTextTerminologyDomain, c.itsTextTerminologyDomain),
                            unlessUnset(n.itsHintsForTranslation, c.itsHintsForTranslation)};
  if (!(n.itsDeliveryUnit == "__unset__"))
    normalizeDeliveryUnitName(n.itsDeliveryUnit, aMerged.itsDeliveryUnit);
  RCP<RepositoryMessage> aReply = send(UpdatePackageRequest(packageOf(thePackage, aMerged)));
  UpdatePackageResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to update package \"" << thePackage << "\" (");
}

}  // namespace repofun
