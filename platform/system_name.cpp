#include "platform/system_name.h"

#include <sys/utsname.h>

#include <cstring>

namespace platform {

namespace {

std::size_t copy_cut(const char* text, char* buffer, std::size_t size) noexcept {
  if (size == 0) return 0;
  std::size_t length = std::strlen(text);
  if (length > size - 1) length = size - 1;
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  return length;
}

}  // namespace

std::size_t operating_system_name(char* buffer, std::size_t size) noexcept {
  utsname names;
  if (uname(&names) != 0 || names.sysname[0] == '\0') return copy_cut("unknown", buffer, size);
  return copy_cut(names.sysname, buffer, size);
}

std::size_t machine_architecture(char* buffer, std::size_t size) noexcept {
  utsname names;
  if (uname(&names) != 0 || names.machine[0] == '\0') return copy_cut("unknown", buffer, size);
  return copy_cut(names.machine, buffer, size);
}

std::size_t host_name(char* buffer, std::size_t size) noexcept {
  utsname names;
  if (uname(&names) != 0) return copy_cut("", buffer, size);
  return copy_cut(names.nodename, buffer, size);
}

}  // namespace platform
