#include "kelp/actions/sequence_steps.h"

#include "kelp/base/parameter_store.h"
#include "kelp/base/run_logs.h"
#include "kelp/command_line/statistics.h"
#include "zqt/base/iostream.h"

void writeStepLabel(const zqtc::string& theLabel) {
  if (isParameterSet(parameters::verbose())) {
    zqtc::cout() << theLabel << "\n";
    zqtc::cout().flush();
  }
  if (isParameterSet(parameters::trace())) {
    traceLog() << theLabel << "\n";
    traceLog().flush();
  }
}

bool whatIs(NameConstant theFirst, NameConstant theSecond) {
  const SharedString aWhat = getParameter(parameters::what());
  return matchesKeyword(aWhat, theFirst()) || matchesKeyword(aWhat, theSecond());
}

void replaceParameter(const RCP<zqtc::string>& theName, const zqtc::string& theValue) {
  eraseParameter(theName);
  setParameterValue(theName, theValue);
}

void printAndResetStatistics() {
  statistics::print(zqtc::cout());
  statistics::print(commandLog());
  statistics::print(traceLog());
  statistics::reset();
}
