// Changing the environment of the process, which every process it starts
// inherits.
//
// Not safe while another thread reads or changes the environment.
#pragma once

namespace platform {

// Removes the variable `name` from the environment; nothing happens when it
// is not set.
void remove_environment_variable(const char* name) noexcept;

}  // namespace platform
