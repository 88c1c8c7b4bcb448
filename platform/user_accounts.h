// The user accounts of the system as the user database (passwd) names
// them: the name of the effective user, and the id and home directory of an
// account. All functions may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Returned when the user database has no such account.
inline constexpr int no_such_account = -4;

// Writes the name of the effective user and a NUL into `buffer` of `size`
// bytes (cut to size - 1); returns its length, 0 (an empty text) when the
// user database does not name the user.
std::size_t effective_user_name(char* buffer, std::size_t size) noexcept;

struct account {
  std::uint32_t user_id = 0;
  char home[4096] = {};  // NUL-terminated; empty when the entry has none
};

// The account named `name`: 0, no_such_account, or the system's error
// number (ENAMETOOLONG when the home directory does not fit).
int account_by_name(const char* name, account* found) noexcept;

// The account of the user id `user_id`, the same way.
int account_by_id(std::uint32_t user_id, account* found) noexcept;

}  // namespace platform
