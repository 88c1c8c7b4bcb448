// wydkeystore for the crash and lock tests: the program entry with the
// write-step stop (platform/testing/write_step_stop.h).
// WYD_TEST_STOP_AT_WRITE_STEP=N ends the process with SIGKILL at its N-th
// change of a file; WYD_TEST_WRITE_STEPS_FILE names a file into which the
// number of changes is written at a normal end, so that a test learns how
// many steps a command has; WYD_TEST_LOCK_WAIT_MS shortens the wait for
// another process's lock of the store. This program is built with the tests
// only.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "interfaces/orvex/keystore/object_store_file.h"
#include "platform/testing/write_step_stop.h"
#include "tools/keystore/tool/program_entry.h"

int main(int argc, char** argv) {
  const char* step = std::getenv("WYD_TEST_STOP_AT_WRITE_STEP");
  platform::WriteStepStop::install(step != nullptr ? std::strtoull(step, nullptr, 10) : 0);
  if (const char* wait = std::getenv("WYD_TEST_LOCK_WAIT_MS"); wait != nullptr) {
    ORVEX::ObjectStoreFile::setLockWait(
        static_cast<std::uint32_t>(std::strtoul(wait, nullptr, 10)));
  }
  const int code = wydkeystoreMain(argc, argv);
  if (const char* report = std::getenv("WYD_TEST_WRITE_STEPS_FILE"); report != nullptr) {
    if (std::FILE* file = std::fopen(report, "w"); file != nullptr) {
      std::fprintf(file, "%llu\n", static_cast<unsigned long long>(platform::WriteStepStop::steps()));
      std::fclose(file);
    }
  }
  return code;
}
