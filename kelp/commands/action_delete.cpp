// The delete command: changes, contributors of a change, delivery units,
// inactive workspaces (named ones of one user, or all of some users) and
// packages, one repository call per item in a fixed order; the first
// failure ends the command, what was deleted before it stays deleted.
// Packages go sub packages first, with their directories in the workspace
// unless the repository deletes recursively; no directory outside the
// workspace is ever touched.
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
#include "kelp/operations/base_operations.h"
#include "kelp/operations/change_tracking_operations.h"
#include "kelp/operations/delivery_unit_operations.h"
#include "kelp/operations/package_operations.h"
#include "kelp/workspace/package_names.h"
#include "kelp/workspace/workspace.h"
#include "zqt/base/map.h"
#include "zqt/base/set.h"

using namespace RepositoryAccess;

namespace {

void deleteChanges() {
  for (const zqtc::string& aChangeId : parameterValues(parameters::changeId())) {
    zqtc::string aChangeIdUsed;
    repofun::deleteChange(aChangeId, aChangeIdUsed);
    statistics::incDeletedChanges();
    reportLine("Deleted change: \"" + aChangeIdUsed + "\"");
  }
}

void deleteContributors() {
  const zqtc::string aChangeId = getParameterValue(parameters::changeId());
  for (const zqtc::string& aContributor : parameterValues(parameters::contributor())) {
    zqtc::string aChangeIdUsed;
    zqtc::string aContributorUsed;
    repofun::removeContributor(aChangeId, aContributor, aChangeIdUsed, aContributorUsed);
    statistics::incDeletedContributors();
    reportLine("Deleted contributor: \"" + aContributorUsed + "\" from change \"" + aChangeIdUsed +
               "\"");
  }
}

void deleteDeliveryUnits() {
  const zqtc::string aVendor = getParameterValue(parameters::vendor());
  for (const zqtc::string& aName : parameterValues(parameters::deliveryUnit())) {
    zqtc::string aNameUsed;
    zqtc::string aVendorUsed;
    const bool anExists = repofun::existsDeliveryUnit(aName, aVendor, aNameUsed, aVendorUsed);
    if (!anExists) {
      KELP_FAIL("aExists",
                "Delivery unit " << aNameUsed << " " << aVendorUsed << " does not exist.");
    }
    repofun::deleteDeliveryUnit(aName, aVendor);
    statistics::incDeletedDeliveryUnits();
    reportLine("Deleted delivery unit: \"" + aNameUsed + "\" (vendor: \"" + aVendorUsed + "\")");
  }
}

void deleteInactiveWorkSpaces(const zqtc::vector<InactiveWorkSpace>& theWorkSpaces) {
  for (const InactiveWorkSpace& anEntry : theWorkSpaces) {
    repofun::deleteInactiveWorkSpace(anEntry.itsUser, anEntry.itsWorkSpace);
    statistics::incDeletedInactiveWorkSpaces();
    reportLine("Deleted inactive workspace: \"" + anEntry.itsWorkSpace + "\" of user \"" +
               anEntry.itsUser + "\"");
  }
}

void deleteAllInactiveWorkSpaces() {
  zqtc::vector<zqtc::string> aUsers = parameterValues(parameters::inactiveWorkSpaceUser());
  if (aUsers.empty()) aUsers.push_back(zqtc::string());
  // Every user's workspaces are listed before the first one goes.
  zqtc::vector<InactiveWorkSpace> aWorkSpaces;
  for (const zqtc::string& aUser : aUsers) {
    zqtc::vector<InactiveWorkSpace> aListed;
    repofun::listInactiveWorkSpaces(aUser, aListed);
    for (const InactiveWorkSpace& anEntry : aListed) aWorkSpaces.push_back(anEntry);
  }
  deleteInactiveWorkSpaces(aWorkSpaces);
}

void deleteNamedInactiveWorkSpaces() {
  zqtc::string aUser = getParameterValue(parameters::inactiveWorkSpaceUser());
  if (aUser.empty()) aUser = Connection::get().getCurrentUser();
  zqtc::vector<InactiveWorkSpace> aWorkSpaces;
  for (const zqtc::string& aName : parameterValues(parameters::inactiveWorkSpace())) {
    InactiveWorkSpace anEntry;
    anEntry.itsUser = aUser;
    anEntry.itsWorkSpace = aName;
    aWorkSpaces.push_back(anEntry);
  }
  deleteInactiveWorkSpaces(aWorkSpaces);
}

void deletePackages() {
  const zqtc::vector<zqtc::string> anArguments = parameterValues(parameters::package());
  const bool aForce = isParameterSet(parameters::force());
  const bool aNoRecursive = isParameterSet(parameters::noRecursive());
  const bool aNoServerRecursion = isParameterSet(parameters::noDeletePackageRecursively());
  // From API version 16 on the repository deletes sub packages itself.
  const bool aServerRecursive = aForce && !aNoRecursive && !aNoServerRecursion &&
                                Connection::get().getRepositoryAPIVersion() >= 16;
  const bool aClientRecursive = !aNoRecursive && !aServerRecursive;
  const bool aRemovesDirectories = !aServerRecursive && WorkSpace::isInWorkSpace();
  zqtc::vector<zqtc::string> aPackages;
  normalizePackages(anArguments, aPackages);
  zqtc::set<zqtc::string> aPackageSet;
  repofun::collectPackages(aPackages, aClientRecursive, aPackageSet);
  if (aPackageSet.empty()) {
    reportLineAlways(zqtc::string("No package to delete."));
    return;
  }
  // The directories, sub packages listed by the repository included, are
  // known to stay in the workspace before the first package goes.
  zqtc::map<zqtc::string, zqtc::string> aDirectories;
  if (aRemovesDirectories) {
    for (const zqtc::string& aPackage : aPackageSet)
      aDirectories[aPackage] = packageDirectoryInWorkSpace(aPackage);
  }
  // Descending, so that a sub package goes before its parent.
  for (auto aPackage = aPackageSet.rbegin(); aPackage != aPackageSet.rend(); ++aPackage) {
    repofun::deletePackage(*aPackage, aForce, aServerRecursive);
    if (aRemovesDirectories) sys::removeDirWithFiles(aDirectories[*aPackage], true);
    statistics::incDeletedPackages();
    reportLine("Deleted package: \"" + *aPackage + "\"" +
               (aServerRecursive ? " (recursively)" : ""));
  }
}

}  // namespace

