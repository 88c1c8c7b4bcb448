#include "launcher/launch/launcher_directory.h"

#include <climits>
#include <cstdlib>
#include <string_view>

#include "launcher/launch/readable_file.h"
#include "platform/directory.h"

namespace Launcher {
namespace {

std::optional<std::string> folderOnPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  std::string_view rest(path);
  while (!rest.empty()) {
    const std::size_t end = rest.find(':');
    const std::string_view entry = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (entry.empty() || entry.front() != '/') continue;
    std::string candidate(entry);
    candidate += '/';
    candidate += name;
    if (isReadableFile(candidate)) return std::string(entry);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> getLauncherDirectory(const char* argument0) {
  const std::string_view started(argument0 != nullptr ? argument0 : "");
  const std::size_t slash = started.rfind('/');
  if (slash == std::string_view::npos) return folderOnPath(started);
  std::string_view within = started.substr(0, slash);
  if (started.front() == '/') return std::string(within);
  // "./bin/x" and "./x" start in the current directory itself.
  while (within == "." || within.starts_with("./")) within.remove_prefix(within.size() > 1 ? 2 : 1);
  char current[PATH_MAX];
  if (platform::current_directory(current, sizeof current) != 0) return std::nullopt;
  std::string folder(current);
  if (!within.empty()) {
    if (folder != "/") folder += '/';
    folder += within;
  } else if (folder == "/") {
    folder.clear();  // the root
  }
  return folder;
}

}  // namespace Launcher
