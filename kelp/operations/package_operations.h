// The repository operations of packages: create, delete, test, list, read
// and update. A package's thirteen attributes (after its name) travel as
// texts as they stand; delivery-unit names in their canonical form
// (delivery_unit_operations.h). Listings insert names into the caller's
// set and never remove any. In an update the text "__unset__" keeps the
// repository's value. Create, delete and update are write requests.
// Failures raise the operation's message (operation_support.h).
#pragma once

#include "kelp/repository/repository_records.h"
#include "zqt/base/set.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace repofun {

// The thirteen attributes of a package after its name, in the order every
// request carries them.
struct PackageAttributes {
  zqtc::string itsSrcSystem;
  zqtc::string itsDescription;
  zqtc::string itsResponsible;
  zqtc::string itsOrigLang;
  zqtc::string itsStructural;
  zqtc::string itsDeliveryUnit;
  zqtc::string itsDuVendor;
  zqtc::string itsTransportable;
  zqtc::string itsContent;
  zqtc::string itsTextCollection;
  zqtc::string itsTextStatus;
  zqtc::string itsTextTerminologyDomain;
  zqtc::string itsHintsForTranslation;
};

// The attributes of a new package.
struct NewPackageAttributes {
  zqtc::string itsDescription;
  zqtc::string itsResponsible;
  zqtc::string itsOrigLang;
  zqtc::string itsStructural;
  zqtc::string itsDeliveryUnit;
  zqtc::string itsDuVendor;
  zqtc::string itsTextCollection;
  zqtc::string itsTextStatus;
  zqtc::string itsTextTerminologyDomain;
  zqtc::string itsHintsForTranslation;
};

// A package that is not structural, with no attributes.
void createPackage(const zqtc::string& thePackage, bool theInherit);
// With the attributes given; the delivery unit is sent in canonical form
// and, when it is not empty and no vendor is given, with the repository's
// content vendor. Both are handed back.
void createPackageWithAttributes(const zqtc::string& thePackage,
                                 const NewPackageAttributes& theAttributes, bool theInherit,
                                 zqtc::string& theDeliveryUnit, zqtc::string& theVendor);
void deletePackage(const zqtc::string& thePackage, bool theIgnoreInactiveObjects,
                   bool theRecursively);
bool existsPackage(const zqtc::string& thePackage);
// The packages matching thePattern and the attribute filters.
void listPackages(const zqtc::string& thePattern, const PackageAttributes& theFilters,
                  zqtc::set<zqtc::string>& theNames);
// thePackage and its sub-packages when it exists; nothing otherwise.
void listPackageAndSubPackages(const zqtc::string& thePackage, zqtc::set<zqtc::string>& theNames);
void listRootPackages(zqtc::set<zqtc::string>& theNames);
// For each of thePackages in order: with theRecursive the package and its
// sub-packages (listPackageAndSubPackages), otherwise the package alone
// when it exists; a package that does not exist adds nothing.
void collectPackages(const zqtc::vector<zqtc::string>& thePackages, bool theRecursive,
                     zqtc::set<zqtc::string>& theNames);
void readPackage(const zqtc::string& thePackage, PackageAttributes& theAttributes);
// Reads the package, then sends every attribute: the new value, or the
// read one where the new value is "__unset__".
void updatePackage(const zqtc::string& thePackage, const PackageAttributes& theNewValues);

}  // namespace repofun
