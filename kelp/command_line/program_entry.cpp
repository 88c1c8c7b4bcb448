#include "kelp/command_line/program_entry.h"

#include <exception>

#include "kelp/base/interruption.h"
#include "kelp/base/names.h"
#include "kelp/base/neighbour_services.h"
#include "kelp/base/perf_trace.h"
#include "kelp/base/run_logs.h"
#include "kelp/base/sys.h"
#include "kelp/command_line/dispatcher.h"
#include "kelp/command_line/environment_defaults.h"
#include "kelp/command_line/option_spellings.h"
#include "kelp/command_line/parameter_parser.h"
#include "kelp/command_line/statistics.h"
#include "zqt/base/exception.h"
#include "zqt/base/iostream.h"

using RepositoryAccess::repositoryConnection;
using RepositoryAccess::workSpace;

namespace {

// Writes the message of every error of the chain, one per line.
void printErrorMessages(const zqtc::exception& theError) {
  zqtc::ostream& anErr = zqtc::cerr();
  theError.set_handled();
  if (!theError.has_record()) {
    anErr << theError.what() << "\n";
    anErr.flush();
    return;
  }
  for (const zqtc::error_record* aRecord = theError.record(); aRecord != nullptr;
       aRecord = aRecord->next()) {
    aRecord->write_message(anErr);
    aRecord->set_handled();
    anErr << "\n";
    anErr.flush();
  }
}

// The workspace after a failed run: removed when this run created it, else
// closed normally, so that its logs record the failure.
void closeWorkSpaceAfterError() {
  try {
    if (!workSpace().isInWorkSpace()) return;
    if (workSpace().createdByThisRun()) {
      workSpace().remove();
    } else {
      workSpace().exit();
    }
  } catch (const zqtc::exception& anError) {
    printErrorMessages(anError);
  }
}

void writeCommandLine(int theArgumentCount, const zqtc::vector<zqtc::string>& theArguments,
                      bool theEcho) {
  for (int i = 0; i < theArgumentCount; ++i) {
    const zqtc::string anArgument = maskedArgument(theArguments[static_cast<std::size_t>(i)]);
    const char* const aBlank = i == 0 ? "" : " ";
    if (theEcho) zqtc::cout() << aBlank << anArgument;
    commandLog() << aBlank << anArgument;
    traceLog() << aBlank << anArgument;
  }
  if (theEcho) zqtc::cout() << "\n";
  commandLog() << "\n";
  traceLog() << "\n";
}

void writeParameters(zqtc::ostream& theStream) {
  theStream << "{";
  printParameters(theStream, getParameters());
  theStream << "}\n";
}

void runCommand() {
  readEnvironmentDefaults();
  if (isParameterSet(parameters::debug())) {
    setParameterFlag(parameters::verbose());
    setParameterFlag(parameters::jsonRequest());
    setParameterFlag(parameters::jsonResponse());
  }
  // Only a run that renders the trace keeps recording it.
  PerfTrace::setRecording(isParameterSet(parameters::perfTrace()));
  dispatchAction();
  if (isParameterSet(parameters::perfTrace())) {
    zqtc::string anXml;
    RepositoryAccess::perfTrace().writeXml(anXml);
    sys::overwriteFile(zqtc::string("kelpPerfTrace.xml"), anXml);
  }
  statistics::print(zqtc::cout());
  statistics::print(commandLog());
  statistics::print(traceLog());
  if (workSpace().isInWorkSpace()) workSpace().exit();
}

}  // namespace

void printParameters(zqtc::ostream& theStream, const ParameterStore& theStore) {
  bool aFirst = true;
  for (const auto& anEntry : theStore) {
    const bool aSecret = isPasswordParameter(anEntry.first.getValue());
    for (const SharedString& aValue : anEntry.second) {
      if (!aFirst) theStream << ",\n";
      aFirst = false;
      theStream << "\"" << anEntry.first << "\":";
      if (aSecret) {
        theStream << "***";
      } else {
        theStream << aValue;
      }
    }
  }
}

int kelpMain(int theArgumentCount, const char* const* theArguments, ActionTable theActions) {
  installActions(theActions);
  // Copies of the arguments, owned here for the whole run.
  zqtc::vector<zqtc::string> anArguments;
  for (int i = 0; i < theArgumentCount; ++i) anArguments.push_back(zqtc::string(theArguments[i]));
  zqtc::vector<const char*> anArgumentTexts;
  for (const zqtc::string& anArgument : anArguments) anArgumentTexts.push_back(anArgument.c_str());

  zqtc::string aTime;
  sys::getCurrentTimeText(aTime);
  commandLog() << aTime;
  traceLog() << aTime;

  bool aParsed = false;
  try {
    const zqtc::string anEcho = sys::getEnv("KELP_ARGS");
    const bool anEchoing = anEcho == "1" || anEcho == "2";
    writeCommandLine(theArgumentCount, anArguments, anEchoing);

    setParameters(parseCommandLine(theArgumentCount, anArgumentTexts.data()));
    aParsed = true;
    if (anEchoing) {
      writeParameters(zqtc::cout());
      zqtc::cout().flush();
    }
    writeParameters(commandLog());
    writeParameters(traceLog());
    if (anEcho != "2") runCommand();
  } catch (const zqtc::exception& anError) {
    printErrorMessages(anError);
    exitCode = 1;
    if (aParsed && isParameterSet(parameters::trace())) {
      traceLog() << "An error occurred:\n" << anError << "\n";
      traceLog().flush();
    }
    closeWorkSpaceAfterError();
  } catch (const std::exception& anError) {
    // Memory exhausted outside the template library's allocators.
    zqtc::cerr() << "kelp: " << anError.what() << "\n";
    zqtc::cerr().flush();
    exitCode = 1;
    closeWorkSpaceAfterError();
  }
  if (!repositoryConnection().isClosed()) repositoryConnection().disconnect();
  // A run that a stop signal ended, or that finished after one, leaves as
  // the signal asked.
  if (const std::uint8_t aCode = sys::interruptedExitCode(); aCode != 0) exitCode = aCode;
  zqtc::cout().flush();
  zqtc::cerr().flush();
  return exitCode;
}
