// The error family of the secure store (codes 91001 to 91014), raised by
// the directory and profile layers and the user store tool.
//
// One getter per definition, named like it; each builds its record on
// first use and links it into the process-wide list of definitions
// (zqt/base/error_definition.h). $sysrc$ and $sysmsg$ come from
// Diagnose::appendSystemError (basisclient/system/system_error.h).
#pragma once

#include "zqt/base/error_definition.h"

// clang-format off
ZQTC_ERROR_DEFINITION(ERR_SECSTORE_SYSTEM_CALL_FAILED,                91001, "System call '$call$' failed, rc=$sysrc$:$sysmsg$")
ZQTC_ERROR_DEFINITION(ERR_SECSTORE_DIRECTORY_UNAVAILABLE,             91002, "File $dir$ exists and is not a directory, cannot read or store profile data")
ZQTC_ERROR_DEFINITION(ERR_SECSTORE_INVALID_KEY,                       91003, "Invalid secure store key")
ZQTC_ERROR_DEFINITION(ERR_SECSTORE_GETAPI_INITIALIZATION_FAILED,      91004, "API initialization failed for read access of secure store")
ZQTC_ERROR_DEFINITION(ERR_SECSTORE_SECURESTORE_CALL_FAILED,           91005, "Secure store call failed: $msg$")
ZQTC_ERROR_DEFINITION(ERR_SECSTORE_MUST_BE_ADMIN,                     91006, "Administrative privileges required")
ZQTC_ERROR_DEFINITION(ERR_SECSTORE_RNG_FAILED,                        91008, "Random number generator failed")
ZQTC_ERROR_DEFINITION(ERR_SECSTORE_LOCK_TIMEOUT,                      91009, "Timeout waiting for the secure store access lock. Please confirm the issue is reproducible with 'wyduserstore list' command. Proper -H argument or WYD_USE_IDENT environment variable may be needed for selecting the correct store exhibiting the issue. Once the issue is confirmed, please use the undocumented 'wyduserstore ForcedUnlock' command to remove the stale lock file. The same -H or WYD_USE_IDENT environment varialbe is needed. While performing the forced unlock, make sure no other process is accessing the secure store")
ZQTC_ERROR_DEFINITION(ERR_SECSTORE_INTERNAL_FAILED_ADVANCING_LMT,     91010, "Failed to advance last modified time of the secure store file")
ZQTC_ERROR_DEFINITION(ERR_SECSTORE_SYSTEM_CALL_FAILED_REQ_PRIV,       91011, "System call '$call$' failed, rc=$sysrc$: $sysmsg$. Required privilege: $priv$")
ZQTC_ERROR_DEFINITION(ERR_SECSTORE_MULTIPLE_OVERRIDING_ENV_VARS_SET,  91012, "Both the environment variable WYD_USE_STORE_PATH: $storepath$ and the environment variable WYD_USE_IDENT: $useident$ cannot be set together.")
ZQTC_ERROR_DEFINITION(ERR_SECSTORE_STORE_PATH_DIRECTORY_DOES_NOT_EXIST, 91013, "WYD_USE_STORE_PATH location does not exist: $loc$")
// This platform: a store directory that is not the store user's own.
ZQTC_ERROR_DEFINITION(ERR_SECSTORE_DIRECTORY_NOT_PRIVATE,             91014, "Store directory $dir$ is refused: $reason$")
// clang-format on
