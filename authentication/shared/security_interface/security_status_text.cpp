#include "authentication/shared/security_interface/security_status_text.h"

#include <cstring>

namespace Authentication::Security {

namespace {

struct StatusRow {
  Status status;
  const char* text;
};

constexpr StatusRow kRows[] = {
    {status::ok, "The operation completed successfully"},
    {status::continue_needed, "The function completed successfully, but must be called again"},
    {status::invalid_handle, "The handle specified is invalid"},
    {status::target_unknown, "The specified target is unknown or unreachable"},
    {status::internal_error, "An internal error occurred in the security package"},
    {status::package_not_found, "The requested security package does not exist"},
    {status::invalid_token, "The token supplied to the function is invalid"},
    {status::logon_denied, "The logon attempt failed"},
    {status::no_credentials, "No credentials are available in the security package"},
    {status::credentials_expired, "The credentials supplied to the package have expired"},
    {status::buffer_too_small, "The buffers supplied to the function were too small"},
};

// Appends `piece` to `text` at `*used`, cut to `size` - 1 bytes.
void append(const char* piece, char* text, std::size_t size, std::size_t* used) {
  const std::size_t room = size - 1 - *used;
  std::size_t n = std::strlen(piece);
  if (n > room) n = room;
  std::memcpy(text + *used, piece, n);
  *used += n;
  text[*used] = '\0';
}

}  // namespace

std::size_t composeStatusText(Status status, const char* detail, char* text, std::size_t size) {
  if (size == 0) return 0;
  text[0] = '\0';
  for (const StatusRow& row : kRows) {
    if (row.status != status) continue;
    std::size_t used = 0;
    append(row.text, text, size, &used);
    if (detail != nullptr && *detail != '\0') {
      append(" (", text, size, &used);
      append(detail, text, size, &used);
      append(")", text, size, &used);
    }
    return used;
  }
  return 0;
}

}  // namespace Authentication::Security
