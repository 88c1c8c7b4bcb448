#include "platform/command_process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace platform {

int run_command(const char* const* arguments, int* exit_status) noexcept {
  *exit_status = 0;
  if (arguments == nullptr || arguments[0] == nullptr) return EINVAL;
  pid_t child = 0;
  // posix_spawnp takes the vector as char* const*; it does not change it.
  const int started = posix_spawnp(&child, arguments[0], nullptr, nullptr,
                                   const_cast<char* const*>(arguments), environ);
  if (started != 0) return started;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return errno;
  }
  *exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return 0;
}

}  // namespace platform
