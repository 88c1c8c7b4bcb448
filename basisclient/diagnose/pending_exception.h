// What is known of the exception the calling thread is unwinding, for crash
// reports and traced method exits.
#pragma once

#include "zqt/base/iosfwd.h"

namespace Diagnose {

// When an exception is registered on the thread (zqt/base/exception.h) or
// one is being unwound: `heading` (null: none) and a line end, then the
// newest registered exception in its printed form, or, when none is
// registered, the lines "Unknown pending exception" and "Throw location of
// the exception unknown". Otherwise nothing. Every line is flushed.
void writePendingException(zqtc::ostream& out, const char* heading = nullptr);

}  // namespace Diagnose
