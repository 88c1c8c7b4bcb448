// The repository operations of delivery units: create, delete, test,
// read, list, update, undeploy and the broken test. Names are sent and
// handed back in canonical form; an empty vendor is replaced by the
// repository's content vendor where the name is not empty (the vendor
// rule, one extra request). In an update the text "__unset__" keeps the
// repository's value. Create, delete, update and undeploy are write
// requests. Failures raise the operation's message (operation_support.h).
#pragma once

#include <cstdint>

#include "kelp/repository/repository_records.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace repofun {

// theName upper-cased with every '-' replaced by '_'.
void normalizeDeliveryUnitName(const zqtc::string& theName, zqtc::string& theCanonical);
// theVendor, or the content vendor when theVendor is empty and
// theCanonicalName is not.
zqtc::string vendorUsed(const zqtc::string& theCanonicalName, const zqtc::string& theVendor);

// The nine attributes of a delivery unit beside name and vendor, in their
// fixed order (the last update is not sent on creation).
struct DeliveryUnitAttributes {
  zqtc::string itsCaption;
  zqtc::string itsResponsible;
  zqtc::string itsVersion;
  zqtc::string itsVersionSP;
  zqtc::string itsVersionPatch;
  zqtc::string itsLastUpdate;
  zqtc::string itsCtlgId;
  zqtc::string itsSpCtlgId;
  zqtc::string itsCompath;
};

void createDeliveryUnit(const zqtc::string& theName, const zqtc::string& theVendor,
                        const DeliveryUnitAttributes& theAttributes, zqtc::string& theNameUsed,
                        zqtc::string& theVendorUsed);
// Asks for the content vendor whenever theVendor is empty.
void deleteDeliveryUnit(const zqtc::string& theName, const zqtc::string& theVendor);
bool existsDeliveryUnit(const zqtc::string& theName, const zqtc::string& theVendor,
                        zqtc::string& theNameUsed, zqtc::string& theVendorUsed);
// All eleven attributes as the repository holds them.
void getDeliveryUnit(const zqtc::string& theName, const zqtc::string& theVendor,
                     RepositoryAccess::DeliveryUnit& theDeliveryUnit);
void listDeliveryUnits(zqtc::vector<RepositoryAccess::DeliveryUnitId>& theDeliveryUnits);
// Reads the delivery unit (its name and vendor into the outputs), then
// sends every attribute merged; addressed by the repository's name and
// vendor.
void updateDeliveryUnit(const zqtc::string& theName, const zqtc::string& theVendor,
                        const DeliveryUnitAttributes& theNewValues, zqtc::string& theNameUsed,
                        zqtc::string& theVendorUsed);
// The counts of the undeployment, read as atoi reads them.
void unDeployDeliveryUnit(const zqtc::string& theName, const zqtc::string& theVendor,
                          std::int64_t& theDeletedObjects, std::int64_t& theDeletedPackages,
                          std::int64_t& theReassignedPackages);
// True when the repository says the delivery unit is broken.
bool checkIsDeliveryUnitBroken(const zqtc::string& theName, const zqtc::string& theVendor,
                               zqtc::string& theNameUsed, zqtc::string& theVendorUsed);

}  // namespace repofun
