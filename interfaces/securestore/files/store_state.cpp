// The process-wide state of the file layer: the configuration, the owner,
// the critical section with the file names of the current call, and the
// message chain with the results built from it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "interfaces/securestore/files/store_files_internal.h"
#include "interfaces/securestore/runtime/runtime_threads.h"
#include "platform/mutex.h"
#include "platform/owned_file.h"

namespace stashbox_internal {

namespace {

struct Configuration {
  char* systemName = nullptr;
  char* dataPath = nullptr;
  char* keyPath = nullptr;
  std::int64_t owner = platform::effective_owner;
  char* keyMaterialPath = nullptr;
};

// The configuration is read by the lock calls too, which do not take the
// critical section: it is guarded by a lock of its own.
platform::Mutex g_configurationLock;
Configuration g_configuration;

ThrCriticalSection g_section = THR_CRITICAL_SECTION_INIT;
FileNames g_names;
char* g_message = nullptr;  // the chain of the current call, newest first

constexpr char kLowMemoryMessage[] =
    "A low-memory situation has occurred, therefore no call-specific error text is available; "
    "information about the incident are recorded in the developer trace";
StashBoxResult g_lowMemoryResult{STASHBOX_NO_MEMORY, const_cast<char*>(kLowMemoryMessage)};

bool join(char* out, const char* path, const char* systemName, const char* ending) noexcept {
  const int length = std::snprintf(out, PATH_MAX, "%s/KVLT_%s.%s", path, systemName, ending);
  return length > 0 && length < PATH_MAX;
}

}  // namespace

char* copyText(const char* text) noexcept {
  if (text == nullptr) return nullptr;
  const std::size_t length = std::strlen(text);
  auto* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy != nullptr) std::memcpy(copy, text, length + 1);
  return copy;
}

std::int32_t buildNames(FileNames* names, bool report) noexcept {
  g_configurationLock.lock();
  const Configuration& c = g_configuration;
  bool ok = c.systemName != nullptr && c.dataPath != nullptr && c.keyPath != nullptr &&
            c.systemName[0] != '\0' && c.dataPath[0] != '\0' && c.keyPath[0] != '\0';
  if (ok) {
    ok = join(names->data, c.dataPath, c.systemName, "DAT") &&
         join(names->dataBackup, c.dataPath, c.systemName, "DA_") &&
         join(names->lock, c.dataPath, c.systemName, "LCK") &&
         join(names->key, c.keyPath, c.systemName, "KEY") &&
         join(names->keyBackup, c.keyPath, c.systemName, "KE_") &&
         join(names->dataNew, c.dataPath, c.systemName, "DAT.new") &&
         join(names->keyNew, c.keyPath, c.systemName, "KEY.new") &&
         std::snprintf(names->dataDirectory, PATH_MAX, "%s", c.dataPath) < PATH_MAX &&
         std::snprintf(names->keyDirectory, PATH_MAX, "%s", c.keyPath) < PATH_MAX;
  }
  g_configurationLock.unlock();
  if (!ok) {
    if (!report) return STASHBOX_CONFIGURATION;
    setMessage(
        "Not all configuration data (systemname, datapath, keypath) could be determined from "
        "profile or environment");
    return STASHBOX_CONFIGURATION;
  }
  return STASHBOX_OK;
}

std::int32_t enterSection() noexcept {
  ThrCSLock(&g_section);
  return buildNames(&g_names);
}

const FileNames& names() noexcept { return g_names; }

void leaveSection() noexcept { ThrCSUnlock(&g_section); }

void setMessage(const char* format, ...) noexcept {
  std::va_list arguments;
  va_start(arguments, format);
  char first[1024];
  std::va_list copy;
  va_copy(copy, arguments);
  const int length = std::vsnprintf(first, sizeof first, format, copy);
  va_end(copy);
  if (length < 0) {
    va_end(arguments);
    return;
  }
  char* text = static_cast<char*>(std::malloc(static_cast<std::size_t>(length) + 1));
  if (text == nullptr) {
    va_end(arguments);
    return;
  }
  std::vsnprintf(text, static_cast<std::size_t>(length) + 1, format, arguments);
  va_end(arguments);
  if (g_message == nullptr) {
    g_message = text;
    return;
  }
  // A repeated message is not added twice.
  if (std::strncmp(g_message, text, static_cast<std::size_t>(length)) == 0) {
    std::free(text);
    return;
  }
  static constexpr char kJoin[] = " <-- ";
  const std::size_t previous = std::strlen(g_message);
  char* chain = static_cast<char*>(
      std::malloc(static_cast<std::size_t>(length) + sizeof kJoin - 1 + previous + 1));
  if (chain == nullptr) {
    std::free(text);
    return;
  }
  std::memcpy(chain, text, static_cast<std::size_t>(length));
  std::memcpy(chain + length, kJoin, sizeof kJoin - 1);
  std::memcpy(chain + length + sizeof kJoin - 1, g_message, previous + 1);
  std::free(text);
  std::free(g_message);
  g_message = chain;
}

StashBoxResult* newResult(std::int32_t code) noexcept {
  auto* result = static_cast<StashBoxResult*>(std::malloc(sizeof(StashBoxResult)));
  if (result != nullptr) {
    result->code = code;
    result->message = g_message;
    g_message = nullptr;
  } else {
    std::free(g_message);
    g_message = nullptr;
    result = &g_lowMemoryResult;
  }
  std::memset(&g_names, 0, sizeof g_names);
  ThrCSUnlock(&g_section);
  return result;
}

void freeResult(StashBoxResult* result) noexcept {
  if (result == nullptr || result == &g_lowMemoryResult) return;
  std::free(result->message);
  std::free(result);
}

const char* lastMessage() noexcept { return g_message; }

void clearMessages() noexcept {
  std::free(g_message);
  g_message = nullptr;
}

std::int64_t owner() noexcept {
  g_configurationLock.lock();
  const std::int64_t value = g_configuration.owner;
  g_configurationLock.unlock();
  return value;
}

// The configured key material file into `path` of PATH_MAX bytes; false
// when none is configured.
bool configuredKeyMaterialPath(char* path) noexcept {
  g_configurationLock.lock();
  const bool configured = g_configuration.keyMaterialPath != nullptr;
  if (configured) std::snprintf(path, PATH_MAX, "%s", g_configuration.keyMaterialPath);
  g_configurationLock.unlock();
  return configured;
}

}  // namespace stashbox_internal

using namespace stashbox_internal;

void StashBoxSetConfiguration(const char* systemName, const char* dataPath,
                              const char* keyPath) noexcept {
  ThrCSLock(&g_section);
  g_configurationLock.lock();
  std::free(g_configuration.systemName);
  std::free(g_configuration.dataPath);
  std::free(g_configuration.keyPath);
  std::free(g_configuration.keyMaterialPath);
  g_configuration.systemName = copyText(systemName);
  g_configuration.dataPath = copyText(dataPath);
  g_configuration.keyPath = copyText(keyPath);
  g_configuration.owner = platform::effective_owner;
  g_configuration.keyMaterialPath = nullptr;
  g_configurationLock.unlock();
  ThrCSUnlock(&g_section);
}

void StashBoxSetOwner(std::int64_t ownerId, const char* keyMaterialPath) noexcept {
  ThrCSLock(&g_section);
  g_configurationLock.lock();
  std::free(g_configuration.keyMaterialPath);
  g_configuration.owner = ownerId;
  g_configuration.keyMaterialPath = copyText(keyMaterialPath);
  g_configurationLock.unlock();
  ThrCSUnlock(&g_section);
}

const char* stashbox_lastMessage() noexcept { return lastMessage(); }
