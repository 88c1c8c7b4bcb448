#include "platform/environment_variables.h"

#include <stdlib.h>

namespace platform {

void remove_environment_variable(const char* name) noexcept { unsetenv(name); }

}  // namespace platform
