#include "launcher/launch/runtime_library.h"

#include <cerrno>
#include <cstdlib>
#include <new>

#include "launcher/launch/readable_file.h"
#include "launcher/launch/runtime_names.h"
#include "platform/dynamic_library.h"
#include "platform/environment_variables.h"
#include "platform/standard_handle.h"

namespace Launcher {
namespace {

void printError(const std::string& message) noexcept {
  platform::write_standard(platform::standard_handle::error, message.data(), message.size());
}

constexpr char outOfMemory[] = "cannot allocate memory\n";

// The message of a library the loader could not load.
std::string loadFailure(const std::string& libraryPath) {
  int error = 0;
  if (isReadableFile(libraryPath, &error)) error = ENOEXEC;
  char text[1024];
  std::string message = "cannot load lib " + libraryPath + ", error ";
  if (platform::last_dynamic_library_error(text, sizeof text) > 0) {
    message += '(';
    message += std::to_string(error);
    message += ") ";
    message += text;
    message += '\n';
  } else {
    message += std::to_string(error) + "\n";
  }
  return message;
}

}  // namespace

int runRuntimeLibrary(const std::string& libraryPath, int argc, char** argv) noexcept {
  try {
    const std::string folder = libraryPath.substr(0, libraryPath.rfind('/'));
    if (!folder.empty()) {
      const char* previous = std::getenv("PATH");
      const std::string path = previous != nullptr ? folder + ":" + previous : folder;
      if (platform::set_environment_variable("PATH", path.c_str()) != 0) {
        printError(outOfMemory);
        return -1;
      }
    }
    platform::dynamic_library library = platform::open_dynamic_library(libraryPath.c_str());
    if (library == nullptr) {
      printError(loadFailure(libraryPath));
      return -1;
    }
    const auto entry =
        reinterpret_cast<RuntimeEntry>(platform::find_dynamic_symbol(library, runtimeEntryName));
    if (entry == nullptr) {
      printError(std::string("cannot find entry point ") + runtimeEntryName + "\n");
      platform::close_dynamic_library(library);
      return -1;
    }
    const int result = entry(argc, argv, platform::process_environment());
    platform::close_dynamic_library(library);
    return result;
  } catch (const std::bad_alloc&) {
    printError(outOfMemory);
    return -1;
  }
}

}  // namespace Launcher
