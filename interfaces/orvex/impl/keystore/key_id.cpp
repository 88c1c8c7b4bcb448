#include "interfaces/orvex/keystore/key_id.h"

namespace ORVEX {
namespace {

int digitValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isDashPosition(std::size_t i) noexcept { return i == 8 || i == 13 || i == 18 || i == 23; }

}  // namespace

bool formatKeyId(char* buffer, std::size_t bufferSize, const std::uint8_t* id, std::size_t idSize) noexcept {
  if (buffer == nullptr || id == nullptr || bufferSize < KEY_ID_TEXT_LENGTH + 1 || idSize < KEY_ID_SIZE) {
    return false;
  }
  static const char digits[] = "0123456789abcdef";
  std::size_t out = 0;
  for (std::size_t i = 0; i < KEY_ID_SIZE; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) buffer[out++] = '-';
    buffer[out++] = digits[id[i] >> 4];
    buffer[out++] = digits[id[i] & 0x0F];
  }
  buffer[out] = '\0';
  return true;
}

bool parseKeyId(std::uint8_t* id, std::size_t* idSize, const char* text, std::size_t textLength) noexcept {
  if (id == nullptr || idSize == nullptr || text == nullptr || *idSize < KEY_ID_SIZE ||
      textLength != KEY_ID_TEXT_LENGTH) {
    return false;
  }
  char digits[32];
  std::size_t n = 0;
  for (std::size_t i = 0; i < KEY_ID_TEXT_LENGTH; ++i) {
    if (isDashPosition(i)) {
      if (text[i] != '-') return false;
    } else {
      if (digitValue(text[i]) < 0) return false;
      digits[n++] = text[i];
    }
  }
  std::size_t written = 0;
  if (!decodeHex(digits, sizeof digits, id, KEY_ID_SIZE, &written)) return false;
  *idSize = KEY_ID_SIZE;
  return true;
}

bool decodeHex(const char* text, std::size_t length, std::uint8_t* out, std::size_t outSize,
               std::size_t* written) noexcept {
  if (written != nullptr) *written = 0;
  if (length % 2 != 0 || length / 2 > outSize || (length > 0 && (text == nullptr || out == nullptr))) {
    return false;
  }
  for (std::size_t i = 0; i < length; i += 2) {
    const int high = digitValue(text[i]);
    const int low = digitValue(text[i + 1]);
    if (high < 0 || low < 0) return false;
    out[i / 2] = static_cast<std::uint8_t>(high * 16 + low);
  }
  if (written != nullptr) *written = length / 2;
  return true;
}

}  // namespace ORVEX
