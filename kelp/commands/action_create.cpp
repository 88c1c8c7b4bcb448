// The create command: a workspace (checked against the repository's
// inactive workspace of that name), changes, contributors of a change,
// delivery units and packages, one repository call per name in
// command-line order. Packages created inside a workspace also get their
// directories, made only after every package was created and never outside
// the workspace.
#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/sys.h"
#include "kelp/base/utils.h"
#include "kelp/command_line/statistics.h"
#include "kelp/commands/command.h"
#include "kelp/commands/command_values.h"
#include "kelp/commands/package_directories.h"
#include "kelp/commands/report_lines.h"
#include "kelp/connection/connection.h"
#include "kelp/operations/change_tracking_operations.h"
#include "kelp/operations/delivery_unit_operations.h"
#include "kelp/operations/object_search.h"
#include "kelp/operations/package_operations.h"
#include "kelp/workspace/package_names.h"
#include "kelp/workspace/workspace.h"
#include "zqt/base/set.h"

using namespace RepositoryAccess;

namespace {

void checkNewWorkSpace() {
  const bool aForce = isParameterSet(parameters::force());
  const bool anAdvanced = sys::getEnv("KELP_ADVANCED") == zqtc::string("yes");
  const WorkSpace& aWorkSpace = *WorkSpace::getWorkSpace();
  if (!aForce && !anAdvanced) {
    const Session aSession(Connection::get().getCurrentUser(), aWorkSpace.getWorkSpaceName());
    zqtc::vector<objects::ObjectId> anObjects;
    repofun::listAllInactiveObjects(aSession, anObjects);
    if (!anObjects.empty()) {
      KELP_FAIL("false", "Error: The workspace \""
                             << aWorkSpace.getWorkSpaceName()
                             << "\" is not empty in the Repository (" << anObjects.size()
                             << " inactive object(s) already exist).\n"
                             << "Call \"kelp create workspace\" with the \"-f\" option to create "
                                "the workspace anyway, or choose a new name for it.");
    }
  }
  reportLineAlways("Created workspace \"" + aWorkSpace.getWorkSpaceName() + "\" in directory: \"" +
                   aWorkSpace.getSrcDirName() + "\".");
}

void createChanges() {
  for (const zqtc::string& aDescription : parameterValues(parameters::description())) {
    zqtc::string aChangeId;
    repofun::createChange(aDescription, aChangeId);
    statistics::incCreatedChanges();
    reportLineAlways("Created change: \"" + aChangeId + "\"");
  }
}

void createContributors() {
  const zqtc::string aChangeId = getParameterValue(parameters::changeId());
  for (const zqtc::string& aContributor : parameterValues(parameters::contributor())) {
    zqtc::string aChangeIdUsed;
    zqtc::string aContributorUsed;
    repofun::addContributor(aChangeId, aContributor, aChangeIdUsed, aContributorUsed);
    statistics::incCreatedContributors();
    reportLine("Created contributor: \"" + aContributorUsed + "\" for change \"" + aChangeIdUsed +
               "\"");
  }
}

void createDeliveryUnits() {
  const zqtc::vector<zqtc::string> aNames = parameterValues(parameters::deliveryUnit());
  const zqtc::string aVendor = getParameterValue(parameters::vendor());
  repofun::DeliveryUnitAttributes anAttributes;
  anAttributes.itsCaption = getParameterValue(parameters::caption());
  anAttributes.itsResponsible = getParameterValue(parameters::responsible());
  anAttributes.itsVersion = getParameterValue(parameters::version());
  anAttributes.itsVersionSP = getParameterValue(parameters::versionSP());
  anAttributes.itsVersionPatch = getParameterValue(parameters::versionPatch());
  anAttributes.itsCtlgId = getParameterValue(parameters::ctlgID());
  anAttributes.itsSpCtlgId = getParameterValue(parameters::spCTLGID());
  anAttributes.itsCompath = getParameterValue(parameters::compath());
  for (const zqtc::string& aName : aNames) {
    zqtc::string aNameUsed;
    zqtc::string aVendorUsed;
    repofun::createDeliveryUnit(aName, aVendor, anAttributes, aNameUsed, aVendorUsed);
    statistics::incCreatedDeliveryUnits();
    reportLine("Created delivery unit: \"" + aNameUsed + "\" (vendor: \"" + aVendorUsed + "\")");
  }
}

void createPackages() {
  zqtc::vector<zqtc::string> aPackages;
  normalizePackages(parameterValues(parameters::package()), aPackages);
  const bool anInWorkSpace = WorkSpace::isInWorkSpace();
  // Every directory is known to stay in the workspace before the first
  // package is created.
  zqtc::set<zqtc::string> aDirectories;
  if (anInWorkSpace) {
    for (const zqtc::string& aPackage : aPackages)
      aDirectories.insert(packageDirectoryInWorkSpace(aPackage));
  }
  repofun::NewPackageAttributes anAttributes;
  anAttributes.itsDescription = getParameterValue(parameters::description());
  anAttributes.itsResponsible = getParameterValue(parameters::responsible());
  anAttributes.itsOrigLang = getParameterValue(parameters::origLang());
  anAttributes.itsStructural = getParameterValue(parameters::structural());
  anAttributes.itsDeliveryUnit = getParameterValue(parameters::deliveryUnit());
  anAttributes.itsDuVendor = getParameterValue(parameters::vendor());
  anAttributes.itsTextCollection = getParameterValue(parameters::textCollection());
  anAttributes.itsTextStatus = getParameterValue(parameters::textStatus());
  anAttributes.itsTextTerminologyDomain = getParameterValue(parameters::textTerminologyDomain());
  anAttributes.itsHintsForTranslation = getParameterValue(parameters::hintsForTranslation());
  const bool anInherit = !isParameterSet(parameters::noInherit());
  for (const zqtc::string& aPackage : aPackages) {
    zqtc::string aDeliveryUnit;
    zqtc::string aVendor;
    repofun::createPackageWithAttributes(aPackage, anAttributes, anInherit, aDeliveryUnit, aVendor);
    statistics::incCreatedPackages();
    reportLine("Created package: \"" + aPackage + "\"");
  }
  for (auto aDirectory = aDirectories.rbegin(); aDirectory != aDirectories.rend(); ++aDirectory)
    sys::createDirRecursive(*aDirectory);
}

}  // namespace

void RepositoryAccess::actionCreate::execute() {
  const SharedString aWhat = getParameter(parameters::what());
  if (aWhat.getValue().empty()) {
    KELP_FAIL("!aWhat.getValue().empty()",
              "kelp: Insufficient commandline arguments. See \"kelp help\".");
  }
  if (matchesKeyword(aWhat, whats::workSpace())) {
    WorkSpace::createWorkSpace();
    Connection::connect();
    checkNewWorkSpace();
  } else if (matchesKeyword(aWhat, whats::change())) {
    WorkSpace::openWorkSpace(false);
    Connection::connect();
    createChanges();
  } else if (matchesKeyword(aWhat, whats::contributor())) {
    WorkSpace::openWorkSpace(false);
    Connection::connect();
    createContributors();
  } else if (matchesKeyword(aWhat, whats::deliveryUnit())) {
    WorkSpace::openWorkSpace(false);
    Connection::connect();
    createDeliveryUnits();
  } else if (matchesKeyword(aWhat, whats::package()) || matchesKeyword(aWhat, whats::packages())) {
    WorkSpace::openAndLockWorkSpace();
    Connection::connect();
    createPackages();
  }
}
