// The list command: its frame (the workspace opened without its lock, WHAT
// required, the connection made for every variant but trackedPackages)
// and the package listings: the tracked packages of the workspace, the
// packages that match a pattern and the thirteen attribute filters, the
// root packages, and the packages of delivery units. The other variants
// are in list_variants.h. The command writes nothing into the repository
// or the workspace; an unknown WHAT lists nothing.
#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/commands/command.h"
#include "kelp/commands/command_values.h"
#include "kelp/commands/list_variants.h"
#include "kelp/commands/listing_output.h"
#include "kelp/commands/workspace_command_support.h"
#include "kelp/connection/connection.h"
#include "kelp/operations/package_operations.h"
#include "kelp/workspace/package_names.h"
#include "kelp/workspace/workspace.h"
#include "zqt/base/set.h"

using namespace RepositoryAccess;

namespace list_command {
namespace {

void writeNames(const zqtc::set<zqtc::string>& theNames) {
  ListingOutput anOutput;
  for (const zqtc::string& aName : theNames) anOutput << aName << "\n";
  anOutput.end();
}

void listTrackedPackages() { writeNames(WorkSpace::getWorkSpace()->getTrackedPackages()); }

// A filter's value: its first value when it is set (even empty), else "*".
zqtc::string filter(const SharedString& theName) {
  return isParameterSet(theName) ? getParameterValue(theName) : zqtc::string("*");
}

void packages() {
  zqtc::string aPattern = getParameterValue(parameters::package());
  if (!aPattern.empty()) {
    zqtc::string aPackage;
    normalizePackage(aPattern, aPackage);
    aPattern = aPackage;
  }
  repofun::PackageAttributes aFilters;
  aFilters.itsSrcSystem = filter(parameters::srcSystem());
  aFilters.itsDescription = filter(parameters::description());
  aFilters.itsResponsible = filter(parameters::responsible());
  aFilters.itsOrigLang = filter(parameters::origLang());
  aFilters.itsStructural = filter(parameters::structural());
  aFilters.itsDeliveryUnit = filter(parameters::deliveryUnit());
  aFilters.itsDuVendor = filter(parameters::vendor());
  aFilters.itsTransportable = filter(parameters::transportable());
  aFilters.itsContent = filter(parameters::content());
  aFilters.itsTextCollection = filter(parameters::textCollection());
  aFilters.itsTextStatus = filter(parameters::textStatus());
  aFilters.itsTextTerminologyDomain = filter(parameters::textTerminologyDomain());
  aFilters.itsHintsForTranslation = filter(parameters::hintsForTranslation());
  zqtc::set<zqtc::string> aNames;
  repofun::listPackages(aPattern, aFilters, aNames);
  writeNames(aNames);
}

void rootPackages() {
  zqtc::set<zqtc::string> aNames;
  repofun::listRootPackages(aNames);
  writeNames(aNames);
}

// The packages listing once per delivery unit, each its only filter value;
// the parameter keeps the last one.
void deliveryUnitPackages() {
  for (const zqtc::string& aDeliveryUnit : parameterValues(parameters::deliveryUnit())) {
    eraseParameter(parameters::deliveryUnit());
    setParameterValue(parameters::deliveryUnit(), aDeliveryUnit);
    packages();
  }
}

struct Variant {
  NameConstant itsWhat;
  void (*itsRun)();
};

const Variant kVariants[] = {
    {&whats::change, &list_variants::changeEntries},
    {&whats::changes, &list_variants::changes},
    {&whats::deliveryUnits, &list_variants::deliveryUnits},
    {&whats::deliveryUnit, &deliveryUnitPackages},
    {&whats::history, &list_variants::history},
    {&whats::activeObjects, &list_variants::activeObjects},
    {&whats::inactiveObjects, &list_variants::inactiveObjects},
    {&whats::inactiveWorkSpaces, &list_variants::inactiveWorkSpaces},
    {&whats::packages, &packages},
    {&whats::rootPackages, &rootPackages},
};

}  // namespace
}  // namespace list_command

void RepositoryAccess::actionList::execute() {
  using namespace list_command;
  WorkSpace::openWorkSpace(false);
  const SharedString aWhat = workspace_commands::requiredWhat();
  if (workspace_commands::whatIs(aWhat, &whats::trackedPackages)) {
    listTrackedPackages();
    return;
  }
  Connection::connect();
  for (const Variant& aVariant : kVariants) {
    if (workspace_commands::whatIs(aWhat, aVariant.itsWhat)) {
      aVariant.itsRun();
      return;
    }
  }
}
