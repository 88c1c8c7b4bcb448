#include "kelp/command_line/command_syntax.h"

#include <string>

#include "basisclient/ascii_case.h"
#include "kelp/base/names.h"
#include "kelp/base/utils.h"

namespace {

// A slot text read by the rules of the model.
struct Slot {
  bool itsRepeatable = false;
  bool itsOptional = false;
  bool itsPlaceholder = false;
  zqtc::vector<zqtc::string> itsAlternatives;  // keyword slots only
};

bool isRepeatableText(const zqtc::string& theText) {
  return theText.size() > 3 && theText.ends_with("...", 3);
}

bool isOptionalText(const zqtc::string& theText) {
  return theText.size() >= 3 && theText[0] == '[' && theText[theText.size() - 1] == ']';
}

Slot readSlot(const zqtc::string& theText) {
  Slot aSlot;
  zqtc::string aText(theText);
  if (isRepeatableText(aText)) {
    aSlot.itsRepeatable = true;
    aText.erase(aText.size() - 3, 3);
  }
  if (isOptionalText(aText)) {
    aSlot.itsOptional = true;
    aText = aText.substr(1, aText.size() - 2);
  }
  // A placeholder starts with an ASCII capital, whatever the process locale
  // says of the bytes above 0x7F (in ISO 8859-9, 0xC7 is a capital).
  aSlot.itsPlaceholder = !aText.empty() && Basis::toLowerASCII(aText[0]) != aText[0];
  if (!aSlot.itsPlaceholder) utils::split(aText, '|', aSlot.itsAlternatives);
  return aSlot;
}

bool fitsKeyword(const Slot& theSlot, const zqtc::string& theWord) {
  for (const zqtc::string& anAlternative : theSlot.itsAlternatives) {
    if (utils::equalsIgnoreCase(anAlternative, theWord)) return true;
  }
  return false;
}

}  // namespace

CommandSyntax::CommandSyntax(const Words& theUsageArgs,
                             const zqtc::vector<ExpansionMap>& theExpansionMaps)
    : itsUsageArgs(theUsageArgs), itsExpansionMaps(theExpansionMaps) {}

std::uint64_t CommandSyntax::countMandatoryArgs() const {
  std::uint64_t aCount = 0;
  for (const zqtc::string& aText : itsUsageArgs) {
    if (!isRepeatableText(aText) && !isOptionalText(aText)) ++aCount;
  }
  return aCount;
}

bool CommandSyntax::matchArguments(const Words& theWords, bool theCheckOnly,
                                   ExpansionTarget& theTarget) const {
  const std::uint64_t aSlotCount = itsUsageArgs.size();
  const std::uint64_t aWordCount = theWords.size();
  if (aSlotCount == 0 || aWordCount == 0) return true;
  std::uint64_t s = 0;
  std::uint64_t w = 0;
  // Signed: a keyword slot that is both repeatable and mandatory (none in
  // the table) would take more than its count.
  std::int64_t aMandatoryLeft = static_cast<std::int64_t>(countMandatoryArgs());
  while (w < aWordCount) {
    const Slot aSlot = readSlot(itsUsageArgs[s]);
    if (aSlot.itsPlaceholder && !aSlot.itsRepeatable && !aSlot.itsOptional) {
      if (!theCheckOnly) expand(s, theWords[w], theTarget);
      ++s;
      ++w;
      --aMandatoryLeft;
    } else if (aSlot.itsPlaceholder) {
      const std::int64_t aWordsLeft = static_cast<std::int64_t>(aWordCount - w);
      if (aWordsLeft > aMandatoryLeft) {
        if (!theCheckOnly) expand(s, theWords[w], theTarget);
        ++w;
        if (aSlot.itsOptional) ++s;  // a repeatable slot stays current
      } else if (aWordsLeft == aMandatoryLeft) {
        ++s;  // the words left are needed by the mandatory slots after it
      } else {
        return false;
      }
    } else if (fitsKeyword(aSlot, theWords[w])) {
      if (!theCheckOnly) expand(s, theWords[w], theTarget);
      ++s;
      ++w;
      if (!aSlot.itsOptional) --aMandatoryLeft;
    } else if (aSlot.itsOptional) {
      ++s;  // the word stays for the next slot
    } else {
      return false;
    }
    if (s == aSlotCount && w < aWordCount) return false;       // words left over
    if (w == aWordCount && aMandatoryLeft != 0) return false;  // a mandatory slot without word
    if (s >= aSlotCount) break;
  }
  return true;
}

