#include "interfaces/securestore/runtime/store_cipher.h"

#include <atomic>
#include <cstring>

#include "crypto/shared/common/wipe_memory.h"
#include "interfaces/securestore/runtime/des.h"
#include "platform/mutex.h"

namespace {

platform::Mutex g_materialLock;
StashBoxKeyMaterial g_material;
std::atomic<bool> g_hasMaterial{false};

void copyMaterial(StashBoxKeyMaterial* out) noexcept {
  g_materialLock.lock();
  *out = g_material;
  g_materialLock.unlock();
}

// The default key K1 | K2 | K3 into `key`.
void buildDefaultKey(std::uint8_t* key) noexcept {
  StashBoxKeyMaterial material;
  copyMaterial(&material);
  std::memcpy(key, material.defaultKeyEnciphered, STASHBOX_KEY_LENGTH);
  tdes2CbcDecrypt(material.defaultKeyDecipheringKey, 16, key, STASHBOX_KEY_LENGTH);
  Crypto::wipeMemory(&material, sizeof material);
}

bool isDefaultKeyMarker(const std::uint8_t* key) noexcept {
  std::uint8_t any = 0;
  for (int i = 0; i < STASHBOX_KEY_LENGTH; ++i) any |= key[i];
  return any == 0;
}

// K1, K2, K3 of a key record of `keyLength` bytes, each zero-filled to 8.
void splitKey(const std::uint8_t* key, std::uint16_t keyLength,
              std::uint8_t (&parts)[3][8]) noexcept {
  std::memset(parts, 0, sizeof parts);
  for (int part = 0; part < 3; ++part) {
    const int start = 8 * part;
    if (keyLength <= start) break;
    const int take = keyLength - start < 8 ? keyLength - start : 8;
    std::memcpy(parts[part], key + start, static_cast<std::size_t>(take));
  }
}

void run(const std::uint8_t* key, std::uint16_t keyLength, std::uint8_t* data, std::uint16_t length,
         bool encrypt) noexcept {
  std::uint8_t defaultKey[STASHBOX_KEY_LENGTH];
  if (isDefaultKeyMarker(key)) {
    buildDefaultKey(defaultKey);
    key = defaultKey;
    keyLength = STASHBOX_KEY_LENGTH;
  }
  std::uint8_t parts[3][8];
  splitKey(key, keyLength, parts);
  if (encrypt) {
    desCbcEncrypt(parts[0], 8, data, length);
    desCbcDecrypt(parts[1], 8, data, length);
    desCbcEncrypt(parts[2], 8, data, length);
  } else {
    desCbcDecrypt(parts[2], 8, data, length);
    desCbcEncrypt(parts[1], 8, data, length);
    desCbcDecrypt(parts[0], 8, data, length);
  }
  Crypto::wipeMemory(parts, sizeof parts);
  Crypto::wipeMemory(defaultKey, sizeof defaultKey);
}

}  // namespace

void stashbox_setKeyMaterial(const StashBoxKeyMaterial* material) noexcept {
  g_materialLock.lock();
  if (material != nullptr) {
    g_material = *material;
  } else {
    Crypto::wipeMemory(&g_material, sizeof g_material);
  }
  g_hasMaterial.store(material != nullptr, std::memory_order_release);
  g_materialLock.unlock();
}

bool stashbox_hasKeyMaterial() noexcept { return g_hasMaterial.load(std::memory_order_acquire); }

void stashbox_checksumKeyValue(std::uint8_t* value) noexcept {
  StashBoxKeyMaterial material;
  copyMaterial(&material);
  std::memcpy(value, material.checksumKeyValue, sizeof material.checksumKeyValue);
  Crypto::wipeMemory(&material, sizeof material);
}

void stashbox_encrypt(const std::uint8_t* key, std::uint16_t keyLength, std::uint8_t* data,
                      std::uint16_t length) noexcept {
  run(key, keyLength, data, length, true);
}

void stashbox_decrypt(const std::uint8_t* key, std::uint16_t keyLength, std::uint8_t* data,
                      std::uint16_t length) noexcept {
  run(key, keyLength, data, length, false);
}

std::int32_t stashbox_checksumKey(std::uint8_t* buffer, std::int32_t length) noexcept {
  if (length < 8) return 1;
  StashBoxKeyMaterial material;
  copyMaterial(&material);
  std::uint8_t scrambler[8];
  std::memcpy(scrambler, material.checksumScramblingValue, sizeof scrambler);
  desCbcDecrypt(material.checksumScramblingKey, 8, scrambler, sizeof scrambler);
  desCbcEncrypt(scrambler, 8, buffer, static_cast<std::uint32_t>(length));
  Crypto::wipeMemory(scrambler, sizeof scrambler);
  Crypto::wipeMemory(&material, sizeof material);
  return 0;
}

void stashbox_padField(char* field, const char* text, std::int32_t width) noexcept {
  if (field == nullptr || width <= 0) return;
  std::size_t copied = 0;
  if (text != nullptr) {
    copied = std::strlen(text);
    if (copied > static_cast<std::size_t>(width)) copied = static_cast<std::size_t>(width);
    std::memcpy(field, text, copied);
  }
  std::memset(field + copied, ' ', static_cast<std::size_t>(width) - copied);
}

void stashbox_trimField(char* text, const char* field, std::int32_t width) noexcept {
  std::int32_t length = width;
  while (length > 0 && field[length - 1] == ' ') --length;
  if (length > 0) std::memcpy(text, field, static_cast<std::size_t>(length));
  text[length < 0 ? 0 : length] = '\0';
}
