// The update command: the description of changes, the comment of a
// change's contributors, the attributes of delivery units and of packages
// (with their sub packages unless noRecursive), one repository call per
// item in command-line order (packages in byte order, each once). An
// attribute not given is sent as "__unset__" and keeps its stored value;
// "__empty__" clears it. The first failure ends the command; the items
// before it stay updated and counted.
#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/utils.h"
#include "kelp/command_line/statistics.h"
#include "kelp/commands/command.h"
#include "kelp/commands/command_values.h"
#include "kelp/commands/workspace_command_support.h"
#include "kelp/connection/connection.h"
#include "kelp/operations/base_operations.h"
#include "kelp/operations/change_tracking_operations.h"
#include "kelp/operations/delivery_unit_operations.h"
#include "kelp/operations/package_operations.h"
#include "kelp/workspace/workspace.h"
#include "zqt/base/set.h"

using namespace RepositoryAccess;
using namespace workspace_commands;

namespace {

const char kUnset[] = "__unset__";

// The attribute's value when it is set ("__empty__" the empty text), else
// "__unset__".
zqtc::string attribute(const SharedString& theName) {
  if (!isParameterSet(theName)) return zqtc::string(kUnset);
  const zqtc::string& aValue = getParameterValue(theName);
  return aValue == "__empty__" ? zqtc::string() : aValue;
}

void updateChanges() {
  const zqtc::string& aDescription = getParameterValue(parameters::description());
  for (const zqtc::string& aChangeId : parameterValues(parameters::changeId())) {
    zqtc::string aChangeIdUsed;
    repofun::editChangeDescription(aChangeId, aDescription, aChangeIdUsed);
    statistics::incUpdatedChanges();
    writeReport("Updated change: \"" + aChangeIdUsed + "\"");
  }
}

void updateContributors() {
  const zqtc::vector<zqtc::string> aContributors = parameterValues(parameters::contributor());
  const zqtc::string& aChangeId = getParameterValue(parameters::changeId());
  const zqtc::string& aDescription = getParameterValue(parameters::description());
  for (const zqtc::string& aContributor : aContributors) {
    zqtc::string aChangeIdUsed;
    zqtc::string aContributorUsed;
    repofun::editContributorComment(aChangeId, aContributor, aDescription, aChangeIdUsed,
                                    aContributorUsed);
    statistics::incUpdatedContributors();
    writeReport("Updated contributor: \"" + aContributorUsed + "\" of change: \"" + aChangeIdUsed +
                "\"");
  }
}

void updateDeliveryUnits() {
  const zqtc::vector<zqtc::string> aNames = parameterValues(parameters::deliveryUnit());
  // The vendor only selects the unit: never cleared, never changed.
  const zqtc::string& aVendor = getParameterValue(parameters::vendor());
  repofun::DeliveryUnitAttributes aFields;
  aFields.itsCaption = attribute(parameters::caption());
  aFields.itsResponsible = attribute(parameters::responsible());
  aFields.itsVersion = attribute(parameters::version());
  aFields.itsVersionSP = attribute(parameters::versionSP());
  aFields.itsVersionPatch = attribute(parameters::versionPatch());
  aFields.itsLastUpdate = attribute(parameters::lastUpdate());
  aFields.itsCtlgId = attribute(parameters::ctlgID());
  aFields.itsSpCtlgId = attribute(parameters::spCTLGID());
  aFields.itsCompath = attribute(parameters::compath());
  for (const zqtc::string& aName : aNames) {
    zqtc::string aNameUsed;
    zqtc::string aVendorUsed;
    if (!repofun::existsDeliveryUnit(aName, aVendor, aNameUsed, aVendorUsed))
      KELP_FAIL("aExists",
                "Delivery unit " << aNameUsed << " " << aVendorUsed << " does not exist.");
    zqtc::string aNameUpdated;
    zqtc::string aVendorUpdated;
    repofun::updateDeliveryUnit(aName, aVendor, aFields, aNameUpdated, aVendorUpdated);
    statistics::incUpdatedDeliveryUnits();
    writeReport("Updated delivery unit: \"" + aNameUsed + "\" (vendor: \"" + aVendorUsed + "\")");
  }
}

// The thirteen attributes; without a vendor, a delivery unit given takes
// the content vendor and a cleared one clears the vendor too.
repofun::PackageAttributes packageFields() {
  repofun::PackageAttributes aFields;
  aFields.itsSrcSystem = attribute(parameters::srcSystem());
  aFields.itsDescription = attribute(parameters::description());
  aFields.itsResponsible = attribute(parameters::responsible());
  aFields.itsOrigLang = attribute(parameters::origLang());
  aFields.itsStructural = attribute(parameters::structural());
  aFields.itsDeliveryUnit = attribute(parameters::deliveryUnit());
  if (isParameterSet(parameters::vendor())) {
    aFields.itsDuVendor = attribute(parameters::vendor());
  } else if (aFields.itsDeliveryUnit.empty() || aFields.itsDeliveryUnit == kUnset) {
    aFields.itsDuVendor = aFields.itsDeliveryUnit;
  } else {
    repofun::getContentVendor(aFields.itsDuVendor);
  }
  aFields.itsTransportable = attribute(parameters::transportable());
  aFields.itsContent = attribute(parameters::content());
  aFields.itsTextCollection = attribute(parameters::textCollection());
  aFields.itsTextStatus = attribute(parameters::textStatus());
  aFields.itsTextTerminologyDomain = attribute(parameters::textTerminologyDomain());
  aFields.itsHintsForTranslation = attribute(parameters::hintsForTranslation());
  return aFields;
}

void updatePackages() {
  zqtc::set<zqtc::string> aPackages;
  repofun::collectPackages(packageArguments(), recursiveSelection(), aPackages);
  const repofun::PackageAttributes aFields = packageFields();
  for (const zqtc::string& aPackage : aPackages) {
    repofun::updatePackage(aPackage, aFields);
    statistics::incUpdatedPackages();
    writeReport("Updated package: \"" + aPackage + "\"");
  }
}

}  // namespace

void RepositoryAccess::actionUpdate::execute() {
  WorkSpace::openWorkSpace(false);
  Connection::connect();
  const SharedString aWhat = requiredWhat();
  if (whatIs(aWhat, whats::change))
    updateChanges();
  else if (whatIs(aWhat, whats::contributor))
    updateContributors();
  else if (whatIs(aWhat, whats::deliveryUnit))
    updateDeliveryUnits();
  else if (whatIs(aWhat, whats::package) || whatIs(aWhat, whats::packages))
    updatePackages();
}
