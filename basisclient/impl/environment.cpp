#include "basisclient/environment.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "basisclient/synchronization/system_mutex.h"
#include "basisclient/text.h"
#include "platform/process_identity.h"
#include "zqt/base/never_destroyed.h"

namespace Basis {

const char* getenv(const char* name, const char* fallback) noexcept {
  const char* value = std::getenv(name);
  return value != nullptr ? value : fallback;
}

void impl::executableFileName(const char* path, char* out, std::size_t size) noexcept {
  const char* slash = std::strrchr(path, '/');
  const char* name = slash != nullptr ? slash + 1 : path;
  std::size_t length = std::strlen(name);
  if (length > 4 && strncasecmp(name + length - 4, ".exe", 4) == 0) length -= 4;
  if (size == 0) return;
  if (length > size - 1) length = size - 1;
  std::memcpy(out, name, length);
  out[length] = '\0';
}

namespace {

struct ExecutableNames {
  char path[256] = {};
  char name[256] = {};
  std::atomic<bool> filled{false};
};

ExecutableNames g_names;

}  // namespace

const char* getExecutableName(bool nameOnly) noexcept {
  if (!g_names.filled.load(std::memory_order_acquire)) {
    static zqtc::impl::never_destroyed<Synchronization::SystemMutex> fillLock;
    const std::lock_guard<Synchronization::SystemMutex> lock(fillLock.get());
    if (!g_names.filled.load(std::memory_order_relaxed)) {
      if (platform::executable_path(g_names.path, sizeof g_names.path) == 0) {
        return "";
      }
      impl::executableFileName(g_names.path, g_names.name, sizeof g_names.name);
      g_names.filled.store(true, std::memory_order_release);
    }
  }
  return nameOnly ? g_names.name : g_names.path;
}

}  // namespace Basis

namespace System {

const char* getGlobalDirectory() noexcept {
  const char* global = std::getenv("DIR_GLOBAL");
  if (global != nullptr && *global != '\0') return global;
  return std::getenv("TESSAN_DIR_GLOBAL");
}

std::uint32_t getCurrentProcessId() noexcept { return platform::current_process_id(); }

}  // namespace System
