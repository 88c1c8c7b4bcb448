#include "platform/environment_variables.h"

#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

namespace platform {

void remove_environment_variable(const char* name) noexcept { unsetenv(name); }

int set_environment_variable(const char* name, const char* value) noexcept {
  return setenv(name, value, 1) == 0 ? 0 : errno;
}

char** process_environment() noexcept { return environ; }

}  // namespace platform
