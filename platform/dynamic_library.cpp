#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstring>

#include "platform/process_identity.h"

namespace platform {
namespace {

// The calling thread's text of its last failure, kept here because the
// system's loader forgets its own once it has been read.
thread_local char own_error[512] = {};

std::size_t copy_text(const char* text, char* buffer, std::size_t size) noexcept {
  if (size == 0) return 0;
  const int written = std::snprintf(buffer, size, "%s", text != nullptr ? text : "");
  if (written < 0) {
    buffer[0] = '\0';
    return 0;
  }
  return static_cast<std::size_t>(written) < size ? static_cast<std::size_t>(written) : size - 1;
}

void keep_loader_error() noexcept {
  const char* text = dlerror();
  std::snprintf(own_error, sizeof own_error, "%s", text != nullptr ? text : "unknown failure");
}

}  // namespace

dynamic_library open_dynamic_library(const char* path) noexcept {
  if (path == nullptr || path[0] != '/') {
    std::snprintf(own_error, sizeof own_error, "not an absolute path: %s",
                  path != nullptr ? path : "(null)");
    return nullptr;
  }
  own_error[0] = '\0';
  dlerror();  // forget an earlier failure
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) keep_loader_error();
  return library;
}

dynamic_library open_system_library(const char* name) noexcept {
  if (name == nullptr || name[0] == '\0' || std::strchr(name, '/') != nullptr) {
    std::snprintf(own_error, sizeof own_error, "not a library file name: %s",
                  name != nullptr ? name : "(null)");
    return nullptr;
  }
  own_error[0] = '\0';
  dlerror();
  void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) keep_loader_error();
  return library;
}

void* find_dynamic_symbol(dynamic_library library, const char* name) noexcept {
  if (library == nullptr || name == nullptr) return nullptr;
  own_error[0] = '\0';
  dlerror();
  void* symbol = dlsym(library, name);
  if (symbol == nullptr) keep_loader_error();
  return symbol;
}

bool close_dynamic_library(dynamic_library library) noexcept {
  if (library == nullptr) return true;
  own_error[0] = '\0';
  dlerror();
  if (dlclose(library) == 0) return true;
  keep_loader_error();
  return false;
}

std::size_t last_dynamic_library_error(char* buffer, std::size_t size) noexcept {
  return copy_text(own_error, buffer, size);
}

std::size_t module_path(const void* address, char* buffer, std::size_t size) noexcept {
  if (size > 0) buffer[0] = '\0';
  Dl_info info;
  link_map* map = nullptr;
  if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0) return 0;
  std::size_t length;
  // The program's own entry has an empty name; libraries carry the path
  // they were loaded from.
  if (map == nullptr || map->l_name == nullptr || map->l_name[0] == '\0') {
    length = executable_path(buffer, size);
  } else if (map->l_name[0] == '/') {
    length = copy_text(map->l_name, buffer, size);
    if (length != std::strlen(map->l_name)) length = 0;
  } else {
    length = 0;
  }
  if (length == 0 && size > 0) buffer[0] = '\0';
  return length;
}

std::size_t module_directory(const void* address, char* buffer, std::size_t size) noexcept {
  if (module_path(address, buffer, size) == 0) return 0;
  char* slash = std::strrchr(buffer, '/');
  if (slash == nullptr) {
    buffer[0] = '\0';
    return 0;
  }
  if (slash == buffer) ++slash;  // the root folder keeps its '/'
  *slash = '\0';
  return static_cast<std::size_t>(slash - buffer);
}

}  // namespace platform
