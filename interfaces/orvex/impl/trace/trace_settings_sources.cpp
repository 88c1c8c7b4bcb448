#include "interfaces/orvex/impl/trace/trace_settings_sources.h"

#include <cstring>

#include "basisclient/text.h"
#include "interfaces/orvex/impl/trace/trace_environment.h"
#include "interfaces/orvex/impl/trace/trace_settings.h"
#include "interfaces/orvex/impl/trace/trace_store_records.h"

namespace ORVEX {

TraceSettingsSources::TraceSettingsSources(const TraceEnvironment& environment,
                                           TraceStoreRecords* store) noexcept
    : environment_(environment), store_(store) {}

std::int32_t TraceSettingsSources::getTraceFileName(char* buffer, std::size_t size) noexcept {
  if (size == 0) return 1;
  buffer[0] = '\0';
  if (environment_.isActive()) {
    const char* name = environment_.fileName();
    if (std::strlen(name) <= size - 1) Basis::strlcpy(buffer, name, size);
    return 0;
  }
  if (store_ == nullptr) return 1;

  // Read into a buffer one longer than the longest name, so that a name
  // too long, for the settings or for the caller, is refused rather than
  // cut.
  char name[TraceSettings::FILE_NAME_SIZE + 1];
  char error[256];
  std::int32_t rc =
      getProfileRecord(*store_, nullptr, FILE_NAME_RECORD, name, sizeof name, error, sizeof error);
  // Only a missing record gets the default; a record that exists but
  // cannot be read now keeps its value.
  if (rc == PROFILE_RECORD_NOT_FOUND) {
    if (putProfileRecord(*store_, nullptr, FILE_NAME_RECORD, DEFAULT_FILE_NAME, error,
                         sizeof error) != PROFILE_RECORD_OK) {
      return 1;
    }
    rc = getProfileRecord(*store_, nullptr, FILE_NAME_RECORD, name, sizeof name, error,
                          sizeof error);
  }
  const std::size_t length = std::strlen(name);
  if (rc != PROFILE_RECORD_OK || length > TraceSettings::MAX_FILE_NAME_LENGTH ||
      length > size - 1) {
    return 1;
  }
  Basis::strlcpy(buffer, name, size);
  return 0;
}

std::int32_t TraceSettingsSources::getTraceFlags(char* buffer, std::size_t size, char* errorText,
                                                 std::size_t errorSize) noexcept {
  if (size == 0) return 1;
  buffer[0] = '\0';
  if (errorText != nullptr && errorSize > 0) errorText[0] = '\0';
  if (environment_.isActive()) {
    environment_.options().toTraceFlags(true, buffer, size);
    return 0;
  }
  if (store_ == nullptr) {
    if (errorText != nullptr && errorSize > 0)
      Basis::strlcpy(errorText, "error getuser", errorSize);
    return 1;
  }
  const std::int32_t rc =
      getProfileRecord(*store_, nullptr, FLAGS_RECORD, buffer, size, errorText, errorSize);
  if (rc == PROFILE_RECORD_OK) return 0;
  if (rc == PROFILE_RECORD_NOT_FOUND) {
    if (errorText != nullptr && errorSize > 0) errorText[0] = '\0';
    return 0;
  }
  return 1;
}

}  // namespace ORVEX
