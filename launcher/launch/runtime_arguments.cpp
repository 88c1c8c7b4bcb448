#include "launcher/launch/runtime_arguments.h"

#include <cstring>

#include "launcher/launch/launcher_directory.h"
#include "launcher/launch/readable_file.h"
#include "launcher/launch/runtime_names.h"
#include "platform/standard_handle.h"

namespace Launcher {
namespace {

bool namesMainClass(char** argv, int argc) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument(argv[i]);
    // The two-argument forms count only where a value follows.
    if ((argument == "-main" || argument == "--main") && i < argc - 1) return true;
    if (argument.starts_with("-main=") || argument.starts_with("--main=")) return true;
  }
  return false;
}

}  // namespace

void RuntimeArguments::addOwn(std::string_view text) {
  auto copy = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(copy.get(), text.data(), text.size());
  copy[text.size()] = '\0';
  vector_.push_back(copy.get());
  texts_.push_back(std::move(copy));
}

bool buildRuntimeArguments(const char* mainClass, const char* programName, char** argv, int argc,
                           RuntimeArguments* arguments) {
  const char* started = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  const std::optional<std::string> folder = getLauncherDirectory(started);
  if (!folder) {
    const std::string message = std::string("cannot find path for arg0: ") + started + "\n";
    platform::write_standard(platform::standard_handle::output, message.data(), message.size());
    return false;
  }
  const char* lastSlash = std::strrchr(started, '/');
  const std::string beside = *folder + "/" + runtimeFileName;
  if (lastSlash != nullptr && lastSlash != started && isReadableFile(beside)) {
    arguments->libraryPath = beside;
  } else {
    arguments->libraryPath = *folder + "/" + runtimeFolderName + "/" + runtimeFileName;
  }

  if (argc > 0 && argv[0] != nullptr) {
    arguments->add(argv[0]);
  } else {
    arguments->addOwn("");
  }
  arguments->addOwn("--programname");
  arguments->addOwn(programName);
  if (!namesMainClass(argv, argc)) {
    arguments->addOwn("--main");
    arguments->addOwn(mainClass);
  }
  for (int i = 1; i < argc; ++i) arguments->add(argv[i]);
  arguments->add(nullptr);
  return true;
}

}  // namespace Launcher
