#include "kelp/commands/tracking_arguments.h"

#include "kelp/base/names.h"
#include "kelp/base/neighbour_services.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/utils.h"
#include "kelp/commands/workspace_command_support.h"
#include "kelp/workspace/package_names.h"

using namespace workspace_commands;

zqtc::vector<zqtc::string> selectTrackingArguments(
    const char* theNoRecursiveRefusal, void (*theAllPackages)(zqtc::vector<zqtc::string>&)) {
  if (isParameterSet(parameters::noRecursive())) KELP_FAIL("!noRecursive", theNoRecursiveRefusal);
  RepositoryAccess::workSpace().openWorkSpace(true);
  const SharedString aWhat = workspace_commands::requiredWhat();
  zqtc::vector<zqtc::string> aPackages;
  if (matchesKeyword(aWhat, whats::package())) {
    zqtc::vector<zqtc::string> anArguments;
    getParameterValues(parameters::package(), anArguments);
    normalizePackages(anArguments, aPackages);
  } else if (matchesKeyword(aWhat, whats::objects())) {
    zqtc::vector<zqtc::string> anArguments;
    getParameterValues(parameters::object(), anArguments);
    zqtc::vector<zqtc::string> aFiles;
    zqtc::vector<zqtc::string> aDirectories;
    splitFilesAndDirectories(anArguments, aFiles, aDirectories);
    normalizePackages(aDirectories, aPackages);
  } else if (matchesKeyword(aWhat, whats::allPackages())) {
    theAllPackages(aPackages);
  }
  return aPackages;
}
