// The error definitions of the user store tool (codes 91101 to 91115); the
// secure store's family (interfaces/securestore/directory/securestore_errors.h)
// and the console password error 91201 are used besides. $command$ is the
// command word as typed (for 91112 always "set").
#pragma once

#include <cstddef>
#include <cstdint>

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
ZQTC_ERROR_DEFINITION(ERR_SECSTORE_VALUE_NOT_UTF8,           91115, "The $what$ is not valid UTF-8 text, so it cannot be stored as given")
// clang-format on

// The line the program entry prints after 91003 (the secure store's "Invalid
// secure store key"): what a profile key may be. A record name is
// "WYD/<KEY>/DB_PASSWORD" (or "/DB_DATABASE_NAME") in 64 characters.
inline constexpr std::int32_t kInvalidKeyCode = 91003;
inline constexpr std::size_t kMaxKeyLength = 48;
inline constexpr std::size_t kMaxKeyLengthWithDatabase = 43;
inline constexpr char kProfileKeyRule[] =
    "A profile key is 1 to 48 characters (43 when the profile has a database name) of the letters "
    "A-Z and a-z, the digits 0-9, '-', '.' and '_'; letters are stored in upper case.";

// The line the program entry prints after 91113: what stands in for -H here.
inline constexpr std::int32_t kHostOptionCode = 91113;
inline constexpr char kHostOptionNote[] =
    "There is no -H on this system either: set WYD_USE_IDENT=<HOST> in the environment to use "
    "the store of host name <HOST>.";
