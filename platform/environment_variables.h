// The environment of the process, which every process it starts inherits:
// setting and removing a variable, and the whole environment as it stands.
//
// Not safe while another thread reads or changes the environment.
//
// Rests on setenv, unsetenv and environ.
#pragma once

namespace platform {

// Removes the variable `name` from the environment; nothing happens when it
// is not set.
void remove_environment_variable(const char* name) noexcept;

// Sets the variable `name` to `value` (a copy), replacing what it held:
// 0, EINVAL for an empty name or one that holds '=', ENOMEM.
int set_environment_variable(const char* name, const char* value) noexcept;

// The environment as it stands now: its "NAME=value" entries, ended by a
// null pointer. Valid until the environment is next changed.
char** process_environment() noexcept;

}  // namespace platform
