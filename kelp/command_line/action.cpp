#include "kelp/command_line/action.h"

namespace {

// Constant-initialised: empty until the program entry installs its table.
ActionTable gInstalled;

}  // namespace

void installActions(ActionTable theActions) { gInstalled = theActions; }

ActionTable installedActions() { return gInstalled; }
