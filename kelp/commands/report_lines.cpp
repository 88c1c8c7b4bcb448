#include "kelp/commands/report_lines.h"

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/run_logs.h"
#include "zqt/base/iostream.h"

namespace {

void printLine(const zqtc::string& theLine) {
  zqtc::cout() << theLine << "\n";
  zqtc::cout().flush();
}

}  // namespace

void traceLine(const zqtc::string& theLine) {
  if (!isParameterSet(parameters::trace())) return;
  traceLog() << theLine << "\n";
  traceLog().flush();
}

void reportLine(const zqtc::string& theLine) {
  if (isParameterSet(parameters::verbose())) printLine(theLine);
  traceLine(theLine);
}

void reportLineAlways(const zqtc::string& theLine) {
  printLine(theLine);
  traceLine(theLine);
}
