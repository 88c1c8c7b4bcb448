#include "platform/user_accounts.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// Room for the strings of one passwd entry.
constexpr std::size_t kRecordSize = 16384;

int fill(const passwd* entry, account* found) noexcept {
  found->user_id = static_cast<std::uint32_t>(entry->pw_uid);
  found->home[0] = '\0';
  if (entry->pw_dir == nullptr) return 0;
  const std::size_t length = std::strlen(entry->pw_dir);
  if (length >= sizeof found->home) return ENAMETOOLONG;
  std::memcpy(found->home, entry->pw_dir, length + 1);
  return 0;
}

}  // namespace

std::size_t effective_user_name(char* buffer, std::size_t size) noexcept {
  if (size == 0) return 0;
  buffer[0] = '\0';
  passwd entry;
  passwd* result = nullptr;
  char record[kRecordSize];
  if (getpwuid_r(geteuid(), &entry, record, sizeof record, &result) != 0 || result == nullptr ||
      result->pw_name == nullptr) {
    return 0;
  }
  std::size_t length = std::strlen(result->pw_name);
  if (length >= size) length = size - 1;
  std::memcpy(buffer, result->pw_name, length);
  buffer[length] = '\0';
  return length;
}

int account_by_name(const char* name, account* found) noexcept {
  passwd entry;
  passwd* result = nullptr;
  char record[kRecordSize];
  const int rc = getpwnam_r(name, &entry, record, sizeof record, &result);
  if (rc != 0) return rc == ENOENT || rc == ESRCH ? no_such_account : rc;
  if (result == nullptr) return no_such_account;
  return fill(result, found);
}

int account_by_id(std::uint32_t user_id, account* found) noexcept {
  passwd entry;
  passwd* result = nullptr;
  char record[kRecordSize];
  const int rc = getpwuid_r(static_cast<uid_t>(user_id), &entry, record, sizeof record, &result);
  if (rc != 0) return rc == ENOENT || rc == ESRCH ? no_such_account : rc;
  if (result == nullptr) return no_such_account;
  return fill(result, found);
}

}  // namespace platform
