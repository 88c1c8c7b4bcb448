#include "kelp/commands/merge_tool.h"

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/run_logs.h"
#include "kelp/base/sys.h"
#include "kelp/base/sys_process.h"
#include "kelp/base/system_error.h"
#include "kelp/base/utils.h"
#include "zqt/base/iostream.h"

namespace {

const char kDefaultTemplate[] = "p4merge %b %r %l %l";

// The path for the placeholder at theText[theAt] ("%b", "%r", "%l"), or
// null when none stands there.
const zqtc::string* placeholderAt(const zqtc::string& theText, std::size_t theAt,
                                  const zqtc::string& theLocal, const zqtc::string& theRemote,
                                  const zqtc::string& theBase) {
  if (theText[theAt] != '%' || theAt + 1 >= theText.size()) return nullptr;
  switch (theText[theAt + 1]) {
    case 'b':
      return &theBase;
    case 'r':
      return &theRemote;
    case 'l':
      return &theLocal;
    default:
      return nullptr;
  }
}

// theText with every placeholder replaced in one pass: by the quoted path
// with theQuoted (the command shown), else by the path itself with the
// text's own double quotes dropped (an argument).
zqtc::string substitute(const zqtc::string& theText, bool theQuoted, const zqtc::string& theLocal,
                        const zqtc::string& theRemote, const zqtc::string& theBase) {
  zqtc::string aResult;
  for (std::size_t at = 0; at < theText.size(); ++at) {
    if (const zqtc::string* aPath = placeholderAt(theText, at, theLocal, theRemote, theBase)) {
      if (theQuoted) {
        aResult += utils::quote(*aPath);
      } else {
        if (aResult.empty() && !aPath->empty() && (*aPath)[0] == '-') aResult += "./";
        aResult += *aPath;
      }
      ++at;
    } else if (theQuoted || theText[at] != '"') {
      aResult.push_back(theText[at]);
    }
  }
  return aResult;
}

zqtc::string lastWriteTime(const zqtc::string& theFile) {
  zqtc::string aTime;
  if (sys::fileExists(theFile)) sys::getts(theFile, aTime);
  return aTime;
}

void announce(const zqtc::string& theCommand) {
  zqtc::cout() << "Invoking merge tool: "
               << "\n";
  zqtc::cout().flush();
  zqtc::cout() << theCommand << "\n";
  zqtc::cout().flush();
  if (isParameterSet(parameters::trace()))
    traceLog() << "Invoking merge tool: "
               << "\n"
               << theCommand << "\n";
}

}  // namespace

MergeToolCommand makeMergeToolCommand(const zqtc::string& theTemplate, const zqtc::string& theLocal,
                                      const zqtc::string& theRemote, const zqtc::string& theBase) {
  const zqtc::string aTemplate = theTemplate.empty() ? zqtc::string(kDefaultTemplate) : theTemplate;
  MergeToolCommand aCommand;
  aCommand.itsShown = substitute(aTemplate, true, theLocal, theRemote, theBase);
  zqtc::vector<zqtc::string> aWords;
  sys::splitCommand(aTemplate, aWords);
  for (const zqtc::string& aWord : aWords)
    aCommand.itsArguments.push_back(substitute(aWord, false, theLocal, theRemote, theBase));
  return aCommand;
}

bool runMergeTool(const zqtc::string& theLocal, const zqtc::string& theRemote,
                  const zqtc::string& theBase) {
  const zqtc::string aBefore = lastWriteTime(theLocal);
  const MergeToolCommand aCommand = makeMergeToolCommand(
      getParameterValue(parameters::mergeToolConfig()), theLocal, theRemote, theBase);
  announce(aCommand.itsShown);
  const int anError = sys::runProgram(aCommand.itsArguments);
  if (anError != 0) {
    const zqtc::string aProgram =
        aCommand.itsArguments.empty() ? zqtc::string() : aCommand.itsArguments[0];
    zqtc::cerr() << "Could not start merge tool \"" << aProgram
                 << "\". System error code: " << sys::programError(anError, aProgram) << "\n";
    zqtc::cerr().flush();
    // The conflict may still be resolved below, but the run failed.
    exitCode = 1;
  }
  const bool anUpdated = lastWriteTime(theLocal) != aBefore;
  if (isParameterSet(parameters::noConfirm())) return anUpdated;
  bool anEnded = false;
  const bool anAnswer =
      anUpdated
          ? utils::askYesNo(zqtc::string("The file has been updated. Resolve it?"), true, &anEnded)
          : utils::askYesNo(zqtc::string("The file has not been updated. Resolve it anyway?"),
                            false, &anEnded);
  if (anEnded) {
    // No answer is no, but not a success: the question went unanswered.
    zqtc::cout() << "\n";
    zqtc::cout().flush();
    zqtc::cerr() << "No answer: the input ended. The conflict stays.\n";
    zqtc::cerr().flush();
    exitCode = 1;
  }
  return anAnswer;
}
