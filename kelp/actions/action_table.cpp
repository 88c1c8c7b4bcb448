// kelp's action table: the usage lists, then the rows.
#include "kelp/actions/action_table.h"

#include "kelp/actions/sequence_steps.h"
#include "kelp/actions/sequences.h"
#include "kelp/commands/command.h"

using namespace RepositoryAccess;

namespace {

// The usage lists in the notation of kelp/command_line/action.h, each named
// for the usages it holds, its comment naming the rows that use it.

// activate, revert, takeOver: what kObjectSelection holds, but in
// advanced mode the inactive objects are the default and trackedPackages
// must be named.
const Usages kSelectionInactiveByDefault = {
    "ACTION{action=$,what=inactiveObjects} [inactiveObjects|ios]~inactiveObjects|ios",
    "ACTION{action=$,what=trackedPackages} trackedPackages~[trackedPackages]",
    "ACTION{action=$,what=object} object OBJECT{object=$} OBJECT...{object=$}",
    "ACTION{action=$,what=package} package PACKAGE{package=$} PACKAGE...{package=$}",
    "ACTION{action=$,what=packages} packages PACKAGE{package=$} PACKAGE...{package=$}",
    "+ ACTION{action=$} object{what=object}",
    "+ ACTION{action=$} package{what=package}",
    "+ ACTION{action=$} packages{what=packages}",
    "ACTION{action=$,what=objects} [objects] OBJECT_OR_PACKAGE{object=$} "
    "OBJECT_OR_PACKAGE...{object=$}",
};

// assign: packages and their delivery unit.
const Usages kAssignPackages = {
    "ACTION{action=$,what=package} [package] PACKAGE{package=$} PACKAGE...{package=$} "
    "DELIVERYUNIT{deliveryUnit=$}",
    "+ ACTION{action=$,what=packages} packages PACKAGE{package=$} PACKAGE...{package=$} "
    "DELIVERYUNIT{deliveryUnit=$}",
    "+ ACTION{action=$} package{what=package}",
    "+ ACTION{action=$} packages{what=packages}",
};

// checkOut, commit, discard, mergeTool, push, reBase, resolve: the
// inactive objects, the tracked packages (the default), objects, packages,
// or names of objects and packages.
const Usages kObjectSelection = {
    "ACTION{action=$} inactiveObjects|ios{what=inactiveObjects}",
    "ACTION{action=$,what=trackedPackages} [trackedPackages]",
    "ACTION{action=$,what=object} object OBJECT{object=$} OBJECT...{object=$}",
    "ACTION{action=$,what=package} package PACKAGE{package=$} PACKAGE...{package=$}",
    "ACTION{action=$,what=packages} packages PACKAGE{package=$} PACKAGE...{package=$}",
    "+ ACTION{action=$} object{what=object}",
    "+ ACTION{action=$} package{what=package}",
    "+ ACTION{action=$} packages{what=packages}",
    "ACTION{action=$,what=objects} [objects] OBJECT_OR_PACKAGE{object=$} "
    "OBJECT_OR_PACKAGE...{object=$}",
};

// create workSpace: its path and key.
const Usages kCreateWorkSpace = {
    "ACTION{action=$} workSpace|ws{what=workSpace} WORKSPACEPATH{workSpace=$} [KEY]{key=$}",
    "+ ACTION{action=$} workSpace|ws{what=workSpace}",
};

// create change: its description.
const Usages kCreateChange = {
    "ACTION{action=$} change|ch{what=change} DESCRIPTION{description=$} "
    "DESCRIPTION...{description=$}",
    "+ ACTION{action=$} change|ch{what=change}",
};

// create, delete, update contributor: a change and its contributors.
const Usages kChangeContributors = {
    "ACTION{action=$} contributor|cont{what=contributor} CHANGEID{changeId=$} "
    "CONTRIBUTOR{contributor=$} CONTRIBUTOR...{contributor=$}",
    "+ ACTION{action=$} contributor|cont{what=contributor}",
};

// create, delete, list, show, update deliveryUnit.
const Usages kDeliveryUnits = {
    "ACTION{action=$} deliveryUnit|du{what=deliveryUnit} DELIVERYUNIT{deliveryUnit=$} "
    "DELIVERYUNIT...{deliveryUnit=$}",
    "+ ACTION{action=$} deliveryUnit|du{what=deliveryUnit}",
};

// create, delete, update package: the keyword package or packages and
// the names.
const Usages kPackages = {
    "ACTION{action=$} package{what=package} PACKAGE{package=$} PACKAGE...{package=$}",
    "ACTION{action=$} packages{what=packages} PACKAGE{package=$} PACKAGE...{package=$}",
    "+ ACTION{action=$} package{what=package}",
    "+ ACTION{action=$} packages{what=packages}",
};

// delete, show, update change.
const Usages kChangeIds = {
    "ACTION{action=$} change|ch{what=change} CHANGEID{changeId=$} CHANGEID...{changeId=$}",
    "+ ACTION{action=$} change|ch{what=change}",
};

// delete allInactiveWorkSpaces: of the named users.
const Usages kDeleteAllInactiveWorkSpaces = {
    "ACTION{action=$} allInactiveWorkSpaces|allIWS{what=allInactiveWorkSpaces} "
    "INACTIVEWORKSPACEUSER...{inactiveWorkSpaceUser=$}",
    "+ ACTION{action=$} allInactiveWorkSpaces|allIWS{what=allInactiveWorkSpaces}",
};

// delete inactiveWorkSpace.
const Usages kDeleteInactiveWorkSpace = {
    "ACTION{action=$} inactiveWorkSpace|iws{what=inactiveWorkSpace} "
    "INACTIVEWORKSPACE{inactiveWorkSpace=$} INACTIVEWORKSPACE...{inactiveWorkSpace=$}",
    "+ ACTION{action=$} inactiveWorkSpace|iws{what=inactiveWorkSpace}",
};

// export languages.
const Usages kExportLanguages = {
    "ACTION{action=$} languages|la{what=languages} DELIVERYUNIT{deliveryUnit=$} VENDOR{vendor=$} "
    "FILENAME{fileName=$} LANGUAGE...{language=$}",
    "+ ACTION{action=$} languages|la{what=languages}",
};

// export deliveryUnit: the keyword optional.
const Usages kExportDeliveryUnit = {
    "ACTION{action=$,what=deliveryUnit} [deliveryUnit|du] DELIVERYUNIT{deliveryUnit=$} "
    "[VENDOR]{vendor=$} FILENAME{fileName=$}",
    "+ ACTION{action=$} deliveryUnit|du{what=deliveryUnit}",
};

// help: the action alone, or a subject and an optional WHAT word.
const Usages kHelp = {
    "ACTION{action=$}",
    "ACTION{action=$} ACTION{what=$} [WHAT]{helpWhat=$}",
};

// import languages.
const Usages kImportLanguages = {
    "ACTION{action=$} languages|la{what=languages} FILENAME{fileName=$} FILENAME...{fileName=$}",
    "+ ACTION{action=$} languages|la{what=languages}",
};

// import deliveryUnit: file names, the keyword optional.
const Usages kImportDeliveryUnit = {
    "ACTION{action=$,what=deliveryUnit} [deliveryUnit|du|file] FILENAME{fileName=$} "
    "FILENAME...{fileName=$}",
    "+ ACTION{action=$} deliveryUnit|du|file{what=deliveryUnit}",
};

// list activeObjects.
const Usages kListActiveObjects = {
    "ACTION{action=$} activeObjects|aos{what=activeObjects} [PACKAGE]{package=$}",
};

// list change.
const Usages kListChange = {
    "ACTION{action=$} change|ch{what=change} CHANGEID{changeId=$} CHANGEID...{changeId=$}",
};

// list changes.
const Usages kListChanges = {
    "ACTION{action=$} changes|chs{what=changes}",
};

// list trackedPackages.
const Usages kListTrackedPackages = {
    "ACTION{action=$} trackedPackages{what=trackedPackages}",
};

// list deliveryUnits.
const Usages kListDeliveryUnits = {
    "ACTION{action=$} deliveryUnits|dus{what=deliveryUnits}",
};

// list history.
const Usages kListHistory = {
    "ACTION{action=$} history{what=history} OBJECT{object=$} OBJECT...{object=$}",
    "+ ACTION{action=$} history{what=history}",
};

// list inactiveObjects.
const Usages kListInactiveObjects = {
    "ACTION{action=$} inactiveObjects|ios{what=inactiveObjects} [PACKAGE]{package=$}",
};

// list inactiveWorkSpaces.
const Usages kListInactiveWorkSpaces = {
    "ACTION{action=$} inactiveWorkSpaces|iWS{what=inactiveWorkSpaces} "
    "[INACTIVEWORKSPACEUSER]{inactiveWorkSpaceUser=$}",
};

// list rootPackages.
const Usages kListRootPackages = {
    "ACTION{action=$} rootPackages{what=rootPackages}",
};

// list packages.
const Usages kListPackages = {
    "ACTION{action=$} packages{what=packages} [PACKAGE]{package=$}",
};

// merge changes.
const Usages kMergeChanges = {
    "ACTION{action=$} changes|chs{what=changes} SOURCECHANGEID{sourceChangeId=$} "
    "TARGETCHANGEID{targetChangeId=$}",
    "+ ACTION{action=$} changes|chs{what=changes}",
};

// move: what kObjectSelection holds, each with the source and the target
// change.
const Usages kMoveSelection = {
    "ACTION{action=$,what=inactiveObjects} inactiveObjects|ios SOURCECHANGEID{sourceChangeId=$} "
    "TARGETCHANGEID{targetChangeId=$}",
    "ACTION{action=$,what=trackedPackages} [trackedPackages] SOURCECHANGEID{sourceChangeId=$} "
    "TARGETCHANGEID{targetChangeId=$}",
    "ACTION{action=$,what=object} object SOURCECHANGEID{sourceChangeId=$} "
    "TARGETCHANGEID{targetChangeId=$} OBJECT{object=$} OBJECT...{object=$}",
    "ACTION{action=$,what=package} package SOURCECHANGEID{sourceChangeId=$} "
    "TARGETCHANGEID{targetChangeId=$} PACKAGE{package=$} PACKAGE...{package=$}",
    "ACTION{action=$,what=packages} packages SOURCECHANGEID{sourceChangeId=$} "
    "TARGETCHANGEID{targetChangeId=$} PACKAGE{package=$} PACKAGE...{package=$}",
    "+ ACTION{action=$} object{what=object}",
    "+ ACTION{action=$} package{what=package}",
    "+ ACTION{action=$} packages{what=packages}",
    "ACTION{action=$,what=objects} [objects] SOURCECHANGEID{sourceChangeId=$} "
    "TARGETCHANGEID{targetChangeId=$} OBJECT_OR_PACKAGE{object=$} OBJECT_OR_PACKAGE...{object=$}",
};

// release change: the keyword optional.
const Usages kReleaseChange = {
    "ACTION{action=$,what=change} [change|ch] CHANGEID{changeId=$} CHANGEID...{changeId=$}",
    "+ ACTION{action=$} change|ch{what=change}",
};

// set changeTrackingStatus.
const Usages kSetChangeTrackingStatus = {
    "ACTION{action=$} changeTrackingStatus|cts{what=changeTrackingStatus} "
    "enabled|disabled{changeTrackingStatus=$}",
};

// show changeTrackingStatus.
const Usages kShowChangeTrackingStatus = {
    "ACTION{action=$} changeTrackingStatus|cts{what=changeTrackingStatus}",
};

// show deliveryUnitStatus.
const Usages kShowDeliveryUnitStatus = {
    "ACTION{action=$} deliveryUnitStatus|duStatus{what=deliveryUnitStatus} "
    "DELIVERYUNIT{deliveryUnit=$} DELIVERYUNIT...{deliveryUnit=$}",
};

// show exportVersions.
const Usages kShowExportVersions = {
    "ACTION{action=$} exportVersions|evs{what=exportVersions}",
};

// show package.
const Usages kShowPackage = {
    "ACTION{action=$} package{what=package} PACKAGE{package=$} PACKAGE...{package=$}",
    "+ ACTION{action=$} package{what=package}",
};

// show vendor.
const Usages kShowVendor = {
    "ACTION{action=$} vendor{what=vendor}",
};

// show object: the object and its version, the keyword optional.
const Usages kShowObject = {
    "ACTION{action=$,what=object} [object] OBJECT{object=$} VERSION{version=$}",
    "+ ACTION{action=$} object{what=object}",
};

// status: kObjectSelection with the workspace before its last usage.
const Usages kStatusSelection = {
    "ACTION{action=$} inactiveObjects|ios{what=inactiveObjects}",
    "ACTION{action=$,what=trackedPackages} [trackedPackages]",
    "ACTION{action=$,what=object} object OBJECT{object=$} OBJECT...{object=$}",
    "ACTION{action=$,what=package} package PACKAGE{package=$} PACKAGE...{package=$}",
    "ACTION{action=$,what=packages} packages PACKAGE{package=$} PACKAGE...{package=$}",
    "+ ACTION{action=$} object{what=object}",
    "+ ACTION{action=$} package{what=package}",
    "+ ACTION{action=$} packages{what=packages}",
    "ACTION{action=$,what=workSpace} workSpace|ws",
    "ACTION{action=$,what=objects} [objects] OBJECT_OR_PACKAGE{object=$} "
    "OBJECT_OR_PACKAGE...{object=$}",
};

// track, unTrack allPackages.
const Usages kAllPackages = {
    "ACTION{action=$,what=allPackages} allPackages|rootPackages",
};

// track, unTrack package: the keyword optional.
const Usages kTrackPackages = {
    "ACTION{action=$,what=package} [package|packages] PACKAGE{package=$} PACKAGE...{package=$}",
    "+ ACTION{action=$} package|packages{what=package}",
};

// transport languages.
const Usages kTransportLanguages = {
    "ACTION{action=$} languages|la{what=languages} DELIVERYUNIT{deliveryUnit=$} "
    "DELIVERYUNIT...{deliveryUnit=$}",
    "+ ACTION{action=$} languages|la{what=languages}",
};

// transport deliveryUnit, unDeploy: the keyword optional.
const Usages kTransportDeliveryUnits = {
    "ACTION{action=$,what=deliveryUnit} [deliveryUnit|du] DELIVERYUNIT{deliveryUnit=$} "
    "DELIVERYUNIT...{deliveryUnit=$}",
    "+ ACTION{action=$} deliveryUnit|du{what=deliveryUnit}",
};

// unAssign.
const Usages kUnAssignPackages = {
    "ACTION{action=$,what=package} [package] PACKAGE{package=$} PACKAGE...{package=$}",
    "+ ACTION{action=$,what=packages} packages PACKAGE{package=$} PACKAGE...{package=$}",
    "+ ACTION{action=$} package{what=package}",
    "+ ACTION{action=$} packages{what=packages}",
};

// validate contributor: the keyword optional.
const Usages kValidateContributors = {
    "ACTION{action=$,what=contributor} [contributor|cont] CHANGEID{changeId=$} "
    "CONTRIBUTOR{contributor=$} CONTRIBUTOR...{contributor=$}",
    "+ ACTION{action=$} validate{what=contributor}",
};

// version: the action alone.
const Usages kVersion = {
    "ACTION{action=$}",
};

// The rows: action word, runner (null: the word runs the help), setup flags,
// and the (WHAT keyword, usages) entries in the order the parser tries them.
const Action kActions[] = {
    {&actions::activate,
     &runActivateSequence,
     setup::none,
     {{nullptr, &kSelectionInactiveByDefault}}},
    {&actions::assign, &runAssignSequence, setup::none, {{nullptr, &kAssignPackages}}},
    {&actions::checkOut, &runCheckOutSequence, setup::none, {{nullptr, &kObjectSelection}}},
    {&actions::commit, &runCommand<actionCommit>, setup::none, {{nullptr, &kObjectSelection}}},
    {&actions::create,
     &runCommand<actionCreate>,
     setup::none,
     {{&whats::workSpace, &kCreateWorkSpace},
      {&whats::change, &kCreateChange},
      {&whats::contributor, &kChangeContributors},
      {&whats::deliveryUnit, &kDeliveryUnits},
      {&whats::package, &kPackages}}},
    {&actions::delete_,
     &runDeleteSequence,
     setup::opensWorkSpace | setup::connects,
     {{&whats::change, &kChangeIds},
      {&whats::contributor, &kChangeContributors},
      {&whats::deliveryUnit, &kDeliveryUnits},
      {&whats::allInactiveWorkSpaces, &kDeleteAllInactiveWorkSpaces},
      {&whats::inactiveWorkSpace, &kDeleteInactiveWorkSpace},
      {&whats::package, &kPackages}}},
    {&actions::discard, &runDiscardSequence, setup::none, {{nullptr, &kObjectSelection}}},
    {&actions::export_,
     &runCommand<actionExport>,
     setup::none,
     {{&whats::languages, &kExportLanguages}, {&whats::deliveryUnit, &kExportDeliveryUnit}}},
    {&actions::help, &runCommand<actionHelp>, setup::none, {{nullptr, &kHelp}}},
    {&actions::import,
     &runCommand<actionImport>,
     setup::none,
     {{&whats::languages, &kImportLanguages}, {&whats::deliveryUnit, &kImportDeliveryUnit}}},
    {&actions::list,
     &runCommand<actionList>,
     setup::none,
     {{&whats::activeObjects, &kListActiveObjects},
      {&whats::change, &kListChange},
      {&whats::changes, &kListChanges},
      {&whats::trackedPackages, &kListTrackedPackages},
      {&whats::deliveryUnit, &kDeliveryUnits},
      {&whats::deliveryUnits, &kListDeliveryUnits},
      {&whats::history, &kListHistory},
      {&whats::inactiveObjects, &kListInactiveObjects},
      {&whats::inactiveWorkSpaces, &kListInactiveWorkSpaces},
      {&whats::rootPackages, &kListRootPackages},
      {&whats::packages, &kListPackages}}},
    {&actions::merge, &runCommand<actionMerge>, setup::none, {{&whats::changes, &kMergeChanges}}},
    {&actions::mergeTool, &runMergeToolSequence, setup::none, {{nullptr, &kObjectSelection}}},
    {&actions::move, &runCommand<actionMove>, setup::none, {{nullptr, &kMoveSelection}}},
    {&actions::push, &runPushSequence, setup::none, {{nullptr, &kObjectSelection}}},
    {&actions::reBase, nullptr, setup::none, {{nullptr, &kObjectSelection}}},
    {&actions::release,
     &runCommand<actionRelease>,
     setup::none,
     {{&whats::change, &kReleaseChange}}},
    {&actions::resolve, &runCommand<actionResolve>, setup::none, {{nullptr, &kObjectSelection}}},
    {&actions::revert, &runRevertSequence, setup::none, {{nullptr, &kSelectionInactiveByDefault}}},
    {&actions::set,
     &runCommand<actionSet>,
     setup::none,
     {{&whats::changeTrackingStatus, &kSetChangeTrackingStatus}}},
    {&actions::show,
     &runCommand<actionShow>,
     setup::none,
     {{&whats::change, &kChangeIds},
      {&whats::changeTrackingStatus, &kShowChangeTrackingStatus},
      {&whats::deliveryUnit, &kDeliveryUnits},
      {&whats::deliveryUnitStatus, &kShowDeliveryUnitStatus},
      {&whats::exportVersions, &kShowExportVersions},
      {&whats::package, &kShowPackage},
      {&whats::vendor, &kShowVendor},
      {&whats::object, &kShowObject}}},
    {&actions::status, &runCommand<actionStatus>, setup::none, {{nullptr, &kStatusSelection}}},
    {&actions::takeOver,
     &runTakeOverSequence,
     setup::none,
     {{nullptr, &kSelectionInactiveByDefault}}},
    {&actions::track,
     &runCommand<actionTrack>,
     setup::none,
     {{&whats::allPackages, &kAllPackages}, {&whats::package, &kTrackPackages}}},
    {&actions::transport,
     &runTransportSequence,
     setup::opensWorkSpace,
     {{&whats::languages, &kTransportLanguages}, {&whats::deliveryUnit, &kTransportDeliveryUnits}}},
    {&actions::unAssign, &runUnAssignSequence, setup::none, {{nullptr, &kUnAssignPackages}}},
    {&actions::unDeploy,
     &runCommand<actionUnDeploy>,
     setup::none,
     {{nullptr, &kTransportDeliveryUnits}}},
    {&actions::unTrack,
     &runCommand<actionUnTrack>,
     setup::none,
     {{&whats::allPackages, &kAllPackages}, {&whats::package, &kTrackPackages}}},
    {&actions::update,
     &runCommand<actionUpdate>,
     setup::none,
     {{&whats::change, &kChangeIds},
      {&whats::contributor, &kChangeContributors},
      {&whats::deliveryUnit, &kDeliveryUnits},
      {&whats::package, &kPackages}}},
    {&actions::validate,
     &runCommand<actionValidate>,
     setup::none,
     {{&whats::contributor, &kValidateContributors}}},
    {&actions::version, &runCommand<actionVersion>, setup::none, {{nullptr, &kVersion}}},
};

}  // namespace

ActionTable actionTable() { return ActionTable(kActions); }
