#include "kelp/command_line/parameter_parser.h"

#include "kelp/base/names.h"
#include "kelp/base/sys.h"
#include "kelp/base/utils.h"
#include "kelp/command_line/command_syntax.h"
#include "kelp/command_line/option_spellings.h"
#include "zqt/base/iostream.h"

namespace {

// The value of an option written without "=".
const char* const kFlagValue = "X";

// A character of an option name: an ASCII letter, a comma or an underscore.
bool isNameChar(char theChar) {
  return (theChar >= 'a' && theChar <= 'z') || (theChar >= 'A' && theChar <= 'Z') ||
         theChar == ',' || theChar == '_';
}

// True when the text holds no line feed and no carriage return: an option
// value may hold any other byte.
bool isOneLine(const zqtc::string& theText, zqtc::string::size_type theStart) {
  for (zqtc::string::size_type i = theStart; i < theText.size(); ++i) {
    if (theText[i] == '\n' || theText[i] == '\r') return false;
  }
  return true;
}

bool isShortcut(const zqtc::string& theArgument, const char* const* theForms) {
  for (; *theForms != nullptr; ++theForms) {
    if (theArgument == *theForms) return true;
  }
  return false;
}

}  // namespace

CommandLineOption::CommandLineOption(const zqtc::string& theToken) {
  const zqtc::string aToken = utils::trimRight(theToken);
  if (aToken.size() >= 4 && aToken[0] == '-' && aToken[1] == '-') {
    // "--" NAME "=" VALUE, or "--" NAME; a name has at least two characters.
    zqtc::string::size_type anEnd = 2;
    while (anEnd < aToken.size() && isNameChar(aToken[anEnd])) ++anEnd;
    if (anEnd - 2 >= 2) {
      if (anEnd == aToken.size()) {
        itsName = aToken.substr(2);
        itsValue = kFlagValue;
        return;
      }
      if (aToken[anEnd] == '=' && isOneLine(aToken, anEnd + 1)) {
        itsName = aToken.substr(2, anEnd - 2);
        itsValue = aToken.substr(anEnd + 1);
        return;
      }
    }
  } else if (aToken.size() == 2 && aToken[0] == '-' &&
             ((aToken[1] >= 'a' && aToken[1] <= 'z') || aToken[1] == ',' || aToken[1] == '_')) {
    itsName = aToken.substr(1);
    itsValue = kFlagValue;
    return;
  }
  KELP_FAIL("aMatched", "kelp: Could not parse commandline argument: " << maskedArgument(aToken));
}

void addOption(const CommandLineOption& theOption, ParameterStore& theStore) {
  const RCP<zqtc::string> aName =
      lookupParameterName(RCP<zqtc::string>(new zqtc::string(theOption.itsName)));
  theStore.insert(aName, RCP<zqtc::string>(new zqtc::string(theOption.itsValue)));
}

void printOptions(zqtc::ostream& theStream, const OptionMap& theOptions) {
  for (const auto& anEntry : theOptions) {
    const bool aSecret = isPasswordSpelling(anEntry.first);
    for (const zqtc::string& aValue : anEntry.second) {
      theStream << "--" << anEntry.first << "=";
      if (aSecret) {
        theStream << "***";
      } else {
        theStream << aValue;
      }
      theStream << "\n";
    }
  }
}

zqtc::string maskedArgument(const zqtc::string& theArgument) {
  zqtc::string::size_type aStart = 0;
  while (aStart < theArgument.size() && theArgument[aStart] == '-') ++aStart;
  const zqtc::string::size_type anEquals = theArgument.find('=', aStart);
  if (aStart == 0 || anEquals == zqtc::string::npos) return theArgument;
  // Blanks around the name do not hide a password from the mask.
  zqtc::string aName = utils::trimRight(theArgument.substr(aStart, anEquals - aStart));
  while (!aName.empty() && (aName[0] == ' ' || aName[0] == '\t')) aName.erase(0, 1);
  if (!isPasswordSpelling(aName)) return theArgument;
  return theArgument.substr(0, anEquals + 1) + "***";
}

