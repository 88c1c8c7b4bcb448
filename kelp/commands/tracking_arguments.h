// The packages that track and unTrack work on, by the WHAT keyword
// (compared without regard to case, in this order): package, the values of
// package; objects, the directories among the values of object (the files
// are ignored); allPackages, what the command's own source lists; any
// other keyword, none. Before anything else noRecursive is refused (also
// outside a workspace), then the workspace is opened with its lock and an
// empty WHAT refused. All arguments are normalised before the first
// package is changed, so that one that does not normalise changes nothing.
// One thread only.
#pragma once

#include "zqt/base/string.h"
#include "zqt/base/vector.h"

// The packages in the order they are to be changed; fails with
// theNoRecursiveRefusal when noRecursive is set. theAllPackages appends the
// packages of allPackages.
zqtc::vector<zqtc::string> selectTrackingArguments(
    const char* theNoRecursiveRefusal, void (*theAllPackages)(zqtc::vector<zqtc::string>&));
