// The kelp program: the command line run with the action table of the real
// commands, the process's workspace, its repository connection and the
// performance trace.
#include "kelp/actions/action_table.h"
#include "kelp/base/interruption.h"
#include "kelp/base/neighbour_services.h"
#include "kelp/base/perf_trace.h"
#include "kelp/command_line/program_entry.h"
#include "kelp/connection/connection_access.h"
#include "kelp/status/status_workspace_access.h"

int main(int argc, char** argv) {
  sys::catchStopSignals();
  RepositoryAccess::installWorkSpace(RepositoryAccess::workSpaceAccess());
  RepositoryAccess::installConnection(RepositoryAccess::connectionAccess());
  RepositoryAccess::installPerfTrace(PerfTrace::access());
  return kelpMain(argc, argv, actionTable());
}
