#include "kelp/commands/package_directories.h"

#include "kelp/base/sys_paths.h"
#include "kelp/workspace/package_names.h"
#include "kelp/workspace/workspace.h"

zqtc::string packageDirectoryInWorkSpace(const zqtc::string& thePackage) {
  zqtc::string aRelative;
  packageNameToDirName(thePackage, aRelative);
  requirePackageDirectoryInside(thePackage);
  zqtc::string anAbsolute;
  sys::relativeToAbsoluteName(
      aRelative, RepositoryAccess::WorkSpace::getWorkSpace()->getSrcDirName(), anAbsolute);
  return anAbsolute;
}
