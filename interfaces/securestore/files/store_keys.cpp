// The store owner's files and keys: opening store files with the owner
// checks, the key material settings file, the key file, the writer
// information and the key field.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "crypto/shared/common/wipe_memory.h"
#include "interfaces/securestore/files/key_material_file.h"
#include "interfaces/securestore/files/store_files_internal.h"
#include "interfaces/securestore/runtime/store_cipher.h"
#include "platform/directory.h"
#include "platform/owned_file.h"
#include "platform/system_name.h"
#include "platform/system_random.h"
#include "platform/user_accounts.h"

namespace stashbox_internal {

namespace {

constexpr char kKeyMagic[] = "StashBoxKey";  // 11 bytes
constexpr std::size_t kMaterialFileLimit = 4096;

// The key material loaded, and the file it came from.
char g_materialPath[PATH_MAX] = "";

// Why a store file at `path` was refused.
void refuse(const char* path) noexcept {
  platform::file_facts facts;
  platform::path_facts(path, &facts);
  const char* why = facts.is_link        ? "it is a symbolic link"
                    : !facts.is_regular  ? "it is not a regular file"
                    : (facts.mode & 022) ? "group or others may write it"
                                         : "it belongs to another user";
  setMessage("File \"%s\" is refused: %s", path, why);
}

// A file that holds key material (the settings file, a key file) is the
// owner's alone, as the directory of the settings file is: group and
// others may not even read it. 0, or STASHBOX_FILE_ERROR naming it.
std::int32_t requirePrivate(const platform::file_descriptor& file, const char* path) noexcept {
  platform::file_facts facts;
  if (platform::open_file_facts(file, &facts) != 0) {
    setMessage("File \"%s\" cannot be examined", path);
    return STASHBOX_FILE_ERROR;
  }
  if ((facts.mode & 077) != 0) {
    setMessage("File \"%s\" is refused: group or others may read it (it must have mode 0600)",
               path);
    return STASHBOX_FILE_ERROR;
  }
  return STASHBOX_OK;
}

std::int32_t readMaterial(const char* path, bool* missing) noexcept {
  platform::file_descriptor file;
  *missing = false;
  const int rc = platform::open_owned_file(path, platform::owned_file_access::read, owner(), &file);
  if (rc == ENOENT) {
    *missing = true;
    return STASHBOX_OK;
  }
  if (rc == platform::not_owned_by_user || rc == ELOOP) {
    refuse(path);
    return STASHBOX_FILE_ERROR;
  }
  if (rc != 0) {
    setMessage("Key material file \"%s\" cannot be opened for read; error code %d", path, rc);
    return STASHBOX_FILE_ERROR;
  }
  if (const std::int32_t refused = requirePrivate(file, path); refused != STASHBOX_OK) {
    return refused;
  }
  char text[kMaterialFileLimit];
  std::size_t got = 0;
  if (platform::read_fully(file, text, sizeof text, &got) != 0 || got == sizeof text) {
    setMessage("Key material file \"%s\" cannot be read whole", path);
    return STASHBOX_DAMAGED;
  }
  StashBoxKeyMaterial material;
  const char* problem = "";
  const bool parsed = parseKeyMaterial(text, got, &material, &problem);
  Crypto::wipeMemory(text, sizeof text);
  if (!parsed) {
    Crypto::wipeMemory(&material, sizeof material);
    setMessage("Key material file \"%s\" is invalid: %s", path, problem);
    return STASHBOX_DAMAGED;
  }
  stashbox_setKeyMaterial(&material);
  Crypto::wipeMemory(&material, sizeof material);
  std::snprintf(g_materialPath, sizeof g_materialPath, "%s", path);
  return STASHBOX_OK;
}

std::int32_t createMaterial(const char* path) noexcept {
  StashBoxKeyMaterial material;
  if (const int rc = platform::current_system_random_source()(&material, sizeof material);
      rc != 0) {
    setMessage("The system random source failed with error code %d", rc);
    return STASHBOX_RANDOM_FAILED;
  }
  char text[1024];
  const std::size_t length = formatKeyMaterial(material, text, sizeof text);
  Crypto::wipeMemory(&material, sizeof material);
  const int rc = platform::publish_owned_file(path, text, length, owner());
  Crypto::wipeMemory(text, sizeof text);
  if (rc != 0 && rc != EEXIST) {
    setMessage("Unable to create the key material file \"%s\"; error code %d", path, rc);
    return STASHBOX_FILE_ERROR;
  }
  return STASHBOX_OK;
}

}  // namespace

std::int32_t openStoreFile(const char* path, bool write, bool create,
                           platform::file_descriptor* file) noexcept {
  const auto access = !write   ? platform::owned_file_access::read
                      : create ? platform::owned_file_access::read_write_create
                               : platform::owned_file_access::read_write;
  const int rc = platform::open_owned_file(path, access, owner(), file);
  if (rc == 0) return STASHBOX_OK;
  if (rc == platform::not_owned_by_user || rc == ELOOP) {
    refuse(path);
    return STASHBOX_FILE_ERROR;
  }
  return STASHBOX_NOT_FOUND;
}

std::int32_t ensureKeyMaterial() noexcept {
  char path[PATH_MAX];
  if (!configuredKeyMaterialPath(path)) {
    char directory[PATH_MAX];
    if (const int rc = platform::user_private_directory(directory, sizeof directory); rc != 0) {
      if (rc == platform::not_private_directory) {
        setMessage(
            "The user's directory $HOME/.calder for the key material is refused: it must "
            "be a directory of the user's own that only the user may use (mode 0700)");
      } else {
        setMessage("The user's directory for the key material cannot be had; error code %d", rc);
      }
      return STASHBOX_CONFIGURATION;
    }
    if (std::snprintf(path, sizeof path, "%s/%s", directory, STASHBOX_KEY_MATERIAL_FILE) >=
        PATH_MAX) {
      return STASHBOX_CONFIGURATION;
    }
  }
  if (stashbox_hasKeyMaterial() && std::strcmp(path, g_materialPath) == 0) return STASHBOX_OK;
  for (int attempt = 0; attempt < 2; ++attempt) {
    bool missing = false;
    if (const std::int32_t rc = readMaterial(path, &missing); rc != STASHBOX_OK || !missing) {
      return rc;
    }
    // A store that has records needs the material they were written with.
    platform::file_facts data;
    if (names().data[0] != '\0' && platform::path_facts(names().data, &data) == 0) {
      setMessage(
          "Key material file \"%s\" is missing, but the data file \"%s\" exists; its records "
          "cannot be checked without the key material they were written with",
          path, names().data);
      return STASHBOX_CONFIGURATION;
    }
    if (const std::int32_t rc = createMaterial(path); rc != STASHBOX_OK) return rc;
  }
  setMessage("Key material file \"%s\" cannot be read", path);
  return STASHBOX_FILE_ERROR;
}

std::int32_t loadKeyFile(const char* path, std::uint8_t* key, bool* present) noexcept {
  std::memset(key, 0, 24);
  *present = false;
  platform::file_descriptor file;
  const int opened =
      platform::open_owned_file(path, platform::owned_file_access::read, owner(), &file);
  if (opened == platform::not_owned_by_user || opened == ELOOP) {
    refuse(path);
    return STASHBOX_FILE_ERROR;
  }
  // A key file that cannot be opened reads as none.
  if (opened != 0) return STASHBOX_OK;
  if (const std::int32_t refused = requirePrivate(file, path); refused != STASHBOX_OK) {
    return refused;
  }
  std::uint8_t content[kKeyFileSize + 1];
  std::size_t got = 0;
  platform::read_fully(file, content, sizeof content, &got);
  if (got == 0) return STASHBOX_OK;
  std::int32_t rc = STASHBOX_OK;
  if (got != kKeyFileSize) {
    setMessage("Key file \"%s\" has content that is shorter than the expected length", path);
    rc = STASHBOX_DAMAGED;
  } else if (std::memcmp(content, kKeyMagic, 11) != 0) {
    setMessage("Key file \"%s\" does not begin with \"StashBoxKey\"", path);
    rc = STASHBOX_DAMAGED;
  } else if (content[11] != 1) {
    setMessage("Key file \"%s\" has wrong type code", path);
    rc = STASHBOX_DAMAGED;
  } else {
    std::memcpy(key, content + 12, 24);
    *present = true;
  }
  Crypto::wipeMemory(content, sizeof content);
  return rc;
}

void keyFileContent(const std::uint8_t* key, std::uint8_t* content) noexcept {
  std::memcpy(content, kKeyMagic, 11);
  content[11] = 1;
  std::memcpy(content + 12, key, 24);
  writerInfo(content + 36);
}

std::int32_t loadReadKeys(ReadKeys* keys, std::uint8_t* backup) noexcept {
  keys->furtherCount = 0;
  bool present = false;
  if (const std::int32_t rc = loadKeyFile(names().key, keys->current, &present);
      rc != STASHBOX_OK) {
    return rc;
  }
  // While a re-keying is unfinished, records may still be under the key
  // the backup holds.
  bool backupPresent = false;
  if (loadKeyFile(names().keyBackup, backup, &backupPresent) == STASHBOX_OK && backupPresent) {
    keys->further[keys->furtherCount++] = backup;
  }
  return STASHBOX_OK;
}

void writerInfo(std::uint8_t* info) noexcept {
  const auto now = static_cast<std::int64_t>(std::time(nullptr));
  for (int i = 0; i < 8; ++i)
    info[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(now) >> (56 - 8 * i));
  char user[64];
  if (platform::effective_user_name(user, sizeof user) > 23) user[23] = '\0';
  char host[64];
  if (platform::host_name(host, sizeof host) == 0) {
    std::snprintf(host, sizeof host, "<Determination failed>");
  }
  if (std::strlen(host) > 23) host[23] = '\0';
  std::memset(info + 8, ' ', 48);
  std::memcpy(info + 8, user, std::strlen(user));
  std::memcpy(info + 32, host, std::strlen(host));
}

void paddedKey(const char* key, char* field) noexcept {
  std::memset(field, ' ', STASHBOX_KEY_FIELD);
  for (std::size_t i = 0; i < STASHBOX_KEY_FIELD && key[i] != '\0'; ++i) {
    field[i] = static_cast<unsigned char>(key[i]) >= 0x80 ? '#' : key[i];
  }
}

}  // namespace stashbox_internal