bool CommandSyntax::startsWith(const Words& theWords) const {
  // The slots a word may be matched against next, as a set of positions:
  // an optional or repeatable slot may also be passed over, a repeatable
  // one stays current after it took a word.
  // One byte a position, in a string: GCC 12 at -O3 takes a store into a
  // vector sized by `aSlotCount + 1` for a possible null dereference (the
  // sum could wrap to an empty vector), a string's bytes are never null.
  const std::size_t aSlotCount = itsUsageArgs.size();
  std::string aCurrent(aSlotCount + 1, '\0');
  aCurrent[0] = 1;
  for (const zqtc::string& aWord : theWords) {
    for (std::size_t s = 0; s < aSlotCount; ++s) {
      const Slot aSlot = readSlot(itsUsageArgs[s]);
      if (aCurrent[s] != 0 && (aSlot.itsOptional || aSlot.itsRepeatable)) aCurrent[s + 1] = 1;
    }
    std::string aNext(aSlotCount + 1, '\0');
    bool anyLeft = false;
    for (std::size_t s = 0; s < aSlotCount; ++s) {
      if (aCurrent[s] == 0) continue;
      const Slot aSlot = readSlot(itsUsageArgs[s]);
      if (!aSlot.itsPlaceholder && !fitsKeyword(aSlot, aWord)) continue;
      aNext[s + 1] = 1;
      if (aSlot.itsRepeatable) aNext[s] = 1;
      anyLeft = true;
    }
    if (!anyLeft) return false;
    aCurrent = aNext;
  }
  return true;
}

void CommandSyntax::expand(std::uint64_t theUsageArgPos, const zqtc::string& theWord,
                           ExpansionTarget& theTarget) const {
  if (theUsageArgPos >= itsExpansionMaps.size()) {
    KELP_FAIL("theUsageArgPos < itsExpansionMaps.size()",
              "Internal error. " << theUsageArgPos << ", "
                                 << static_cast<std::uint64_t>(itsExpansionMaps.size()));
  }
  for (const auto& anExpansion : itsExpansionMaps[theUsageArgPos]) {
    const bool aTakesWord = anExpansion.second.size() == 1 && anExpansion.second[0] == '$';
    theTarget.insert(anExpansion.first, aTakesWord ? theWord : anExpansion.second);
  }
}

CommandSyntax makeActionWhatSyntax(const zqtc::string& theWhatPattern,
                                   const zqtc::string& theKeyword) {
  Words aSlots;
  aSlots.push_back(zqtc::string("ACTION"));
  aSlots.push_back(theWhatPattern);
  zqtc::vector<ExpansionMap> aMaps(2);
  aMaps[0].try_emplace(parameters::action().getValue(), zqtc::string("$"));
  aMaps[1].try_emplace(parameters::what().getValue(), theKeyword);
  return CommandSyntax(aSlots, aMaps);
}

bool ActionSyntax::findSyntax(const Words& theWords, CommandSyntax& theSyntax) const {
  if (theWords.empty()) return false;
  if (!utils::equalsIgnoreCase(theWords[0], itsAction)) return false;
  for (const CommandSyntax& aSyntax : itsSyntaxes) {
    ExpansionTarget aScratch;
    if (aSyntax.matchArguments(theWords, true, aScratch)) {
      theSyntax = aSyntax;
      return true;
    }
  }
  return false;
}

zqtc::string describeUnmatchedWords(const CommandSyntaxTable& theTable, const Words& theWords) {
  if (theWords.empty()) return zqtc::string();
  // The longest run of leading words that some usage of the command could
  // begin with: the word after it is the one no usage takes.
  bool aKnown = false;
  std::size_t aFitting = 0;
  for (const ActionSyntax& anEntry : theTable) {
    if (!utils::equalsIgnoreCase(theWords[0], anEntry.itsAction)) continue;
    aKnown = true;
    for (const CommandSyntax& aSyntax : anEntry.itsSyntaxes) {
      for (std::size_t aCount = theWords.size(); aCount > aFitting; --aCount) {
        if (aSyntax.startsWith(Words(theWords.begin(), theWords.begin() + aCount))) {
          aFitting = aCount;
          break;
        }
      }
    }
  }
  if (!aKnown) return "Unknown command \"" + theWords[0] + "\".";
  zqtc::string aLeading("kelp");
  for (std::size_t i = 0; i < aFitting; ++i) aLeading += " " + theWords[i];
  if (aFitting < theWords.size())
    return "Unexpected argument \"" + theWords[aFitting] + "\" after \"" + aLeading + "\".";
  return "Missing arguments after \"" + aLeading + "\".";
}
