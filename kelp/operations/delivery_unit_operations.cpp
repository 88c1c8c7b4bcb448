// Administering delivery units.
#include "kelp/operations/delivery_unit_operations.h"

#include <cstdlib>

#include "kelp/operations/base_operations.h"
#include "kelp/operations/operation_support.h"
#include "kelp/repository/plain_responses.h"
#include "kelp/repository/requests_delivery_units.h"
#include "kelp/repository/responses.h"

namespace repofun {

using namespace RepositoryAccess;

namespace {

DeliveryUnit unitOf(const zqtc::string& theName, const zqtc::string& theVendor,
                    const DeliveryUnitAttributes& theAttributes) {
  DeliveryUnit aUnit;
  aUnit.itsName = theName;
  aUnit.itsVendor = theVendor;
  aUnit.itsCaption = theAttributes.itsCaption;
  aUnit.itsResponsible = theAttributes.itsResponsible;
  aUnit.itsVersion = theAttributes.itsVersion;
  aUnit.itsVersionSP = theAttributes.itsVersionSP;
  aUnit.itsVersionPatch = theAttributes.itsVersionPatch;
  aUnit.itsLastUpdate = theAttributes.itsLastUpdate;
  aUnit.itsCtlgId = theAttributes.itsCtlgId;
  aUnit.itsSpCtlgId = theAttributes.itsSpCtlgId;
  aUnit.itsCompath = theAttributes.itsCompath;
  return aUnit;
}

// The text read as the C library's atoi reads it (as glibc's atoi does,
// the long value cut to 32 bits, without atoi's undefined overflow),
// sign-extended.
std::int64_t countOf(const zqtc::string& theText) {
  return static_cast<std::int32_t>(std::strtol(theText.c_str(), nullptr, 10));
}

}  // namespace

void normalizeDeliveryUnitName(const zqtc::string& theName, zqtc::string& theCanonical) {
  theCanonical = utils::replaceAll(utils::toUpper(theName), zqtc::string("-"), zqtc::string("_"));
}

zqtc::string vendorUsed(const zqtc::string& theCanonicalName, const zqtc::string& theVendor) {
  if (!theVendor.empty() || theCanonicalName.empty()) return theVendor;
  zqtc::string aVendor;
  getContentVendor(aVendor);
  return aVendor;
}

void createDeliveryUnit(const zqtc::string& theName, const zqtc::string& theVendor,
                        const DeliveryUnitAttributes& theAttributes, zqtc::string& theNameUsed,
                        zqtc::string& theVendorUsed) {
  zqtc::string aName;
  normalizeDeliveryUnitName(theName, aName);
  const zqtc::string aVendor = vendorUsed(aName, theVendor);
  RCP<RepositoryMessage> aReply =
      send(CreateDeliveryUnitRequest(unitOf(aName, aVendor, theAttributes)));
  CreateDeliveryUnitResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to create delivery unit (");
  theNameUsed = aName;
  theVendorUsed = aVendor;
}

void deleteDeliveryUnit(const zqtc::string& theName, const zqtc::string& theVendor) {
  zqtc::string aName;
  normalizeDeliveryUnitName(theName, aName);
  zqtc::string aVendor = theVendor;
  if (aVendor.empty()) getContentVendor(aVendor);
  RCP<RepositoryMessage> aReply = send(DeleteDeliveryUnitRequest(aName, aVendor));
  DeleteDeliveryUnitResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to delete delivery unit (");
}

bool existsDeliveryUnit(const zqtc::string& theName, const zqtc::string& theVendor,
                        zqtc::string& theNameUsed, zqtc::string& theVendorUsed) {
  zqtc::string aName;
  normalizeDeliveryUnitName(theName, aName);
  const zqtc::string aVendor = vendorUsed(aName, theVendor);
  RCP<RepositoryMessage> aReply = send(ExistsDeliveryUnitRequest(aName, aVendor));
  ExistsDeliveryUnitResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to check whether delivery unit \""
                                       << aName << "\" with vendor \"" << theVendor
                                       << "\" exists (");
  theNameUsed = aName;
  theVendorUsed = aVendor;
  return aResponse.itsExists;
}

void getDeliveryUnit(const zqtc::string& theName, const zqtc::string& theVendor,
                     DeliveryUnit& theDeliveryUnit) {
  zqtc::string aName;
  normalizeDeliveryUnitName(theName, aName);
  const zqtc::string aVendor = vendorUsed(aName, theVendor);
  RCP<RepositoryMessage> aReply = send(GetDeliveryUnitRequest(aName, aVendor));
  GetDeliveryUnitResponse aResponse(*aReply);
  if (!accepted(aResponse))
    KELP_REPLY_FAILED(
        "aErrorCode == \"0\"", aResponse,
        "Failed to get delivery unit \"" << aName << "\" (vendor: \"" << aVendor << "\") (");
  theDeliveryUnit = aResponse.itsDeliveryUnit;
}

void listDeliveryUnits(zqtc::vector<DeliveryUnitId>& theDeliveryUnits) {
  RCP<RepositoryMessage> aReply = send(ListDeliveryUnitsRequest());
  ListDeliveryUnitsResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to list delivery units (");
  theDeliveryUnits = aResponse.itsDeliveryUnits;
}

void updateDeliveryUnit(const zqtc::string& theName, const zqtc::string& theVendor,
                        const DeliveryUnitAttributes& theNewValues, zqtc::string& theNameUsed,
                        zqtc::string& theVendorUsed) {
  DeliveryUnit aCurrent;
  getDeliveryUnit(theName, theVendor, aCurrent);
  theNameUsed = aCurrent.itsName;
  theVendorUsed = aCurrent.itsVendor;
  const DeliveryUnitAttributes& n = theNewValues;
  const DeliveryUnitAttributes aMerged{unlessUnset(n.itsCaption, aCurrent.itsCaption),
                                       unlessUnset(n.itsResponsible, aCurrent.itsResponsible),
                                       unlessUnset(n.itsVersion, aCurrent.itsVersion),
                                       unlessUnset(n.itsVersionSP, aCurrent.itsVersionSP),
                                       unlessUnset(n.itsVersionPatch, aCurrent.itsVersionPatch),
                                       unlessUnset(n.itsLastUpdate, aCurrent.itsLastUpdate),
                                       unlessUnset(n.itsCtlgId, aCurrent.itsCtlgId),
                                       unlessUnset(n.itsSpCtlgId, aCurrent.itsSpCtlgId),
                                       unlessUnset(n.itsCompath, aCurrent.itsCompath)};
  RCP<RepositoryMessage> aReply =
      send(UpdateDeliveryUnitRequest(unitOf(aCurrent.itsName, aCurrent.itsVendor, aMerged)));
  UpdateDeliveryUnitResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to update delivery unit: "
                                       << aCurrent.itsName << " " << aCurrent.itsVendor << " (");
}

void unDeployDeliveryUnit(const zqtc::string& theName, const zqtc::string& theVendor,
                          std::int64_t& theDeletedObjects, std::int64_t& theDeletedPackages,
                          std::int64_t& theReassignedPackages) {
  zqtc::string aName;
  normalizeDeliveryUnitName(theName, aName);
  const zqtc::string aVendor = vendorUsed(aName, theVendor);
  RCP<RepositoryMessage> aReply =
      send(UnDeployDeliveryUnitRequest(inactiveSession(), aName, aVendor));
  UnDeployDeliveryUnitResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to undeploy delivery unit \""
                                       << aName << "\" (vendor: \"" << aVendor << "\") (");
  theDeletedObjects = countOf(aResponse.itsDeletedObjectsCount);
  theDeletedPackages = countOf(aResponse.itsDeletedPackagesCount);
  theReassignedPackages = countOf(aResponse.itsReassignedPackagesCount);
}

bool checkIsDeliveryUnitBroken(const zqtc::string& theName, const zqtc::string& theVendor,
                               zqtc::string& theNameUsed, zqtc::string& theVendorUsed) {
  zqtc::string aName;
  normalizeDeliveryUnitName(theName, aName);
  const zqtc::string aVendor = vendorUsed(aName, theVendor);
  RCP<RepositoryMessage> aReply = send(CheckIsDeliveryUnitBrokenRequest(aName, aVendor));
  CheckIsDeliveryUnitBrokenResponse aResponse(*aReply);
  KELP_REQUIRE_ACCEPTED(aResponse, "Failed to check whether delivery unit \""
                                       << aName << "\" with vendor \"" << theVendor
                                       << "\" is broken (");
  theNameUsed = aName;
  theVendorUsed = aVendor;
  return aResponse.itsExists;
}

}  // namespace repofun
