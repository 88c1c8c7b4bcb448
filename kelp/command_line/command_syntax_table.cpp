// The command syntax table, read from the usage lines of the action rows
// in the notation of kelp/command_line/action.h.
#include "kelp/base/sys.h"
#include "kelp/base/utils.h"
#include "kelp/command_line/command_syntax.h"

namespace {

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

namespace {

// The entries of theActions, or with theCommand only those of the action
// of that name (in any case).
CommandSyntaxTable buildSyntaxes(ActionTable theActions, const zqtc::string* theCommand) {
  const bool anAdvanced = sys::getEnv("KELP_ADVANCED") == "yes";
  CommandSyntaxTable aTable;
  for (const Action& anAction : theActions) {
    if (theCommand != nullptr &&
        !utils::equalsIgnoreCase(*theCommand, anAction.itsName().getValue())) {
      continue;
    }
    for (const ActionUsages& anEntry : anAction.itsUsages) {
      zqtc::vector<CommandSyntax> aSyntaxes;
      for (const char* aLine : *anEntry.itsUsages) {
        CommandSyntax aSyntax;
        if (readUsage(aLine, anAdvanced, aSyntax)) aSyntaxes.push_back(aSyntax);
      }
      const zqtc::string aWhat =
          anEntry.itsWhat == nullptr ? zqtc::string() : anEntry.itsWhat().getValue();
      aTable.push_back(ActionSyntax(anAction.itsName().getValue(), aWhat, aSyntaxes));
    }
  }
  return aTable;
}

}  // namespace

CommandSyntaxTable buildCommandSyntaxes(ActionTable theActions) {
  return buildSyntaxes(theActions, nullptr);
}

CommandSyntaxTable buildCommandSyntaxes() { return buildCommandSyntaxes(installedActions()); }

CommandSyntaxTable buildCommandSyntaxesOf(const zqtc::string& theCommand) {
  return buildSyntaxes(installedActions(), &theCommand);
}