RCP<ParameterStore> parseCommandLine(int theArgumentCount, const char* const* theArguments) {
  static const char* const kHelpForms[] = {"--help", "-help", "-h", nullptr};
  static const char* const kVersionForms[] = {"--version", "-version", nullptr};

  OptionMap anOptions;
  Words aWords;
  for (int i = 1; i < theArgumentCount; ++i) {
    zqtc::string anArgument(theArguments[i]);
    if (isShortcut(anArgument, kHelpForms)) {
      anArgument = actions::help().getValue();
    } else if (isShortcut(anArgument, kVersionForms)) {
      anArgument = actions::version().getValue();
    }
    if (!anArgument.empty() && anArgument[0] == '-') {
      const CommandLineOption anOption(anArgument);
      anOptions.insert(anOption.itsName, anOption.itsValue);
    } else {
      aWords.push_back(utils::trimRight(anArgument));
    }
  }

  if (!aWords.empty()) {
    ExpansionTarget anExpansion;
    // Only the entries of the command the first word names can match.
    const CommandSyntaxTable aTable = buildCommandSyntaxesOf(aWords[0]);
    for (const ActionSyntax& anEntry : aTable) {
      CommandSyntax aSyntax;
      if (anEntry.findSyntax(aWords, aSyntax)) {
        aSyntax.expandArguments(aWords, anExpansion);
        break;
      }
    }
    if (anExpansion.empty()) {
      zqtc::ostream& anOut = zqtc::cout();
      anOut << "Arguments:\n";
      for (const zqtc::string& aWord : aWords) anOut << aWord << "\n";
      printOptions(anOut, anOptions);
      anOut.flush();
      KELP_FAIL("!anExpansion.empty()",
                "kelp: Could not parse commandline arguments: See \"kelp help\".\n"
                    << describeUnmatchedWords(aTable, aWords));
    }
    for (const auto& anEntry : anExpansion) {
      for (const zqtc::string& aValue : anEntry.second) anOptions.insert(anEntry.first, aValue);
    }
  }

  RCP<ParameterStore> aStore(new ParameterStore());
  zqtc::string anAction;  // the action word the what entries are judged by
  for (const auto& anEntry : anOptions) {
    for (const zqtc::string& aValue : anEntry.second) {
      CommandLineOption anOption(anEntry.first, aValue);
      if (sys::getEnv("KELP_ADVANCED") == "yes") {
        if (matchesIgnoreCase(parameters::action(), anOption.itsName)) {
          anAction = anOption.itsValue;
          if (matchesIgnoreCase(actions::reBase(), anOption.itsValue)) {
            anOption =
                CommandLineOption(parameters::action().getValue(), actions::checkOut().getValue());
            addOption(CommandLineOption(parameters::noTrack().getValue(), kFlagValue),
                      aStore.getValue());
          } else if (matchesIgnoreCase(actions::checkOut(), anOption.itsValue)) {
            addOption(CommandLineOption(parameters::inactive().getValue(), kFlagValue),
                      aStore.getValue());
            addOption(CommandLineOption(parameters::skip().getValue(), kFlagValue),
                      aStore.getValue());
            addOption(CommandLineOption(parameters::noTrack().getValue(), kFlagValue),
                      aStore.getValue());
          } else if (matchesIgnoreCase(actions::activate(), anOption.itsValue)) {
            addOption(CommandLineOption(parameters::noCheckOut().getValue(), kFlagValue),
                      aStore.getValue());
          }
        } else if (matchesIgnoreCase(parameters::what(), anOption.itsName) &&
                   matchesIgnoreCase(whats::package(), anOption.itsValue) &&
                   !matchesIgnoreCase(actions::track(), anAction) &&
                   !matchesIgnoreCase(actions::unTrack(), anAction)) {
          addOption(CommandLineOption(parameters::noRecursive().getValue(), kFlagValue),
                    aStore.getValue());
        }
      }
      addOption(anOption, aStore.getValue());
    }
  }
  return aStore;
}
