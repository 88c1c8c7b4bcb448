// The program entry of a launcher: the four launcher programs differ only
// in the program name and the main class they pass to the installer
// runtime.
//
// The library installer_launcher (launcher/launch/) holds the installer launchers' work, which the
// four programs wydclientreg, wydinst, wydsetup and wyduninst (launcher/programs/) run with their
// program name and main class: the launcher's folder from its argument 0, the runtime's library
// path and argument vector, the call of the runtime's entry point.
#pragma once

namespace Launcher {

// Runs the installer runtime for the program `programName` with the main
// class `mainClass` and returns the exit code: the runtime's result, 67 when
// the launcher's folder cannot be found, -1 when the runtime cannot be
// called (runRuntimeLibrary).
int launch(int argc, char** argv, const char* programName, const char* mainClass) noexcept;

}  // namespace Launcher
