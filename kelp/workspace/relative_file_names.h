// Printing workspace file names one a line, each relative to the open
// workspace's directory: a tab, the relative name and a line feed (the
// conflict lists of the workspace commands). Needs the open workspace
// ("RCP nullpointer exception" without one); the lines written before a
// failure stay written.
#pragma once

#include "zqt/base/ostream.h"
#include "zqt/base/set.h"
#include "zqt/base/string.h"

namespace RepositoryAccess {

// The names of [theFirst, theEnd) in the set's order; an empty range
// writes nothing. Returns theStream.
zqtc::ostream& printRelativeFileNames(zqtc::set<zqtc::string>::const_iterator theFirst,
                                      zqtc::set<zqtc::string>::const_iterator theEnd,
                                      zqtc::ostream& theStream);

}  // namespace RepositoryAccess
