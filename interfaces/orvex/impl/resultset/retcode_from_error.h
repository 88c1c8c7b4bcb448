// The return code that an error list stands for when an operation ends
// with it: what a statement or a result set returns after a request whose
// errors it holds.
#pragma once

#include "interfaces/orvex/retcode.h"

namespace ORVEX {

class Error;

// By the current entry of `error`, the first rule that holds:
// ORVEX_SUCCESS_WITH_INFO for a warning (level 0), ORVEX_OK without error
// code (an empty list), ORVEX_OVERFLOW for the codes 314
// (numeric overflow of the server) and -10811, else ORVEX_NOT_OK.
ORVEX_Retcode retcodeFromError(const Error& error) noexcept;

}  // namespace ORVEX
