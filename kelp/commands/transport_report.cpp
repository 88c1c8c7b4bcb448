#include "kelp/commands/transport_report.h"

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/run_logs.h"
#include "kelp/base/sys.h"
#include "kelp/workspace/workspace.h"
#include "zqt/base/iostream.h"

namespace RepositoryAccess {

TransportReport::TransportReport()
    : itsTrace(isParameterSet(parameters::trace())), itsLog(isParameterSet(parameters::log())) {}

zqtc::ostream& TransportReport::traceStream() { return traceLog(); }

void TransportReport::add(const zqtc::string& theText) {
  add([&](zqtc::ostream& theStream, Copy) { theStream << theText; });
}

void TransportReport::writeLogFile(const zqtc::string& theBaseName, const char* theLabel) {
  if (!itsLog) return;
  zqtc::string aBaseName = theBaseName;
  for (char& aByte : aBaseName)
    if (aByte == '/' || aByte == '\\' || aByte == '\0') aByte = '_';
  zqtc::string aFileName;
  WorkSpace::getWorkSpace()->getLogFileName(aBaseName, zqtc::string("log"), true, aFileName);
  sys::overwriteFile(aFileName, itsLogFile.str());
  itsStandardOutput << theLabel << " log file: \"" << aFileName << "\"\n";
}

void TransportReport::print() {
  zqtc::cout() << itsStandardOutput.str();
  zqtc::cout().flush();
}

}  // namespace RepositoryAccess
