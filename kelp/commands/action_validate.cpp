// The validate command: contributors of one change validated with the
// description as their comment, one call each in command-line order;
// those before a refused one stay validated and counted. Any WHAT but
// contributor does nothing after the workspace was opened and the
// connection made.
#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/command_line/statistics.h"
#include "kelp/commands/command.h"
#include "kelp/commands/command_values.h"
#include "kelp/commands/workspace_command_support.h"
#include "kelp/connection/connection.h"
#include "kelp/operations/change_tracking_operations.h"
#include "kelp/workspace/workspace.h"

using namespace RepositoryAccess;

void RepositoryAccess::actionValidate::execute() {
  WorkSpace::openWorkSpace(false);
  Connection::connect();
  if (!workspace_commands::whatIs(getParameter(parameters::what()), whats::contributor)) return;
  const zqtc::string& aChangeId = getParameterValue(parameters::changeId());
  const zqtc::vector<zqtc::string> aContributors = parameterValues(parameters::contributor());
  const zqtc::string& aComment = getParameterValue(parameters::description());
  for (const zqtc::string& aContributor : aContributors) {
    zqtc::string aChangeIdUsed;
    zqtc::string aContributorUsed;
    repofun::validateContribution(aChangeId, aContributor, aComment, aChangeIdUsed,
                                  aContributorUsed);
    statistics::incValidatedContributors();
    workspace_commands::writeReport("Validated contributor: \"" + aContributorUsed +
                                    "\" of change \"" + aChangeIdUsed + "\"");
  }
}
