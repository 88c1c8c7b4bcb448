// The debug-break mode of the process, taken from the environment.
//
// The first of WYD_DEBUG_BREAK, VEXA_DEBUG_BREAK and ZANTOR_DEBUG_BREAK that
// is set decides by its first character: "0", "D", "F", "d", "f" give mode
// 0; "1", "E", "T", "Y", "e", "t", "y" mode 1; "A", "a" mode 2; "N", "n"
// mode 3; anything else, an empty value or no variable leave the mode as it
// was. With a debugger attached the mode is 1 whatever the variables say.
// The mode starts at 0 and is evaluated once before main. On this platform
// it changes nothing else: a crash always ends the process with SIGABRT,
// which stops an attached debugger.
#pragma once

namespace Diagnose {

// Evaluates the variables (again) and sets the mode.
void initDebugBreak() noexcept;

// The current mode, 0 to 3.
int getDebugBreakMode() noexcept;

namespace impl {

// The mode that the variable value `value` (null: not set) gives when the
// mode is `current`.
int debugBreakModeFor(const char* value, int current) noexcept;

}  // namespace impl

}  // namespace Diagnose
