// The directories of packages in the open workspace, for the commands that
// make or remove them. A package name, typed or listed by the repository,
// never names a directory outside the workspace directory.
#pragma once

#include "zqt/base/string.h"

// The absolute directory of thePackage below the open workspace's
// directory. Fails with the errors of packageNameToDirName, and with "The
// directory of package \"" name "\" would leave the workspace." for a name
// whose directory would not stay below it (package_names.h). Needs the
// open workspace.
zqtc::string packageDirectoryInWorkSpace(const zqtc::string& thePackage);
