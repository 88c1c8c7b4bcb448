#include "capi/owned_memory.h"

#include "crypto/shared/common/wipe_memory.h"

namespace capi {

char* copyTextOn(zqtc::allocator& allocator, const char* text, std::size_t length) noexcept {
  if (length == SIZE_MAX) return nullptr;
  char* copy = static_cast<char*>(zqtc::allocator::allocate_no_throw(allocator, length + 1));
  if (copy == nullptr) return nullptr;
  if (length > 0) std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

char* copyTextOn(zqtc::allocator& allocator, const char* text) noexcept {
  return text == nullptr ? nullptr : copyTextOn(allocator, text, std::strlen(text));
}

void releaseTextOn(zqtc::allocator& allocator, char*& text, bool secret) noexcept {
  if (text == nullptr) return;
  if (secret) Crypto::wipeMemory(text, std::strlen(text));
  zqtc::allocator::deallocate(allocator, text);
  text = nullptr;
}

}  // namespace capi
