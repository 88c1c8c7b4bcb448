// What the user is told when the crypto provider cannot be loaded: the
// outside cryptographic library finds its key files through KRYFORDIR,
// which must name an existing folder. One line for standard output or
// standard error, or none when KRYFORDIR names a folder (the cause lies
// elsewhere then, and the provider's own message says it).
#pragma once

#include "zqt/base/string.h"

// False when KRYFORDIR names an existing folder; else true with the line in
// `line` (no line feed).
bool kryforDirectoryProblem(zqtc::string& line);
