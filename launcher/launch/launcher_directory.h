// Where a launcher was started from: the folder of the program, told from
// its argument 0 as the system found the program.
#pragma once

#include <optional>
#include <string>

namespace Launcher {

// The absolute folder of the program started as `argument0` (without a
// final '/'; empty for the root):
// * a path (it holds a '/'): the path up to its last '/', a relative path
//   taken from the current directory;
// * a bare name: the first entry of PATH that holds a readable file of that
//   name, as the system searched it. Only absolute entries count: the
//   current directory, and an entry relative to it, may be another user's
//   (a shared folder the user stands in) and are never searched.
// None for a bare name that no entry holds (or without PATH), and for a
// relative path when the current directory cannot be read. Throws
// std::bad_alloc.
std::optional<std::string> getLauncherDirectory(const char* argument0);

}  // namespace Launcher
