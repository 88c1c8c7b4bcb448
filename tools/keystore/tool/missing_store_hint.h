// What the user is told after "Error: Could not open key store (...)." when
// no key store file is there yet: the file the store would be, and that
// the first Add or Import makes it (once its folder exists, where the
// folder is not one that Add makes: the file --filename names, or the
// folder WYD_USE_STORE_PATH names). One line for standard output, or none
// when a file is there or the folder is refused (the error line says why).
#pragma once

#include "zqt/base/string.h"

// `fileName`: the file --filename names, empty for the user's key store.
// `creating`: the command was an Add or Import, whose failure the line
// explains only where the store's folder is missing. False when there is
// nothing to add; else true with the line in `line` (no line feed).
bool missingStoreHint(const zqtc::string& fileName, bool creating, zqtc::string& line);
