#include "interfaces/orvex/impl/encryption/keys.h"

#include <cstdio>
#include <cstring>

#include "basisclient/system/unique_id.h"
#include "crypto/shared/common/wipe_memory.h"
#include "interfaces/orvex/impl/encryption/encryption_item.h"
#include "interfaces/orvex/impl/error_codes/orvex_errors.h"
#include "zqt/base/exception.h"

namespace ORVEX::ClientEncryption {

OwnedKeyBytes::~OwnedKeyBytes() {
  if (bytes_ == nullptr) return;
  Crypto::wipeMemory(bytes_, length_);
  zqtc::allocator::deallocate(*allocator_, bytes_);
}

namespace {

[[noreturn]] void invalidKey() {
  zqtc::raise_exception(
      zqtc::exception(__FILE__, __LINE__, ERR_ORVEX_CSE_DATA_ENCRYPTION_DECRYPTION_FAILED_INVALID_KEY()));
}

}  // namespace

RSAKeyPair::RSAKeyPair(zqtc::allocator& a, std::uint8_t* publicKey, std::size_t publicLength,
                       std::uint8_t* privateKey, std::size_t privateLength)
    : KeyPair(a), public_(a, publicKey, publicLength), private_(a, privateKey, privateLength) {
  if (publicKey == nullptr || publicLength == 0 || privateKey == nullptr || privateLength == 0) invalidKey();
}

RSAKeyPair::RSAKeyPair(zqtc::allocator& a, std::uint8_t* publicKey, std::size_t publicLength)
    : KeyPair(a), public_(a, publicKey, publicLength), private_(a, nullptr, 0) {
  if (publicKey == nullptr || publicLength == 0) invalidKey();
}

UUID::UUID(const std::uint8_t* bytes, zqtc::allocator& a) noexcept : allocated_refcounted(a), high_(0), low_(0) {
  for (int i = 0; i < 8; ++i) {
    high_ = (high_ << 8) | bytes[i];
    low_ = (low_ << 8) | bytes[8 + i];
  }
}

UUID::~UUID() {
  high_ = 0;
  low_ = 0;
}

zqtc::string UUID::toString() const {
  char text[40];
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(high_ >> 32),
                static_cast<unsigned>((high_ >> 16) & 0xFFFF), static_cast<unsigned>(high_ & 0xFFFF),
                static_cast<unsigned>(low_ >> 48), static_cast<unsigned long long>(low_ & 0xFFFFFFFFFFFFull));
  return zqtc::string(text, get_allocator());
}

zqtc::string UUID::toHexString() const {
  char text[40];
  std::snprintf(text, sizeof text, "%016llX%016llX", static_cast<unsigned long long>(high_),
                static_cast<unsigned long long>(low_));
  return zqtc::string(text, get_allocator());
}

void UUID::toBytes(std::uint8_t (&out)[16]) const noexcept {
  for (int i = 0; i < 8; ++i) {
    out[i] = static_cast<std::uint8_t>(high_ >> (56 - 8 * i));
    out[8 + i] = static_cast<std::uint8_t>(low_ >> (56 - 8 * i));
  }
}

std::uint8_t* copyBytes(zqtc::allocator& a, const void* bytes, std::size_t length) noexcept {
  auto* block = static_cast<std::uint8_t*>(zqtc::allocator::allocate_no_throw(a, length == 0 ? 1 : length));
  if (block != nullptr && length > 0) std::memcpy(block, bytes, length);
  return block;
}

void UUIDGenerator::generateUUID(UUIDHandle& out, zqtc::allocator& a, const EncryptionItem& item) {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  System::newUniqueId(low, high);
  try {
    out = UUIDHandle::adopt(zqtc::new_object<UUID>(a, a, high, low));
  } catch (const zqtc::exception& e) {
    e.set_handled();
    out.reset();
    item.error().addMemoryAllocationFailed(sizeof(UUID));
  }
}

}  // namespace ORVEX::ClientEncryption
