// kelp for the crash tests: the kelp program with the write-step stop
// (platform/testing/write_step_stop.h). KELP_TEST_STOP_AT_WRITE_STEP=N ends
// the process with SIGKILL at its N-th change of a file;
// KELP_TEST_FULL_DISK_AT_WRITE_STEP=N fills the disk there instead, every
// write from it on failing with ENOSPC; KELP_TEST_WRITE_STEPS_FILE names a
// file into which the number of changes is written at a normal end, so that
// a test learns how many steps a command has. Built with the tests only.
#include <cstdio>
#include <cstdlib>

#include "kelp/actions/action_table.h"
#include "kelp/base/neighbour_services.h"
#include "kelp/base/perf_trace.h"
#include "kelp/command_line/program_entry.h"
#include "kelp/connection/connection_access.h"
#include "kelp/status/status_workspace_access.h"
#include "platform/testing/write_step_stop.h"

int main(int argc, char** argv) {
  const char* aFull = std::getenv("KELP_TEST_FULL_DISK_AT_WRITE_STEP");
  const char* aStop = std::getenv("KELP_TEST_STOP_AT_WRITE_STEP");
  if (aFull != nullptr) {
    platform::WriteStepStop::install_full_disk(std::strtoull(aFull, nullptr, 10));
  } else {
    platform::WriteStepStop::install(aStop != nullptr ? std::strtoull(aStop, nullptr, 10) : 0);
  }
  RepositoryAccess::installWorkSpace(RepositoryAccess::workSpaceAccess());
  RepositoryAccess::installConnection(RepositoryAccess::connectionAccess());
  RepositoryAccess::installPerfTrace(PerfTrace::access());
  const int aCode = kelpMain(argc, argv, actionTable());
  if (const char* aReport = std::getenv("KELP_TEST_WRITE_STEPS_FILE"); aReport != nullptr) {
    if (std::FILE* aFile = std::fopen(aReport, "w"); aFile != nullptr) {
      std::fprintf(aFile, "%llu\n",
                   static_cast<unsigned long long>(platform::WriteStepStop::steps()));
      std::fclose(aFile);
    }
  }
  return aCode;
}
