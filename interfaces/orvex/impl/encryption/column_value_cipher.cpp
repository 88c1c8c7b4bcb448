#include "interfaces/orvex/impl/encryption/column_value_cipher.h"

#include <cstring>

#include "interfaces/orvex/impl/encryption/encryption_item.h"
#include "interfaces/orvex/impl/error_codes/runtime_error_table.h"
#include "interfaces/orvex/impl/wire_types/value_length_header.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/exception.h"

namespace ORVEX::ClientEncryption {

bool readLengthIndicator(const std::uint8_t* value, std::size_t available, std::size_t& length,
                         const std::uint8_t*& data) noexcept {
  length = 0;
  data = nullptr;
  if (value == nullptr) return false;
  const WireTypes::LengthHeader header = WireTypes::readLengthHeader(value, value + available);
  if (!header.isValue() || !header.fitsWithin(available)) return false;
  length = header.length;
  data = value + header.size;
  return true;
}

void ColumnValueCipher::describe() noexcept {
  if (encrypting_.get() == nullptr) return;
  asymmetric_ = encrypting_->getCipherKind() == CIPHER_KIND_STREAM;
  usesIV_ = encrypting_->usesIV();
  const auto* block = dynamic_cast<const BlockIVCipher*>(encrypting_.get());
  ivType_ = block == nullptr ? 0 : block->getIVMode();
  encryptionType_ = asymmetric_ || !usesIV_ ? 0 : ivType_;
}

bool ColumnValueCipher::isAsymmetric() const noexcept { return asymmetric_; }

bool ColumnValueCipher::hasIV() const noexcept { return usesIV_; }

std::int32_t ColumnValueCipher::getIVType() const noexcept { return ivType_; }

std::uint64_t ColumnValueCipher::getCipherTextLength(std::uint64_t length) const noexcept {
  if (isAsymmetric()) return 256;
  return 16 + 16 * (length / 16 + 1);
}

std::int64_t ColumnValueCipher::encrypt(const std::uint8_t* plaintext, std::uint64_t length, std::uint8_t* out,
                                        const char*& failure) const noexcept {
  failure = nullptr;
  try {
    if (encrypting_->usesIV()) {
      encrypting_->setIV(encrypting_->createIV(plaintext, length));
      encrypting_->setIncludeIV(true);
    }
    std::size_t written = 0;
    OwnedBytes result = encrypting_->process(plaintext, length, written);
    if (written == 0) {
      failure = "No encrypted data was written to the output buffer";
      return -1;
    }
    std::memcpy(out, result.data(), written);
    return static_cast<std::int64_t>(written);
  } catch (const zqtc::exception& e) {
    e.set_handled();
    failure = nullptr;
    return -1;
  }
}

Conversion::OwnedBytes ColumnValueCipher::decryptData(const std::uint8_t* value, std::size_t available,
                                                      std::size_t& plainLength, const EncryptionItem& item) const {
  plainLength = 0;
  std::size_t length = 0;
  const std::uint8_t* data = nullptr;
  if (!readLengthIndicator(value, available, length, data)) {
    item.setRuntimeError(RuntimeError::ENCRYPTION_FAILED_WITH_REASON, std::int32_t{0},
                         "the encrypted value has no data");
    return {};
  }
  try {
    if (decrypting_->usesIV()) {
      const std::size_t ivLength = decrypting_->getIVLength();
      if (length < ivLength) {
        item.setRuntimeError(RuntimeError::ENCRYPTION_FAILED_WITH_REASON, std::int32_t{0},
                             "the encrypted value is shorter than its IV");
        return {};
      }
      decrypting_->setIVBytes(data, ivLength);
      data += ivLength;
      length -= ivLength;
    }
    return decrypting_->process(data, length, plainLength);
  } catch (const zqtc::bad_alloc& e) {
    e.set_handled();
    plainLength = 0;
    item.error().addMemoryAllocationFailed(length);
  } catch (const zqtc::exception& e) {
    e.set_handled();
    plainLength = 0;
    item.setRuntimeError(RuntimeError::ENCRYPTION_FAILED_WITH_REASON, std::int32_t{0}, e.what());
  }
  return {};
}

}  // namespace ORVEX::ClientEncryption
