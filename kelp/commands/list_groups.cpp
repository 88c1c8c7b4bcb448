// The grouped listings of the list command: the delivery units by vendor
// and the inactive workspaces by user, keys and members each once in byte
// order. Narrowed to one vendor (matched exactly) or to one user (a text
// without "*", matched without regard to case) the members are a plain
// list without headers; otherwise every group is its key, ":" and its
// members each after a tab.
#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/utils.h"
#include "kelp/commands/list_variants.h"
#include "kelp/commands/listing_output.h"
#include "kelp/connection/connection.h"
#include "kelp/operations/base_operations.h"
#include "kelp/operations/delivery_unit_operations.h"
#include "kelp/repository/repository_records.h"
#include "zqt/base/map.h"
#include "zqt/base/set.h"

using namespace RepositoryAccess;

namespace {

using Groups = zqtc::map<zqtc::string, zqtc::set<zqtc::string>>;

void addToGroup(Groups& theGroups, const zqtc::string& theKey, const zqtc::string& theMember) {
  theGroups[theKey].insert(theMember);
}

// Every group: its key and ":", then each member after a tab.
void writeGrouped(const Groups& theGroups, zqtc::string (*theShown)(const zqtc::string&)) {
  ListingOutput anOutput;
  for (const auto& aGroup : theGroups) {
    anOutput << aGroup.first << ":\n";
    for (const zqtc::string& aMember : aGroup.second) anOutput << "\t" << theShown(aMember) << "\n";
  }
  anOutput.end();
}

// The members of the groups whose key theMatches, one a line.
void writeMembers(const Groups& theGroups, const zqtc::string& theKey,
                  bool (*theMatches)(const zqtc::string&, const zqtc::string&),
                  zqtc::string (*theShown)(const zqtc::string&)) {
  ListingOutput anOutput;
  for (const auto& aGroup : theGroups) {
    if (!theMatches(aGroup.first, theKey)) continue;
    for (const zqtc::string& aMember : aGroup.second) anOutput << theShown(aMember) << "\n";
  }
  anOutput.end();
}

zqtc::string asItIs(const zqtc::string& theText) { return theText; }

bool exactly(const zqtc::string& theFirst, const zqtc::string& theSecond) {
  return theFirst == theSecond;
}

bool ignoringCase(const zqtc::string& theFirst, const zqtc::string& theSecond) {
  return utils::equalsIgnoreCase(theFirst, theSecond);
}

}  // namespace

namespace list_variants {

void deliveryUnits() {
  const zqtc::string& aVendor = getParameterValue(parameters::vendor());
  zqtc::vector<DeliveryUnitId> aUnits;
  repofun::listDeliveryUnits(aUnits);
  Groups aGroups;
  for (const DeliveryUnitId& aUnit : aUnits) addToGroup(aGroups, aUnit.itsVendor, aUnit.itsName);
  if (aVendor.empty())
    writeGrouped(aGroups, &asItIs);
  else
    writeMembers(aGroups, aVendor, &exactly, &asItIs);
}

void inactiveWorkSpaces() {
  zqtc::string aUser = getParameterValue(parameters::inactiveWorkSpaceUser());
  if (aUser.empty()) aUser = Connection::get().getCurrentUser();
  zqtc::vector<InactiveWorkSpace> aWorkSpaces;
  repofun::listInactiveWorkSpaces(aUser, aWorkSpaces);
  Groups aGroups;
  for (const InactiveWorkSpace& anEntry : aWorkSpaces)
    addToGroup(aGroups, anEntry.itsUser, anEntry.itsWorkSpace);
  if (aUser.find('*') != zqtc::string::npos)
    writeGrouped(aGroups, &formatWorkSpaceName);
  else
    writeMembers(aGroups, aUser, &ignoringCase, &formatWorkSpaceName);
}

}  // namespace list_variants
