#include "mdxerrorlookup/class_registration.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <new>
#include <unordered_set>

#include "platform/directory.h"
#include "platform/file.h"
#include "platform/file_reading.h"

namespace MdxErrorLookup {
namespace {

constexpr std::string_view defaultValueName = "(default)";
constexpr std::size_t largestRegistration = 65536;

// The place of a value in its file: its key, '/' and its name, the default
// value named "(default)"; the class key's own values by their name alone.
std::string placeOf(std::string_view key, std::string_view name) {
  std::string place(key);
  if (!place.empty()) place += '/';
  place += name.empty() ? defaultValueName : name;
  return place;
}

bool holdsAny(std::string_view text, std::string_view characters) {
  return text.find_first_of(characters) != std::string_view::npos;
}

// The path of the registration of `classId`, its folders made sure of.
int registrationPath(const Identifier& classId, char (&path)[PATH_MAX]) noexcept {
  char folder[PATH_MAX];
  if (const int failed = platform::user_private_directory(folder, sizeof folder); failed != 0) {
    return failed;
  }
  const int length = std::snprintf(path, sizeof path, "%s/CLSID", folder);
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof path) return ENAMETOOLONG;
  bool created = false;
  if (const int failed = platform::ensure_private_directory(path, &created); failed != 0) {
    return failed;
  }
  char id[identifierTextSize];
  identifierText(classId, id);
  const int full = std::snprintf(path, sizeof path, "%s/CLSID/%s", folder, id);
  if (full < 0 || static_cast<std::size_t>(full) >= sizeof path) return ENAMETOOLONG;
  return 0;
}

int readRegistration(const char* path, std::string* content) {
  platform::file_descriptor file;
  std::uint64_t size = 0;
  if (const int failed = platform::open_file_for_reading(path, &file, &size); failed != 0) {
    return failed;
  }
  if (size > largestRegistration) return EINVAL;
  // One byte more than the largest file shows a file that grew meanwhile.
  content->resize(largestRegistration + 1);
  std::size_t filled = 0;
  for (;;) {
    std::size_t got = 0;
    if (const int failed = platform::read_some(file.get(), content->data() + filled,
                                               content->size() - filled, &got);
        failed != 0) {
      return failed;
    }
    if (got == 0) break;
    filled += got;
    if (filled > largestRegistration) return EINVAL;
  }
  content->resize(filled);
  return 0;
}

}  // namespace

void identifierText(const Identifier& id, char (&text)[identifierTextSize]) noexcept {
  static constexpr char digits[] = "0123456789ABCDEF";
  char* out = text;
  *out++ = '{';
  for (std::size_t i = 0; i < sizeof id.bytes; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) *out++ = '-';
    *out++ = digits[id.bytes[i] >> 4];
    *out++ = digits[id.bytes[i] & 0xF];
  }
  *out++ = '}';
  *out = '\0';
}

int writeClassRegistration(const Identifier& classId, const RegistrationValue* values,
                           std::size_t count) noexcept {
  using namespace std::string_view_literals;
  try {
    std::string content;
    std::unordered_set<std::string> places;
    for (std::size_t i = 0; i < count; ++i) {
      const RegistrationValue& value = values[i];
      const std::string_view lineBreakers("\n\0"sv);
      if (holdsAny(value.key, "=\n\0"sv) || holdsAny(value.name, "=/\n\0"sv) ||
          holdsAny(value.data, lineBreakers) || value.name == defaultValueName) {
        return EINVAL;
      }
      std::string place = placeOf(value.key, value.name);
      content += place;
      content += '=';
      content += value.data;
      content += '\n';
      if (!places.insert(std::move(place)).second) return EINVAL;
    }
    char path[PATH_MAX];
    if (const int failed = registrationPath(classId, path); failed != 0) return failed;
    bool opened = false;
    return platform::write_whole_file(path, content.data(), content.size(),
                                      platform::whole_file_write::replace,
                                      platform::owner_only_file_mode, &opened);
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
}

int removeClassRegistration(const Identifier& classId) noexcept {
  char path[PATH_MAX];
  if (const int failed = registrationPath(classId, path); failed != 0) return failed;
  return platform::delete_file(path);
}

int readClassRegistrationValue(const Identifier& classId, std::string_view key,
                               std::string_view name, std::size_t maxLength,
                               std::string* data) noexcept {
  try {
    char path[PATH_MAX];
    if (const int failed = registrationPath(classId, path); failed != 0) return failed;
    std::string content;
    if (const int failed = readRegistration(path, &content); failed != 0) return failed;
    if (content.find('\0') != std::string::npos) return EINVAL;
    const std::string wanted = placeOf(key, name);
    std::unordered_set<std::string_view> places;
    std::string_view rest(content);
    std::string_view found;
    bool isFound = false;
    while (!rest.empty()) {
      const std::size_t end = rest.find('\n');
      const std::string_view line = rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      const std::size_t equals = line.find('=');
      if (equals == std::string_view::npos || equals == 0) return EINVAL;
      const std::string_view place = line.substr(0, equals);
      if (!places.insert(place).second) return EINVAL;
      if (place == wanted) {
        found = line.substr(equals + 1);
        isFound = true;
      }
    }
    if (!isFound) return ENOENT;
    if (found.size() > maxLength) return E2BIG;
    data->assign(found);
    return 0;
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
}

}  // namespace MdxErrorLookup
