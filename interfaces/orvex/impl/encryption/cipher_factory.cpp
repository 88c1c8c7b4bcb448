#include "interfaces/orvex/impl/encryption/cipher_factory.h"

#include "interfaces/orvex/impl/encryption/algorithms.h"
#include "interfaces/orvex/impl/encryption/encryption_item.h"
#include "interfaces/orvex/impl/error_codes/orvex_errors.h"
#include "interfaces/orvex/impl/error_codes/runtime_error_table.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/error_record.h"
#include "zqt/base/exception.h"
#include "zqt/base/sstream.h"

namespace ORVEX::ClientEncryption {

ColumnCipherHandle createSymmetricCipher(CipherKeyHandle key, std::int32_t algorithm, std::int32_t mode,
                                         std::int32_t ivMode, const EncryptionItem& item) {
  if (algorithm != ALGORITHM_AES_256_CBC && algorithm != ALGORITHM_ARIA_256_CBC) return {};
  zqtc::allocator& a = item.allocator();
  try {
    if (algorithm == ALGORITHM_AES_256_CBC) {
      return ColumnCipherHandle::adopt(
          zqtc::new_object<CipherAES256CBC>(a, a, static_cast<CipherKeyHandle&&>(key), mode, ivMode));
    }
    return ColumnCipherHandle::adopt(
        zqtc::new_object<CipherARIA256CBC>(a, a, static_cast<CipherKeyHandle&&>(key), mode, ivMode));
  } catch (const zqtc::bad_alloc& e) {
    e.set_handled();
    item.error().addMemoryAllocationFailed(sizeof(CipherAES256CBC));
  } catch (const zqtc::exception& e) {
    e.set_handled();
    if (e.error_code() == ERR_ORVEX_CSE_DATA_ENCRYPTION_DECRYPTION_FAILED_INVALID_KEY().code()) {
      zqtc::ostringstream text(zqtc::allocator::get_default());
      if (e.has_record()) e.record()->write_message(text);
      const zqtc::string message = text.str();
      item.setRuntimeError(RuntimeError::CIPHER_CREATION_FAILED, message.c_str());
    } else {
      item.setRuntimeError(RuntimeError::CRYPTO_LIBRARY_NOT_INITIALIZED);
    }
  }
  return {};
}

ColumnCipherHandle createAsymmetricCipher(KeyPairHandle keyPair, std::int32_t algorithm, std::int32_t mode,
                                          const EncryptionItem& item) {
  if (algorithm != ALGORITHM_RSA_OAEP_2048) return {};
  zqtc::allocator& a = item.allocator();
  try {
    return ColumnCipherHandle::adopt(
        zqtc::new_object<CipherRSAOAEP2048>(a, a, static_cast<KeyPairHandle&&>(keyPair), mode));
  } catch (const zqtc::bad_alloc& e) {
    e.set_handled();
    item.error().addMemoryAllocationFailed(sizeof(CipherRSAOAEP2048));
  } catch (const zqtc::exception& e) {
    e.set_handled();
    item.setRuntimeError(RuntimeError::CRYPTO_LIBRARY_NOT_INITIALIZED);
  }
  return {};
}

}  // namespace ORVEX::ClientEncryption
