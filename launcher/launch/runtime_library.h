// Calling the installer runtime: its folder put in front of PATH, its
// library loaded by its absolute path, its entry point called.
#pragma once

#include <string>

namespace Launcher {

// Sets PATH to the folder of `libraryPath` (absolute), ':' and what PATH
// held (the folder alone when it was not set), loads the library and calls
// its entry point with `argc`, `argv` and the process's environment, then
// unloads it. Returns the entry point's result, or -1 after a message on
// standard error: "cannot load lib PATH, error (NUMBER) TEXT" (the number
// the system gives for opening the file, ENOEXEC for a file the loader
// refuses, and the loader's text), "cannot find entry point NAME", or
// "cannot allocate memory".
int runRuntimeLibrary(const std::string& libraryPath, int argc, char** argv) noexcept;

}  // namespace Launcher
