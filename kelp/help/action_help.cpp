// The help command, in its first form: the usages of the command syntax
// table, for all actions or for the one the user names. The help texts and
// the HTML page come with the help module.
#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/utils.h"
#include "kelp/command_line/command_syntax.h"
#include "kelp/commands/command.h"
#include "zqt/base/iostream.h"

namespace {

// Whether one of the entry's usages offers theWhat in its WHAT slot.
bool offersWhat(const ActionSyntax& theEntry, const zqtc::string& theWhat) {
  for (const CommandSyntax& aSyntax : theEntry.itsSyntaxes) {
    if (aSyntax.itsUsageArgs.size() < 2) continue;
    zqtc::string aSlot = aSyntax.itsUsageArgs[1];
    if (aSlot.size() > 2 && aSlot[0] == '[' && aSlot[aSlot.size() - 1] == ']') {
      aSlot = aSlot.substr(1, aSlot.size() - 2);
    }
    zqtc::vector<zqtc::string> anAlternatives;
    utils::split(aSlot, '|', anAlternatives);
    for (const zqtc::string& anAlternative : anAlternatives) {
      if (utils::equalsIgnoreCase(anAlternative, theWhat)) return true;
    }
  }
  return false;
}

// One usage as the help shows it: the action name and the slot texts.
void writeUsage(zqtc::ostream& theStream, const ActionSyntax& theEntry,
                const CommandSyntax& theSyntax) {
  theStream << "  kelp " << theEntry.itsAction;
  for (zqtc::vector<zqtc::string>::size_type i = 1; i < theSyntax.itsUsageArgs.size(); ++i) {
    theStream << " " << theSyntax.itsUsageArgs[i];
  }
  theStream << "\n";
}

}  // namespace

void RepositoryAccess::actionHelp::execute() {
  const zqtc::string anAction = getParameterValue(parameters::what());
  const zqtc::string aWhat = getParameterValue(parameters::helpWhat());
  const CommandSyntaxTable aTable = buildCommandSyntaxes();
  zqtc_adp::stringstream aText;
  bool aFound = false;
  for (const ActionSyntax& anEntry : aTable) {
    if (!anAction.empty() && !utils::equalsIgnoreCase(anEntry.itsAction, anAction)) continue;
    if (!aWhat.empty() && !offersWhat(anEntry, aWhat)) continue;
    for (const CommandSyntax& aSyntax : anEntry.itsSyntaxes) writeUsage(aText, anEntry, aSyntax);
    aFound = true;
  }
  if (!aFound) KELP_FAIL("!apCommandHelpMatches.empty()", "No help found.");
  zqtc::ostream& anOut = zqtc::cout();
  anOut << "Usage: kelp ACTION [WHAT] [OPTION]...\n"
        << "All commandline parameters are case-insensitive.\n"
        << "\n"
        << aText.str() << "\n"
        << "The help texts are not available in this build yet.\n";
  anOut.flush();
}
