// The names by which a launcher finds the installer runtime: its library's
// file, the folder it may sit in below the launcher's, and its entry
// point, whose type is RuntimeEntry.
#pragma once

namespace Launcher {

inline constexpr char runtimeFileName[] = "varurizez.so";
inline constexpr char runtimeFolderName[] = "instruntime";
inline constexpr char runtimeEntryName[] = "varurizez_main";

// The runtime's entry: argument count, argument vector and environment
// (both ended by a null pointer); its result is the launcher's exit code.
using RuntimeEntry = int (*)(int argc, char** argv, char** environment);

}  // namespace Launcher