void RepositoryAccess::actionDelete::execute() {
  const SharedString aWhat = getParameter(parameters::what());
  if (aWhat.getValue().empty()) {
    KELP_FAIL("!aWhat.getValue().empty()",
              "kelp: Insufficient commandline arguments. See \"kelp help\".");
  }
  void (*aDeletion)() = nullptr;
  bool aLocks = false;
  if (matchesKeyword(aWhat, whats::change())) {
    aDeletion = &deleteChanges;
  } else if (matchesKeyword(aWhat, whats::contributor())) {
    aDeletion = &deleteContributors;
  } else if (matchesKeyword(aWhat, whats::deliveryUnit())) {
    aDeletion = &deleteDeliveryUnits;
  } else if (matchesKeyword(aWhat, whats::allInactiveWorkSpaces())) {
    aDeletion = &deleteAllInactiveWorkSpaces;
  } else if (matchesKeyword(aWhat, whats::inactiveWorkSpace())) {
    aDeletion = &deleteNamedInactiveWorkSpaces;
  } else if (matchesKeyword(aWhat, whats::package()) || matchesKeyword(aWhat, whats::packages())) {
    aDeletion = &deletePackages;
    aLocks = true;
  }
  if (aDeletion == nullptr) return;
  if (aLocks) {
    WorkSpace::openAndLockWorkSpace();
    // The run may have opened the workspace without its lock already (the
    // delete sequence does); package deletion holds it all the same.
    if (WorkSpace::isInWorkSpace()) WorkSpace::getWorkSpace()->lock();
  } else {
    WorkSpace::openWorkSpace(false);
  }
  Connection::connect();
  aDeletion();
}
