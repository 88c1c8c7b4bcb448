// What a launcher hands the installer runtime: the path of the runtime's
// library and the argument vector that tells the runtime which program it
// runs as and which main class it starts.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Launcher {

class RuntimeArguments {
 public:
  // The absolute path of the runtime's library.
  std::string libraryPath;

  // The new argument count and vector (ended by a null pointer). The
  // vector points into the caller's vector and into texts this object
  // keeps.
  int count() const noexcept { return static_cast<int>(vector_.size()) - 1; }
  char** vector() noexcept { return vector_.data(); }

 private:
  friend bool buildRuntimeArguments(const char*, const char*, char**, int, RuntimeArguments*);

  void add(char* argument) { vector_.push_back(argument); }
  void addOwn(std::string_view text);

  std::vector<std::unique_ptr<char[]>> texts_;
  std::vector<char*> vector_;
};

// Fills `*arguments` for the program `programName` with the main class
// `mainClass`, started with `argc` arguments at `argv`:
// * the library is the runtime file beside the launcher when it was started
//   by a path (a folder before its last '/') and the file is there, else the
//   runtime file in the runtime folder below the launcher's folder
//   (getLauncherDirectory; whether it is there is not asked);
// * the vector is argument 0, "--programname" and the program name,
//   "--main" and the main class unless the caller names a main class
//   itself, then the caller's arguments from the second on. The caller
//   names one with an argument "-main" or "--main" followed by another
//   argument, or with one that begins with "-main=" or "--main=".
// False, after "cannot find path for arg0: ..." on standard output, when
// the launcher's folder cannot be found. Throws std::bad_alloc.
bool buildRuntimeArguments(const char* mainClass, const char* programName, char** argv, int argc,
                           RuntimeArguments* arguments);

}  // namespace Launcher
