#include "interfaces/orvex/impl/resultset/encrypted_value_conversion.h"

#include <cstring>

#include "interfaces/orvex/impl/conversion/data_conversion.h"
#include "interfaces/orvex/impl/conversion/type_code_families.h"
#include "interfaces/orvex/impl/encryption/decrypter.h"
#include "interfaces/orvex/impl/encryption/encryption_item.h"
#include "interfaces/orvex/impl/translators/translator.h"
#include "interfaces/orvex/impl/wire_types/value_length_header.h"

namespace ORVEX {

namespace {

// The result set item as the decryption's item.
class ValueItem final : public ClientEncryption::EncryptionItem {
 public:
  ValueItem(const ConnectionItem& item, Error& error, zqtc::allocator& allocator) noexcept
      : item_(item), error_(error), allocator_(allocator) {}
  Error& error() const noexcept override { return error_; }
  const ConnectionItem& connectionItem() const noexcept override { return item_; }
  zqtc::allocator& allocator() const noexcept override { return allocator_; }
  const char* databaseName() const noexcept override { return ""; }

 private:
  const ConnectionItem& item_;
  Error& error_;
  zqtc::allocator& allocator_;
};

// `plain` behind the value length header of its length, in a new block.
bool frameWithLengthHeader(const Decrypter::Plaintext& plain, Conversion::OwnedBytes& out,
                           zqtc::allocator& allocator) noexcept {
  const std::uint32_t n = plain.length;
  const std::size_t header = WireTypes::lengthHeaderSize(n);
  if (!out.allocate(allocator, header + n)) return false;
  WireTypes::writeLengthHeader(out.block(), n);
  if (n > 0) std::memcpy(out.block() + header, plain.data, n);
  return true;
}

}  // namespace

const ClientEncryption::EncryptedColumn* encryptedColumnOf(
    const Conversion::Translator& translator) noexcept {
  if (!translator.isEncrypted()) return nullptr;
  return translator.cipher()->encryptedColumn();
}

ORVEX_Retcode convertEncryptedField(const ConnectionItem& item, Error& error,
                                    zqtc::allocator& allocator, const std::uint8_t* field,
                                    std::uint64_t length,
                                    const ClientEncryption::EncryptedColumn& column,
                                    std::int32_t typeCode, Conversion::DatabaseValue& value,
                                    std::int32_t hostType, Conversion::HostVariable& host,
                                    Conversion::ConversionOptions& context) {
  const ValueItem decryptionItem(item, error, allocator);
  const std::uint8_t* at = field;
  Decrypter decrypter(typeCode, &at, static_cast<std::size_t>(length), context, column, decryptionItem);
  if (decrypter.isNull()) {
    *host.lengthIndicator = -1;
    return ORVEX_OK;
  }
  const Decrypter::Plaintext plain = decrypter.decrypt();
  if (plain.data == nullptr) return ORVEX_NOT_OK;
  Conversion::ConversionOptions plainContext = context;
  Conversion::OwnedBytes framed;
  if (Conversion::isCharacterTypeCode(static_cast<std::uint32_t>(typeCode)) ||
      Conversion::isBinaryTypeCode(static_cast<std::uint32_t>(typeCode))) {
    // The decrypter has told NULL from a value: the plaintext goes to the
    // converters behind a length header of its own, so that a value whose
    // first byte is 255 is read as that value, not as NULL.
    if (!frameWithLengthHeader(plain, framed, allocator)) {
      error.addMemoryAllocationFailed(plain.length);
      return ORVEX_NOT_OK;
    }
    value.value = framed.data();
    value.length = static_cast<std::uint32_t>(framed.length());
    plainContext.hasLengthHeader = true;
  } else {
    value.value = plain.data;
    value.length = plain.length;
    plainContext.hasLengthHeader = false;
  }
  return static_cast<ORVEX_Retcode>(
      Conversion::convertDatabaseToHostValue(typeCode, value, hostType, host, plainContext));
}

}  // namespace ORVEX
