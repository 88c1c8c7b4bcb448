// The exported functions of the environment and of the handles'
// lifetimes.
#include <cstring>

#include "capi/entry_frames.h"
#include "capi/include/calder/clientlib.h"
#include "capi/version.h"

namespace {

// The version text into `buffer`, cut and terminated, the rest zeroed.
int copyVersion(char* buffer, std::size_t size) noexcept {
  if (buffer == nullptr) return 0;
  if (size == 0) return 1;
  const std::size_t length = std::strlen(capi::kVersionText);
  const std::size_t copied = length < size - 1 ? length : size - 1;
  std::memcpy(buffer, capi::kVersionText, copied);
  std::memset(buffer + copied, 0, size - copied);
  return 1;
}

}  // namespace

extern "C" {

int clientlib_get_default_environment(const char*) {
  return capi::acquireDefault() != nullptr ? 1 : 0;
}

clientlib_environment* clientlib_acquire_default_environment(const char*) {
  return capi::acquireDefault();
}

void clientlib_release_default_environment(void) { capi::releaseDefault(); }

clientlib_connection* clientlib_create_connection(clientlib_environment* environment) {
  CApiEnvironment* current = capi::defaultEnvironment();
  if (current == nullptr || environment != current) return nullptr;
  return capi::createConnection(*current);
}

clientlib_connection* clientlib_create_default_connection(void) {
  CApiEnvironment* current = capi::defaultEnvironment();
  return current != nullptr ? capi::createConnection(*current) : nullptr;
}

void clientlib_release_connection(clientlib_environment* environment,
                                  clientlib_connection* connection) {
  CApiEnvironment* current = capi::defaultEnvironment();
  if (current != nullptr && environment == current) capi::releaseConnection(*current, connection);
}

void clientlib_release_default_connection(clientlib_connection* connection) {
  CApiEnvironment* current = capi::defaultEnvironment();
  if (current != nullptr && connection != nullptr) capi::releaseConnection(*current, connection);
}

void clientlib_release_cursor(clientlib_cursor* cursor) {
  CApiEnvironment* current = capi::defaultEnvironment();
  if (current != nullptr) capi::releaseCursor(*current, cursor);
}

int clientlib_get_version(clientlib_environment* environment, char* buffer, size_t size) {
  CApiEnvironment* current = capi::defaultEnvironment();
  if (current == nullptr || environment != current) return 0;
  return copyVersion(buffer, size);
}

int clientlib_get_default_version(char* buffer, size_t size) {
  if (capi::defaultEnvironment() == nullptr) return 0;
  return copyVersion(buffer, size);
}

int64_t clientlib_get_library_value(void) { return capi::kVersionNumber; }

}  // extern "C"
