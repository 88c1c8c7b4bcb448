// The command syntax table: every usage of every action, as data.
//
// A usage is one line of slots separated by single blanks. A slot is its
// text, or "ADVANCED~NORMAL" for a slot whose text differs in advanced
// mode, optionally followed by its expansion map "{name=value,...}" (value
// "$" for the word the slot takes). A line starting with "+ " is a usage of
// advanced mode only. The entry table at the end names the list each entry
// copies; its order is the order in which the parser tries the entries.
#include <initializer_list>

#include "kelp/command_line/command_syntax.h"
#include "kelp/command_line/sys.h"
#include "kelp/command_line/utils.h"

namespace {

using Usages = std::initializer_list<const char*>;

// Usages of activate, revert and takeOver.
const Usages kList1 = {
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
// assign
const Usages kList2 = {
    "ACTION{action=$,what=package} [package] PACKAGE{package=$} PACKAGE...{package=$} "
    "DELIVERYUNIT{deliveryUnit=$}",
    "+ ACTION{action=$,what=packages} packages PACKAGE{package=$} PACKAGE...{package=$} "
    "DELIVERYUNIT{deliveryUnit=$}",
    "+ ACTION{action=$} package{what=package}",
    "+ ACTION{action=$} packages{what=packages}",
};
// checkOut, commit, discard, mergeTool, push, reBase, resolve
const Usages kList3 = {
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
// create workSpace
const Usages kList4 = {
    "ACTION{action=$} workSpace|ws{what=workSpace} WORKSPACEPATH{workSpace=$} [KEY]{key=$}",
    "+ ACTION{action=$} workSpace|ws{what=workSpace}",
};
// create change
const Usages kList5 = {
    "ACTION{action=$} change|ch{what=change} DESCRIPTION{description=$} "
    "DESCRIPTION...{description=$}",
    "+ ACTION{action=$} change|ch{what=change}",
};
// create, delete and update contributor
const Usages kList6 = {
    "ACTION{action=$} contributor|cont{what=contributor} CHANGEID{changeId=$} "
    "CONTRIBUTOR{contributor=$} CONTRIBUTOR...{contributor=$}",
    "+ ACTION{action=$} contributor|cont{what=contributor}",
};
// create, delete, list, show and update deliveryUnit
const Usages kList7 = {
    "ACTION{action=$} deliveryUnit|du{what=deliveryUnit} DELIVERYUNIT{deliveryUnit=$} "
    "DELIVERYUNIT...{deliveryUnit=$}",
    "+ ACTION{action=$} deliveryUnit|du{what=deliveryUnit}",
};
// create, delete and update package
const Usages kList8 = {
    "ACTION{action=$} package{what=package} PACKAGE{package=$} PACKAGE...{package=$}",
    "ACTION{action=$} packages{what=packages} PACKAGE{package=$} PACKAGE...{package=$}",
    "+ ACTION{action=$} package{what=package}",
    "+ ACTION{action=$} packages{what=packages}",
};
// delete, show and update change
const Usages kList9 = {
    "ACTION{action=$} change|ch{what=change} CHANGEID{changeId=$} CHANGEID...{changeId=$}",
    "+ ACTION{action=$} change|ch{what=change}",
};
// delete allInactiveWorkSpaces
const Usages kList10 = {
    "ACTION{action=$} allInactiveWorkSpaces|allIWS{what=allInactiveWorkSpaces} "
    "INACTIVEWORKSPACEUSER...{inactiveWorkSpaceUser=$}",
    "+ ACTION{action=$} allInactiveWorkSpaces|allIWS{what=allInactiveWorkSpaces}",
};
// delete inactiveWorkSpace
const Usages kList11 = {
    "ACTION{action=$} inactiveWorkSpace|iws{what=inactiveWorkSpace} "
    "INACTIVEWORKSPACE{inactiveWorkSpace=$} INACTIVEWORKSPACE...{inactiveWorkSpace=$}",
    "+ ACTION{action=$} inactiveWorkSpace|iws{what=inactiveWorkSpace}",
};
// export languages
const Usages kList12 = {
    "ACTION{action=$} languages|la{what=languages} DELIVERYUNIT{deliveryUnit=$} VENDOR{vendor=$} "
    "FILENAME{fileName=$} LANGUAGE...{language=$}",
    "+ ACTION{action=$} languages|la{what=languages}",
};
// export deliveryUnit
const Usages kList13 = {
    "ACTION{action=$,what=deliveryUnit} [deliveryUnit|du] DELIVERYUNIT{deliveryUnit=$} "
    "[VENDOR]{vendor=$} FILENAME{fileName=$}",
    "+ ACTION{action=$} deliveryUnit|du{what=deliveryUnit}",
};
// help
const Usages kList14 = {
    "ACTION{action=$}",
    "ACTION{action=$} ACTION{what=$} [WHAT]{helpWhat=$}",
};
// import languages
const Usages kList15 = {
    "ACTION{action=$} languages|la{what=languages} FILENAME{fileName=$} FILENAME...{fileName=$}",
    "+ ACTION{action=$} languages|la{what=languages}",
};
// import deliveryUnit
const Usages kList16 = {
    "ACTION{action=$,what=deliveryUnit} [deliveryUnit|du|file] FILENAME{fileName=$} "
    "FILENAME...{fileName=$}",
    "+ ACTION{action=$} deliveryUnit|du|file{what=deliveryUnit}",
};
// list activeObjects
const Usages kList17 = {
    "ACTION{action=$} activeObjects|aos{what=activeObjects} [PACKAGE]{package=$}",
};
// list change
const Usages kList18 = {
    "ACTION{action=$} change|ch{what=change} CHANGEID{changeId=$} CHANGEID...{changeId=$}",
};
// list changes
const Usages kList19 = {
    "ACTION{action=$} changes|chs{what=changes}",
};
// list trackedPackages
const Usages kList20 = {
    "ACTION{action=$} trackedPackages{what=trackedPackages}",
};
// list deliveryUnits
const Usages kList21 = {
    "ACTION{action=$} deliveryUnits|dus{what=deliveryUnits}",
};
// list history
const Usages kList22 = {
    "ACTION{action=$} history{what=history} OBJECT{object=$} OBJECT...{object=$}",
    "+ ACTION{action=$} history{what=history}",
};
// list inactiveObjects
const Usages kList23 = {
    "ACTION{action=$} inactiveObjects|ios{what=inactiveObjects} [PACKAGE]{package=$}",
};
// list inactiveWorkSpaces
const Usages kList24 = {
    "ACTION{action=$} inactiveWorkSpaces|iWS{what=inactiveWorkSpaces} "
    "[INACTIVEWORKSPACEUSER]{inactiveWorkSpaceUser=$}",
};
// list rootPackages
const Usages kList25 = {
    "ACTION{action=$} rootPackages{what=rootPackages}",
};
// list packages
const Usages kList26 = {
    "ACTION{action=$} packages{what=packages} [PACKAGE]{package=$}",
};
// merge changes
const Usages kList27 = {
    "ACTION{action=$} changes|chs{what=changes} SOURCECHANGEID{sourceChangeId=$} "
    "TARGETCHANGEID{targetChangeId=$}",
    "+ ACTION{action=$} changes|chs{what=changes}",
};
// move
const Usages kList28 = {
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
// release change
const Usages kList29 = {
    "ACTION{action=$,what=change} [change|ch] CHANGEID{changeId=$} CHANGEID...{changeId=$}",
    "+ ACTION{action=$} change|ch{what=change}",
};
// set changeTrackingStatus
const Usages kList30 = {
    "ACTION{action=$} changeTrackingStatus|cts{what=changeTrackingStatus} "
    "enabled|disabled{changeTrackingStatus=$}",
};
// show changeTrackingStatus
const Usages kList31 = {
    "ACTION{action=$} changeTrackingStatus|cts{what=changeTrackingStatus}",
};
// show deliveryUnitStatus
const Usages kList32 = {
    "ACTION{action=$} deliveryUnitStatus|duStatus{what=deliveryUnitStatus} "
    "DELIVERYUNIT{deliveryUnit=$} DELIVERYUNIT...{deliveryUnit=$}",
};
// show exportVersions
const Usages kList33 = {
    "ACTION{action=$} exportVersions|evs{what=exportVersions}",
};
// show package
const Usages kList34 = {
    "ACTION{action=$} package{what=package} PACKAGE{package=$} PACKAGE...{package=$}",
    "+ ACTION{action=$} package{what=package}",
};
// show vendor
const Usages kList35 = {
    "ACTION{action=$} vendor{what=vendor}",
};
// show object
const Usages kList36 = {
    "ACTION{action=$,what=object} [object] OBJECT{object=$} VERSION{version=$}",
    "+ ACTION{action=$} object{what=object}",
};
// status: list 3 with the workspace usage before its last usage
const Usages kList37 = {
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
// track and unTrack allPackages
const Usages kList38 = {
    "ACTION{action=$,what=allPackages} allPackages|rootPackages",
};
// track and unTrack package
const Usages kList39 = {
    "ACTION{action=$,what=package} [package|packages] PACKAGE{package=$} PACKAGE...{package=$}",
    "+ ACTION{action=$} package|packages{what=package}",
};
// transport languages
const Usages kList40 = {
    "ACTION{action=$} languages|la{what=languages} DELIVERYUNIT{deliveryUnit=$} "
    "DELIVERYUNIT...{deliveryUnit=$}",
    "+ ACTION{action=$} languages|la{what=languages}",
};
// transport deliveryUnit, unDeploy
const Usages kList41 = {
    "ACTION{action=$,what=deliveryUnit} [deliveryUnit|du] DELIVERYUNIT{deliveryUnit=$} "
    "DELIVERYUNIT...{deliveryUnit=$}",
    "+ ACTION{action=$} deliveryUnit|du{what=deliveryUnit}",
};
// unAssign
const Usages kList42 = {
    "ACTION{action=$,what=package} [package] PACKAGE{package=$} PACKAGE...{package=$}",
    "+ ACTION{action=$,what=packages} packages PACKAGE{package=$} PACKAGE...{package=$}",
    "+ ACTION{action=$} package{what=package}",
    "+ ACTION{action=$} packages{what=packages}",
};
// validate contributor
const Usages kList43 = {
    "ACTION{action=$,what=contributor} [contributor|cont] CHANGEID{changeId=$} "
    "CONTRIBUTOR{contributor=$} CONTRIBUTOR...{contributor=$}",
    "+ ACTION{action=$} validate{what=contributor}",
};
// version
const Usages kList44 = {
    "ACTION{action=$}",
};

struct Entry {
  const char* itsAction;
  const char* itsWhat;
  const Usages* itsUsages;
};

const Entry kEntries[] = {
    {"activate", "", &kList1},
    {"assign", "", &kList2},
    {"checkOut", "", &kList3},
    {"commit", "", &kList3},
    {"create", "workSpace", &kList4},
    {"create", "change", &kList5},
    {"create", "contributor", &kList6},
    {"create", "deliveryUnit", &kList7},
    {"create", "package", &kList8},
    {"delete", "change", &kList9},
    {"delete", "contributor", &kList6},
    {"delete", "deliveryUnit", &kList7},
    {"delete", "allInactiveWorkSpaces", &kList10},
    {"delete", "inactiveWorkSpace", &kList11},
    {"delete", "package", &kList8},
    {"discard", "", &kList3},
    {"export", "languages", &kList12},
    {"export", "deliveryUnit", &kList13},
    {"help", "", &kList14},
    {"import", "languages", &kList15},
    {"import", "deliveryUnit", &kList16},
    {"list", "activeObjects", &kList17},
    {"list", "change", &kList18},
    {"list", "changes", &kList19},
    {"list", "trackedPackages", &kList20},
    {"list", "deliveryUnit", &kList7},
    {"list", "deliveryUnits", &kList21},
    {"list", "history", &kList22},
    {"list", "inactiveObjects", &kList23},
    {"list", "inactiveWorkSpaces", &kList24},
    {"list", "rootPackages", &kList25},
    {"list", "packages", &kList26},
    {"merge", "changes", &kList27},
    {"mergeTool", "", &kList3},
    {"move", "", &kList28},
    {"push", "", &kList3},
    {"reBase", "", &kList3},
    {"release", "change", &kList29},
    {"resolve", "", &kList3},
    {"revert", "", &kList1},
    {"set", "changeTrackingStatus", &kList30},
    {"show", "change", &kList9},
    {"show", "changeTrackingStatus", &kList31},
    {"show", "deliveryUnit", &kList7},
    {"show", "deliveryUnitStatus", &kList32},
    {"show", "exportVersions", &kList33},
    {"show", "package", &kList34},
    {"show", "vendor", &kList35},
    {"show", "object", &kList36},
    {"status", "", &kList37},
    {"takeOver", "", &kList1},
    {"track", "allPackages", &kList38},
    {"track", "package", &kList39},
    {"transport", "languages", &kList40},
    {"transport", "deliveryUnit", &kList41},
    {"unAssign", "", &kList42},
    {"unDeploy", "", &kList41},
    {"unTrack", "allPackages", &kList38},
    {"unTrack", "package", &kList39},
    {"update", "change", &kList9},
    {"update", "contributor", &kList6},
    {"update", "deliveryUnit", &kList7},
    {"update", "package", &kList8},
    {"validate", "contributor", &kList43},
    {"version", "", &kList44},
};

[[noreturn]] void badLine(const char* theLine) {
  KELP_FAIL("aWellFormed", "Internal error. Malformed command syntax: " << theLine);
}

// Reads the pairs "name=value,..." of an expansion map.
ExpansionMap readExpansions(const char* theLine, const zqtc::string& theText) {
  ExpansionMap aMap;
  zqtc::vector<zqtc::string> aPairs;
  utils::split(theText, ',', aPairs);
  for (const zqtc::string& aPair : aPairs) {
    const zqtc::string::size_type anEquals = aPair.find('=');
    if (anEquals == zqtc::string::npos || anEquals == 0) badLine(theLine);
    if (!aMap.try_emplace(aPair.substr(0, anEquals), aPair.substr(anEquals + 1)).second)
      badLine(theLine);
  }
  return aMap;
}

// One usage line; false when it is of advanced mode only and the mode is
// off.
bool readUsage(const char* theLine, bool theAdvanced, CommandSyntax& theSyntax) {
  zqtc::string aLine(theLine);
  if (aLine.starts_with("+ ", 2)) {
    if (!theAdvanced) return false;
    aLine.erase(0, 2);
  }
  zqtc::vector<zqtc::string> aSlots;
  utils::split(aLine, ' ', aSlots);
  for (const zqtc::string& aSlot : aSlots) {
    zqtc::string aText(aSlot);
    ExpansionMap aMap;
    const zqtc::string::size_type aBrace = aText.find('{');
    if (aBrace != zqtc::string::npos) {
      if (aText[aText.size() - 1] != '}') badLine(theLine);
      aMap = readExpansions(theLine, aText.substr(aBrace + 1, aText.size() - aBrace - 2));
      aText.erase(aBrace, zqtc::string::npos);
    }
    const zqtc::string::size_type aTilde = aText.find('~');
    if (aTilde != zqtc::string::npos) {
      aText = theAdvanced ? aText.substr(0, aTilde) : aText.substr(aTilde + 1);
    }
    if (aText.empty()) badLine(theLine);
    theSyntax.itsUsageArgs.push_back(aText);
    theSyntax.itsExpansionMaps.push_back(aMap);
  }
  return true;
}

}  // namespace

CommandSyntaxTable buildCommandSyntaxes() {
  const bool anAdvanced = sys::getEnv("KELP_ADVANCED") == "yes";
  CommandSyntaxTable aTable;
  for (const Entry& anEntry : kEntries) {
    zqtc::vector<CommandSyntax> aSyntaxes;
    for (const char* aLine : *anEntry.itsUsages) {
      CommandSyntax aSyntax;
      if (readUsage(aLine, anAdvanced, aSyntax)) aSyntaxes.push_back(aSyntax);
    }
    aTable.push_back(
        ActionSyntax(zqtc::string(anEntry.itsAction), zqtc::string(anEntry.itsWhat), aSyntaxes));
  }
  return aTable;
}
