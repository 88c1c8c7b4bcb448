// The column value cipher of a parameter or result column encrypted on the
// client: its column key from the key cache or the server, the cipher of
// the key's algorithm with the column's kind of encryption.
#include <memory>

#include "interfaces/orvex/impl/encryption/cipher_factory.h"
#include "interfaces/orvex/impl/encryption/column_value_cipher.h"
#include "interfaces/orvex/impl/key_administration/key_operations.h"

namespace ORVEX::KeyAdministration {

namespace CE = ClientEncryption;

namespace {
constexpr std::uint8_t RANDOM_ENCRYPTION = 0x02;
}

CE::ColumnCipherRef KeyOperations::columnCipher(const std::uint8_t* keyId, std::uint8_t flag,
                                                CE::CipherUse use) noexcept {
  try {
    std::int32_t algorithm = 0;
    CipherKeyHandle key = retrieveColumnEncryptionKeyAndAlgorithm(uuidOf(keyId), algorithm);
    if (!key) return nullptr;
    const std::int32_t ivMode =
        (flag & RANDOM_ENCRYPTION) != 0 ? CE::IV_MODE_RANDOM : CE::IV_MODE_DETERMINISTIC;
    const auto make = [&](std::int32_t mode) {
      return CE::createSymmetricCipher(key, algorithm, mode, ivMode, *this);
    };
    if (use == CE::CipherUse::EncryptAndDecrypt) {
      CE::ColumnCipherHandle encrypting = make(CE::CIPHER_MODE_ENCRYPT);
      CE::ColumnCipherHandle decrypting = encrypting ? make(CE::CIPHER_MODE_DECRYPT) : CE::ColumnCipherHandle();
      if (!decrypting) return nullptr;
      return std::make_shared<CE::ColumnValueCipher>(static_cast<CE::ColumnCipherHandle&&>(encrypting),
                                                     static_cast<CE::ColumnCipherHandle&&>(decrypting));
    }
    CE::ColumnCipherHandle cipher =
        make(use == CE::CipherUse::Decrypt ? CE::CIPHER_MODE_DECRYPT : CE::CIPHER_MODE_ENCRYPT);
    if (!cipher) return nullptr;
    return std::make_shared<CE::ColumnValueCipher>(static_cast<CE::ColumnCipherHandle&&>(cipher));
  } catch (...) {
    error().addMemoryAllocationFailed(1);
    return nullptr;
  }
}

}  // namespace ORVEX::KeyAdministration
