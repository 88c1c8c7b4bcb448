// The change listings of the list command: the entries of changes as
// workspace file names, each change's entries once each in object-key
// order and the changes one after the other; and the IDs of the changes
// that match the filters, once each in byte order.
#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/commands/command_values.h"
#include "kelp/commands/list_variants.h"
#include "kelp/commands/listing_output.h"
#include "kelp/operations/change_tracking_operations.h"
#include "kelp/repository/change_records.h"
#include "kelp/repository/requests_changes.h"
#include "zqt/base/set.h"

using namespace RepositoryAccess;

namespace {

// The status value, or the first of the flags open, released and
// abandoned that is set.
zqtc::string changeStatus() {
  const zqtc::string& aStatus = getParameterValue(parameters::changeStatus());
  if (!aStatus.empty()) return aStatus;
  if (isParameterSet(parameters::open())) return zqtc::string("1");
  if (isParameterSet(parameters::released())) return zqtc::string("2");
  if (isParameterSet(parameters::abandoned())) return zqtc::string("3");
  return zqtc::string();
}

}  // namespace

namespace list_variants {

void changeEntries() {
  zqtc::vector<Change> aChanges;
  repofun::readChanges(parameterValues(parameters::changeId()), aChanges);
  ListingOutput anOutput;
  for (const Change& aChange : aChanges) {
    printChange(aChange, anOutput.toOutput(), false, false, true);
    if (anOutput.tracing()) printChange(aChange, *anOutput.toTrace(), false, false, true);
  }
}

void changes() {
  ChangeFilter aFilter;
  aFilter.itsChangeId = getParameterValue(parameters::changeId());
  aFilter.itsSrcSystem = getParameterValue(parameters::srcSystem());
  aFilter.itsChangeNumber = getParameterValue(parameters::changeNumber());
  aFilter.itsChangeStatus = changeStatus();
  aFilter.itsContributor = getParameterValue(parameters::contributor());
  aFilter.itsContributionStatus = getParameterValue(parameters::contributorStatus());
  aFilter.itsCreatedBy = getParameterValue(parameters::createdBy());
  aFilter.itsReleasedFrom = getParameterValue(parameters::releasedFrom());
  aFilter.itsReleasedTo = getParameterValue(parameters::releasedTo());
  zqtc::vector<Change> aChanges;
  zqtc::string aChangeIdUsed;
  zqtc::string aContributorUsed;
  repofun::findChanges(aFilter, aChanges, aChangeIdUsed, aContributorUsed);
  zqtc::set<zqtc::string> anIds;
  for (const Change& aChange : aChanges) anIds.insert(aChange.itsHeader.itsChangeId);
  ListingOutput anOutput;
  for (const zqtc::string& anId : anIds) anOutput << anId << "\n";
  anOutput.end();
}

}  // namespace list_variants
