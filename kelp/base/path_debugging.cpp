#include "kelp/base/path_debugging.h"

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "zqt/base/iostream.h"

namespace sys {

bool isDebuggingPaths() { return isParameterSet(parameters::debugPaths()); }

void debugPathLine(const char* theLabel, const zqtc::string& theValue) {
  if (isDebuggingPaths()) zqtc::cout() << theLabel << theValue << zqtc::endl;
}

void debugPathLine(const char* theLabel, std::uint64_t theValue) {
  if (isDebuggingPaths()) zqtc::cout() << theLabel << theValue << zqtc::endl;
}

void debugPathLine(const char* theLabel, bool theValue) {
  if (isDebuggingPaths()) zqtc::cout() << theLabel << (theValue ? "1" : "0") << zqtc::endl;
}

void debugPathLine(const char* theLabel) {
  if (isDebuggingPaths()) zqtc::cout() << theLabel << zqtc::endl;
}

}  // namespace sys
