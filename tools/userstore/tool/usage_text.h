// The usage text of wyduserstore (command HELP, option -h, or no command),
// printed line by line as it stands; every line ends with a line end.
#pragma once

#include "zqt/base/iosfwd.h"

void printUsage(zqtc::ostream& out);
