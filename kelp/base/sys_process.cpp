// Console and process utilities of the system layer.
#include "kelp/base/sys_process.h"

#include "kelp/base/interruption.h"
#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/path_debugging.h"
#include "kelp/base/run_logs.h"
#include "kelp/base/sys.h"
#include "kelp/base/system_error.h"
#include "kelp/base/utils.h"
#include "platform/command_process.h"
#include "platform/process_identity.h"
#include "platform/terminal_echo.h"
#include "zqt/base/iostream.h"

namespace sys {

namespace {

[[noreturn]] void noBrowser() {
  KELP_FAIL("!aBrowser.empty()",
            "Could not determine browser. Set environment variable \"BROWSER\" to your "
            "favorite browser or install xdg-open.");
}

// The terminal's echo off for the life of the object, back on whichever
// way the read ends (a stop signal included).
class EchoOff {
 public:
  EchoOff() { platform::echo_off(&itsSaved); }
  ~EchoOff() { platform::restore_echo(itsSaved); }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  platform::terminal_echo itsSaved;
};

}  // namespace

void readPassword(zqtc::string& thePassword) {
  const bool aTrace = isParameterSet(parameters::trace());
  zqtc::string aLine;
  {
    const EchoOff anEchoOff;
    zqtc::cout() << "Password: ";
    zqtc::cout().flush();
    if (aTrace) traceLog() << "Password: ";
    try {
      waitForConsoleInput();
    } catch (...) {
      zqtc::cout() << zqtc::endl;  // the prompt's line ends before the message
      throw;
    }
    zqtc::getline(zqtc::cin(), aLine, '\n');
  }
  thePassword = aLine;
  zqtc::cout() << zqtc::endl;
  if (aTrace) traceLog() << "\n";
}

void getExecutableName(zqtc::string& theName) {
  char aPath[4096];
  platform::executable_path(aPath, sizeof aPath);
  getFilePart(zqtc::string(aPath), theName);
}

zqtc::string quote_command_component(const zqtc::string& theWord) {
  debugPathLine("quote_command_component 1 (theCommandComponent): ", theWord);
  zqtc::string aQuoted(theWord);
  if (!theWord.empty() && theWord.find(' ') != zqtc::string::npos && theWord[0] != '"') {
    aQuoted = utils::quote(theWord);
  }
  debugPathLine("quote_command_component 2 (aQuotedCommandComponent): ", aQuoted);
  return aQuoted;
}

void splitCommand(const zqtc::string& theCommand, zqtc::vector<zqtc::string>& theWords) {
  zqtc::string aRest(theCommand);
  while (!aRest.empty()) {
    const zqtc::pair<zqtc::string, zqtc::string> aSplit = utils::splitFirst(aRest, ' ');
    if (!aSplit.first.empty()) theWords.push_back(aSplit.first);
    aRest = aSplit.second;
  }
}

zqtc::string unquoteCommandWord(const zqtc::string& theWord) {
  zqtc::string anArgument;
  for (char aChar : theWord) {
    if (aChar != '"') anArgument.push_back(aChar);
  }
  return anArgument;
}

int runProgram(const zqtc::vector<zqtc::string>& theArguments) {
  zqtc::vector<const char*> anArgumentVector;
  for (const zqtc::string& anArgument : theArguments)
    anArgumentVector.push_back(anArgument.c_str());
  anArgumentVector.push_back(nullptr);
  int anExitStatus = 0;
  return platform::run_command(anArgumentVector.data(), &anExitStatus);
}

void displayURL(const zqtc::string& theURL) {
  zqtc::string aBrowser = getEnv("BROWSER");
  const bool aDesktopDefault = aBrowser.empty();
  // Without BROWSER the desktop's choice of browser opens the URL.
  if (aDesktopDefault) aBrowser = "xdg-open";
  debugPathLine("displayURL 7 (aBrowser): ", aBrowser);
  debugPathLine("displayURL 8 (aURL): ", utils::quote(theURL));

  zqtc::vector<zqtc::string> aWords;
  splitCommand(aBrowser, aWords);
  if (aWords.empty()) noBrowser();
  // Each word is the argument it stands for; the URL is one argument.
  zqtc::vector<zqtc::string> anArguments;
  if (aBrowser.find("%1") != zqtc::string::npos) {
    for (const zqtc::string& aWord : aWords) {
      anArguments.push_back(aWord == "%1" || aWord == "\"%1\"" ? theURL
                                                               : unquoteCommandWord(aWord));
    }
  } else {
    for (const zqtc::string& aWord : aWords) anArguments.push_back(unquoteCommandWord(aWord));
    anArguments.push_back(theURL);
  }
  zqtc::vector<zqtc::string> aShown;
  for (const zqtc::string& anArgument : anArguments) {
    aShown.push_back(quote_command_component(anArgument));
  }
  zqtc::string aCommand;
  utils::join(aShown, ' ', aCommand);
  debugPathLine("displayURL 9 (aQuotedCommand): ", aCommand);

  const int anError = runProgram(anArguments);
  if (anError == 0) return;
  if (aDesktopDefault) noBrowser();
  KELP_FAIL("aStarted", "Could not start browser \"" << anArguments[0] << "\". System error code: "
                                                     << programError(anError, anArguments[0]));
}

}  // namespace sys

RCP<zqtc::string> makeLockContent() {
  zqtc::string aName;
  sys::getExecutableName(aName);
  zqtc_adp::stringstream aText;
  aText << "name: " << aName
        << ", id: " << static_cast<std::int64_t>(platform::current_process_id());
  return RCP<zqtc::string>(new zqtc::string(aText.str()));
}
