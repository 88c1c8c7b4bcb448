// The registrations of classes on this platform, kept in place of the
// system's class registry: one file per class identifier in the folder
// "$HOME/.calder/CLSID", named by the identifier's text form, with one line
// for each value of the class's keys (docs/class-registration.md).
//
// The files are the user's own: both folders are private (0700, the
// user's, checked before use, made when missing), and a registration is written whole at
// mode 0600 beside its path and renamed over it, so that a reader sees the
// old registration or the new one, never a part. A registration that
// breaks the format is refused whole. Every function returns 0, the
// system's error number or not_private_directory of platform/directory.h,
// and may be called from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "mdxerrorlookup/error_lookup_interface.h"

namespace MdxErrorLookup {

// The text form of an identifier and its NUL: "{" 8 "-" 4 "-" 4 "-" 4 "-"
// 12 upper-case hexadecimal digits "}".
inline constexpr std::size_t identifierTextSize = 39;
void identifierText(const Identifier& id, char (&text)[identifierTextSize]) noexcept;

// One value of a registration: its key below the class's own key (empty
// for that key, subkeys joined by '/'), its name (empty for the key's
// default value) and its data.
struct RegistrationValue {
  std::string_view key;
  std::string_view name;
  std::string_view data;
};

// Writes the registration of `classId` with the `count` values at
// `values`, in their order, in place of the one it had. EINVAL when a value
// cannot be written: a line end or NUL anywhere, an '=' in a key or name, a
// '/' in a name, the same key and name twice.
int writeClassRegistration(const Identifier& classId, const RegistrationValue* values,
                           std::size_t count) noexcept;

// Removes the registration of `classId`: ENOENT when there is none.
int removeClassRegistration(const Identifier& classId) noexcept;

// Reads the data of the value `name` of `key` in the registration of
// `classId` into `*data`: ENOENT when there is no registration or it has no
// such value, EINVAL for a registration that breaks the format (a larger
// file than 65,536 bytes included), E2BIG for data longer than `maxLength`
// bytes.
int readClassRegistrationValue(const Identifier& classId, std::string_view key,
                               std::string_view name, std::size_t maxLength,
                               std::string* data) noexcept;

}  // namespace MdxErrorLookup
