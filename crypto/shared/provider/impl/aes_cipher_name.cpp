#include "crypto/shared/provider/impl/aes_cipher_name.h"

#include <cstring>

#include "basisclient/diagnose/assert_error.h"

namespace Crypto::Provider::impl {

void checkAESCipherName(const char* cipherName) {
  if (cipherName != nullptr && std::strcmp(cipherName, AES_256_CBC_NAME) == 0) return;
  Diagnose::AssertError e(__FILE__, __LINE__,
                          "Cipher not supported (was: $was$, , supported cipher: $sup$)",
                          "cipher != NULL && strcmp(cipher, CIPHER_NAME_AES256()) == 0");
  e << zqtc::msgarg_text("was", cipherName != nullptr ? cipherName : "NULL")
    << zqtc::msgarg_text("sup", AES_256_CBC_NAME);
  e.raise();
}

}  // namespace Crypto::Provider::impl
