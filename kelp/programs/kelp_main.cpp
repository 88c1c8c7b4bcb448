// The kelp program: the command line run with the action table of the real
// commands and the process's workspace.
#include "kelp/actions/action_table.h"
#include "kelp/base/neighbour_services.h"
#include "kelp/command_line/program_entry.h"
#include "kelp/workspace/workspace_access.h"

int main(int argc, char** argv) {
  RepositoryAccess::installWorkSpace(RepositoryAccess::workSpaceAccess());
  return kelpMain(argc, argv, actionTable());
}
