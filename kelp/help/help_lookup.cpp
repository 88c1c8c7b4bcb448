#include "kelp/help/help_lookup.h"

#include "kelp/base/utils.h"
#include "kelp/help/help_registry.h"
#include "zqt/base/vector.h"

namespace help {

namespace {

using RepositoryAccess::CommandHelp;
using RepositoryAccess::Help;

const char kSeparator[] = "\n<p>---\n";

void setAnchorOnce(const Help& theEntry, zqtc::string& theAnchor) {
  if (theAnchor.empty()) theAnchor = theEntry.getAnchor();
}

template <class Entry>
zqtc::string joinedHtml(const zqtc::vector<const Entry*>& theEntries) {
  zqtc::string aBody;
  for (const Entry* anEntry : theEntries) {
    aBody.append(kSeparator);
    aBody.append(anEntry->writeHtml());
  }
  return aBody;
}

// Whether one of the entry's usages offers theWhat in its WHAT slot: the
// second slot, without the brackets of an optional slot, split at "|".
bool offersWhat(const CommandHelp& theEntry, const zqtc::string& theWhat) {
  for (const CommandSyntax& aSyntax : theEntry.actionSyntax().itsSyntaxes) {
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

[[noreturn]] void noHelp(const char* theCondition) { KELP_FAIL(theCondition, "No help found."); }

}  // namespace

void findHelp(const zqtc::string& theWhat, const zqtc::string& theHelpWhat, bool theBrowse,
              bool theAll, zqtc::string& theBody, zqtc::string& theAnchor) {
  registerAdditionalHelps();
  registerCommandHelps();

  // Topics: a topic named by the word answers alone; browsing takes them all.
  zqtc::vector<const Help*> aTopics;
  for (const Help* aTopic : additionalHelps()) {
    const bool aNamed = utils::equalsIgnoreCase(aTopic->getTitle(), theWhat);
    if (aNamed) setAnchorOnce(*aTopic, theAnchor);
    if (aNamed || theBrowse) aTopics.push_back(aTopic);
  }
  if (aTopics.size() == 1) {
    theBody = aTopics[0]->writeHtml();
  } else if (aTopics.size() > 1) {
    theBody = joinedHtml(aTopics);
  }
  if (!aTopics.empty() && !theBrowse) return;

  // Commands: the action alone names all of its entries, with a WHAT word
  // (or an alias of it) the entries whose usages offer it.
  zqtc::vector<const CommandHelp*> aCommands;
  for (const CommandHelp* aCommand : commandHelps()) {
    const ActionSyntax& aSyntax = aCommand->actionSyntax();
    const bool aNamed = utils::equalsIgnoreCase(aSyntax.itsAction, theWhat) &&
                        (theHelpWhat.empty() || offersWhat(*aCommand, theHelpWhat));
    if (aNamed) setAnchorOnce(*aCommand, theAnchor);
    if (aNamed || theBrowse) aCommands.push_back(aCommand);
  }
  if (aCommands.empty()) noHelp("!apCommandHelpMatches.empty()");

  if (theAll) {
    theBody.append(joinedHtml(aCommands));
  } else if (aCommands.size() == 1) {
    theBody.append(aCommands[0]->writeHtml());
  } else {
    theBody.append("The following help texts are available:\n");
    for (const CommandHelp* aCommand : aCommands) {
      theBody.append("kelp help ");
      theBody.append(aCommand->actionSyntax().itsAction);
      theBody.push_back(' ');
      theBody.append(aCommand->actionSyntax().itsWhat);
      theBody.push_back('\n');
    }
  }
}

void searchHelp(const zqtc::string& theWhat, const zqtc::string& theHelpWhat, bool theAll,
                zqtc::string& theBody, zqtc::string& theAnchor) {
  registerAdditionalHelps();
  registerCommandHelps();

  zqtc::vector<const Help*> aCandidates(additionalHelps());
  for (const CommandHelp* aCommand : commandHelps()) aCandidates.push_back(aCommand);

  // The text searched is what the console shows: no tags, any letter case.
  const zqtc::string aFirst = utils::toUpper(theWhat);
  const zqtc::string aSecond = utils::toUpper(theHelpWhat);
  zqtc::vector<const Help*> aMatches;
  for (const Help* aCandidate : aCandidates) {
    zqtc::string aText;
    utils::stripTags(aCandidate->writeHtml(), aText);
    aText = utils::toUpper(aText);
    if ((aFirst.empty() || aText.find(aFirst) != zqtc::string::npos) &&
        (aSecond.empty() || aText.find(aSecond) != zqtc::string::npos)) {
      aMatches.push_back(aCandidate);
      setAnchorOnce(*aCandidate, theAnchor);
    }
  }
  if (aMatches.empty()) noHelp("!apHelpMatches.empty()");

  if (theAll) {
    theBody = joinedHtml(aMatches);
  } else if (aMatches.size() == 1) {
    theBody = aMatches[0]->writeHtml();
  } else {
    theBody = "The following help texts contain your search:\n";
    for (const Help* aMatch : aMatches) {
      theBody.append("kelp help ");
      theBody.append(aMatch->getTitle());
      theBody.push_back('\n');
    }
  }
}

}  // namespace help
