#include "launcher/launch/launch.h"

#include <new>

#include "launcher/launch/runtime_arguments.h"
#include "launcher/launch/runtime_library.h"
#include "platform/standard_handle.h"

namespace Launcher {
namespace {

constexpr int launcherNotFound = 67;

}  // namespace

int launch(int argc, char** argv, const char* programName, const char* mainClass) noexcept {
  RuntimeArguments arguments;
  try {
    if (!buildRuntimeArguments(mainClass, programName, argv, argc, &arguments)) {
      return launcherNotFound;
    }
  } catch (const std::bad_alloc&) {
    constexpr char message[] = "cannot allocate memory\n";
    platform::write_standard(platform::standard_handle::error, message, sizeof message - 1);
    return launcherNotFound;
  }
  return runRuntimeLibrary(arguments.libraryPath, arguments.count(), arguments.vector());
}

}  // namespace Launcher
