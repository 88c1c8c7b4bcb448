// The show command: the header and contributors of changes, the change
// tracking status, the attributes of delivery units and whether they are
// broken, the supported export versions, the content of one version of an
// object, the attributes of packages and the content vendor. It connects
// for every WHAT, writes nothing into the repository or the workspace, and
// an empty or unknown WHAT shows nothing. Items named on the command line
// are shown in its order; those before a failing one stay shown.
#include <cstdint>
#include <limits>

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/utils.h"
#include "kelp/commands/command.h"
#include "kelp/commands/command_values.h"
#include "kelp/commands/listing_output.h"
#include "kelp/commands/workspace_command_support.h"
#include "kelp/connection/connection.h"
#include "kelp/objects/object_id.h"
#include "kelp/operations/base_operations.h"
#include "kelp/operations/change_tracking_operations.h"
#include "kelp/operations/delivery_unit_operations.h"
#include "kelp/operations/object_reading.h"
#include "kelp/operations/package_operations.h"
#include "kelp/repository/change_records.h"
#include "kelp/repository/repository_records.h"
#include "kelp/workspace/package_names.h"
#include "kelp/workspace/workspace.h"
#include "zqt/base/sstream.h"

using namespace RepositoryAccess;

namespace show_command {
namespace {

void changes() {
  zqtc::vector<Change> aChanges;
  repofun::readChanges(parameterValues(parameters::changeId()), aChanges);
  ListingOutput anOutput;
  for (const Change& aChange : aChanges) {
    printChange(aChange, anOutput.toOutput(), true, true, false);
    if (anOutput.tracing()) printChange(aChange, *anOutput.toTrace(), true, true, false);
  }
  anOutput.end();
}

void changeTrackingStatus() {
  zqtc::string aStatus;
  repofun::getChangeTrackingStatus(aStatus);
  ListingOutput anOutput;
  anOutput << aStatus << "\n";
  anOutput.end();
}

// A block of several: after an empty line on standard output, without one
// in traceLog.
void writeBlock(const zqtc::string& theBlock) {
  ListingOutput anOutput;
  anOutput.toOutput() << "\n" << theBlock;
  if (anOutput.tracing()) *anOutput.toTrace() << theBlock;
  anOutput.end();
}

void deliveryUnits() {
  const zqtc::string& aVendor = getParameterValue(parameters::vendor());
  for (const zqtc::string& aName : parameterValues(parameters::deliveryUnit())) {
    DeliveryUnit aUnit;
    repofun::getDeliveryUnit(aName, aVendor, aUnit);
    zqtc_adp::stringstream aBlock;
    printDeliveryUnit(aUnit, aBlock);
    writeBlock(aBlock.str());
  }
}

void deliveryUnitStatus() {
  const zqtc::string& aVendor = getParameterValue(parameters::vendor());
  for (const zqtc::string& aName : parameterValues(parameters::deliveryUnit())) {
    zqtc::string aNameUsed;
    zqtc::string aVendorUsed;
    const bool aBroken = repofun::checkIsDeliveryUnitBroken(aName, aVendor, aNameUsed, aVendorUsed);
    ListingOutput anOutput;
    anOutput << aNameUsed << " (" << (aBroken ? "broken" : "ok") << ")\n";
    anOutput.end();
  }
}

void exportVersions() {
  zqtc::string aMinimum;
  zqtc::string aMaximum;
  repofun::getSupportedExportVersions(aMinimum, aMaximum);
  ListingOutput anOutput;
  anOutput << "Minimum required version : " << aMinimum << "\n"
           << "Maximum version          : " << aMaximum << "\n";
  anOutput.end();
}

// The version the value names: a|active, i|inactive (the connected user's
// in the repository workspace named like the open workspace), or a
// historical version by its number.
objects::ObjectVersion chosenVersion(const zqtc::string& theValue) {
  objects::ObjectVersion aVersion;
  if (theValue == "a" || theValue == "active") return aVersion;
  if (theValue == "i" || theValue == "inactive") {
    aVersion.itsVersionType = objects::inactiveVersion;
    aVersion.itsOwner = Connection::get().getCurrentUser();
    aVersion.itsWorkSpace = WorkSpace::getWorkSpace()->getWorkSpaceName();
    return aVersion;
  }
  // Digits only; a number past the 32-bit range names no version there is.
  std::int64_t aNumber = 0;
  bool aValid = utils::isPositiveInteger(theValue);
  for (char aDigit : theValue) {
    if (!aValid) break;
    aNumber = aNumber * 10 + (aDigit - '0');
    aValid = aNumber <= std::numeric_limits<std::int32_t>::max();
  }
  if (!aValid)
    KELP_FAIL("aValidVersion",
              "Invalid version (must be a|active, i|inactive or a historical "
              "version (positive integer)): "
                  << theValue);
  aVersion.itsVersionType = objects::historicalVersion;
  aVersion.itsVersionNr = static_cast<std::int32_t>(aNumber);
  return aVersion;
}

void objectContent() {
  const objects::ObjectVersion aVersion = chosenVersion(getParameterValue(parameters::version()));
  const objects::ObjectId anObject(getParameterValue(parameters::object()));
  const RCP<zqtc::string> aContent = repofun::readObject(anObject, aVersion);
  ListingOutput anOutput;
  anOutput.writeBytes(*aContent);
  anOutput.end();
}

void packages() {
  zqtc::vector<zqtc::string> aPackages;
  normalizePackages(parameterValues(parameters::package()), aPackages);
  for (const zqtc::string& aName : aPackages) {
    repofun::PackageAttributes anAttributes;
    repofun::readPackage(aName, anAttributes);
    const repofun::PackageAttributes& a = anAttributes;
    Package aPackage;
    aPackage.itsPackage = aName;
    aPackage.itsSrcSystem = a.itsSrcSystem;
    aPackage.itsDescription = a.itsDescription;
    aPackage.itsResponsible = a.itsResponsible;
    aPackage.itsOrigLang = a.itsOrigLang;
    aPackage.itsStructural = a.itsStructural;
    aPackage.itsDeliveryUnit = a.itsDeliveryUnit;
    aPackage.itsDuVendor = a.itsDuVendor;
    aPackage.itsTransportable = a.itsTransportable;
    aPackage.itsContent = a.itsContent;
    aPackage.itsTextCollection = a.itsTextCollection;
    aPackage.itsTextStatus = a.itsTextStatus;
    aPackage.itsTextTerminologyDomain = a.itsTextTerminologyDomain;
    aPackage.itsHintsForTranslation = a.itsHintsForTranslation;
    zqtc_adp::stringstream aBlock;
    printPackage(aPackage, aBlock);
    writeBlock(aBlock.str());
  }
}

void vendor() {
  zqtc::string aVendor;
  repofun::getContentVendor(aVendor);
  ListingOutput anOutput;
  anOutput << aVendor << "\n";
  anOutput.end();
}

struct Variant {
  NameConstant itsWhat;
  void (*itsRun)();
};

const Variant kVariants[] = {
    {&whats::change, &changes},
    {&whats::changeTrackingStatus, &changeTrackingStatus},
    {&whats::deliveryUnit, &deliveryUnits},
    {&whats::deliveryUnitStatus, &deliveryUnitStatus},
    {&whats::exportVersions, &exportVersions},
    {&whats::object, &objectContent},
    {&whats::package, &packages},
    {&whats::vendor, &vendor},
};

}  // namespace
}  // namespace show_command

void RepositoryAccess::actionShow::execute() {
  using namespace show_command;
  WorkSpace::openWorkSpace(false);
  Connection::connect();
  const SharedString aWhat = getParameter(parameters::what());
  for (const Variant& aVariant : kVariants) {
    if (workspace_commands::whatIs(aWhat, aVariant.itsWhat)) {
      aVariant.itsRun();
      return;
    }
  }
}
