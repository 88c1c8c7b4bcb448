// Printing workspace file names relative to the workspace.
#include "kelp/workspace/relative_file_names.h"

#include "kelp/workspace/workspace.h"

namespace RepositoryAccess {

zqtc::ostream& printRelativeFileNames(zqtc::set<zqtc::string>::const_iterator theFirst,
                                      zqtc::set<zqtc::string>::const_iterator theEnd,
                                      zqtc::ostream& theStream) {
  static constexpr char aTab = '\t';
  static constexpr char aLineFeed = '\n';
  for (; theFirst != theEnd; ++theFirst) {
    zqtc::string aRelative;
    WorkSpace::getWorkSpace()->toRelativeFileName(*theFirst, aRelative);
    theStream.insert(&aTab, 1);
    theStream << aRelative;
    theStream.insert(&aLineFeed, 1);
  }
  return theStream;
}

}  // namespace RepositoryAccess
