// The error definitions of the user store tool (codes 91101 to 91114); the
// secure store's family (interfaces/securestore/directory/securestore_errors.h)
// and the console password error 91201 are used besides. $command$ is the
// command word as typed (for 91112 always "set").
#pragma once

#include "zqt/base/error_definition.h"

// clang-format off
ZQTC_ERROR_DEFINITION(ERR_SECSTORE_USER_OPTION_NEEDS_VALUE,  91101, "Option -u needs an argument")
ZQTC_ERROR_DEFINITION(ERR_SECSTORE_UNKNOWN_COMMAND,          91104, "Unknown command $command$")
ZQTC_ERROR_DEFINITION(ERR_SECSTORE_KEY_MISSING,              91105, "Profile key missing for command $command$")
ZQTC_ERROR_DEFINITION(ERR_SECSTORE_ENV_MISSING,              91106, "Connection environment argument missing for command $command$")
ZQTC_ERROR_DEFINITION(ERR_SECSTORE_USERNAME_MISSING,         91107, "Username argument missing for command $command$")
ZQTC_ERROR_DEFINITION(ERR_SECSTORE_TOO_MANY_ARGUMENTS,       91108, "Too many arguments for command $command$")
ZQTC_ERROR_DEFINITION(ERR_SECSTORE_PASSWORD_MISSING,         91112, "Password argument missing for command $command$ in non-interactive mode")
ZQTC_ERROR_DEFINITION(ERR_SECSTORE_HOST_OPTION_INVALID_WIN32, 91113, "Option -H is invalid for Windows")
ZQTC_ERROR_DEFINITION(ERR_SECSTORE_DIR_MISSING,              91114, "Store directory missing for command $command$")
// clang-format on
