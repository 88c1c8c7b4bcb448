#include "interfaces/securestore/files/key_material_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

struct Field {
  const char* name;
  std::size_t offset;
  std::size_t size;
};

constexpr Field kFields[] = {
    {"default_key_enciphered", offsetof(StashBoxKeyMaterial, defaultKeyEnciphered), 24},
    {"default_key_deciphering_key", offsetof(StashBoxKeyMaterial, defaultKeyDecipheringKey), 16},
    {"checksum_scrambling_value", offsetof(StashBoxKeyMaterial, checksumScramblingValue), 8},
    {"checksum_scrambling_key", offsetof(StashBoxKeyMaterial, checksumScramblingKey), 8},
    {"checksum_key_value", offsetof(StashBoxKeyMaterial, checksumKeyValue), 16},
};
constexpr std::size_t kFieldCount = sizeof kFields / sizeof kFields[0];

int hexValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool parseKeyMaterial(const char* text, std::size_t length, StashBoxKeyMaterial* material,
                      const char** problem) noexcept {
  bool seen[kFieldCount] = {};
  auto* bytes = reinterpret_cast<std::uint8_t*>(material);
  std::size_t at = 0;
  while (at < length) {
    const char* line = text + at;
    const char* end = static_cast<const char*>(std::memchr(line, '\n', length - at));
    const std::size_t lineLength =
        end != nullptr ? static_cast<std::size_t>(end - line) : length - at;
    at += lineLength + 1;
    if (end == nullptr) {
      *problem = "the last line does not end in a line feed";
      return false;
    }
    if (lineLength == 0 || line[0] == '#') continue;
    const char* equals = static_cast<const char*>(std::memchr(line, '=', lineLength));
    if (equals == nullptr) {
      *problem = "a line is not NAME=HEX";
      return false;
    }
    const std::size_t nameLength = static_cast<std::size_t>(equals - line);
    std::size_t field = 0;
    while (field < kFieldCount && (std::strlen(kFields[field].name) != nameLength ||
                                   std::memcmp(kFields[field].name, line, nameLength) != 0)) {
      ++field;
    }
    if (field == kFieldCount) {
      *problem = "a name is unknown";
      return false;
    }
    if (seen[field]) {
      *problem = "a name is repeated";
      return false;
    }
    seen[field] = true;
    const char* digits = equals + 1;
    const std::size_t digitCount = lineLength - nameLength - 1;
    if (digitCount != 2 * kFields[field].size) {
      *problem = "a value has the wrong length";
      return false;
    }
    for (std::size_t i = 0; i < kFields[field].size; ++i) {
      const int high = hexValue(digits[2 * i]);
      const int low = hexValue(digits[2 * i + 1]);
      if (high < 0 || low < 0) {
        *problem = "a value is not hexadecimal";
        return false;
      }
      bytes[kFields[field].offset + i] = static_cast<std::uint8_t>(high << 4 | low);
    }
  }
  for (bool found : seen) {
    if (!found) {
      *problem = "a value is missing";
      return false;
    }
  }
  return true;
}

std::size_t formatKeyMaterial(const StashBoxKeyMaterial& material, char* buffer,
                              std::size_t size) noexcept {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&material);
  static constexpr char kHeading[] =
      "# Key material of the secure store of this user (docs/secure-store.md).\n"
      "# Made from the system random source; the store files need it: keep it.\n";
  std::size_t at = 0;
  auto put = [&](const char* text, std::size_t n) {
    if (at + n >= size) return false;
    std::memcpy(buffer + at, text, n);
    at += n;
    return true;
  };
  if (!put(kHeading, sizeof kHeading - 1)) return 0;
  for (const Field& field : kFields) {
    static constexpr char kDigits[] = "0123456789abcdef";
    if (!put(field.name, std::strlen(field.name)) || !put("=", 1)) return 0;
    for (std::size_t i = 0; i < field.size; ++i) {
      const std::uint8_t b = bytes[field.offset + i];
      const char pair[2] = {kDigits[b >> 4], kDigits[b & 15]};
      if (!put(pair, 2)) return 0;
    }
    if (!put("\n", 1)) return 0;
  }
  buffer[at] = '\0';
  return at;
}
