// The factories of the column ciphers. They raise nothing: a failure is
// recorded on the item and gives an empty handle.
//   symmetric:  1 AES-256-CBC, 3 ARIA-256-CBC; any other algorithm an empty
//               handle without an error. A wrong key is runtime error 207
//               with the exception's text, any other failure 186, memory
//               the allocation error.
//   asymmetric: 2 RSA-OAEP-2048 over a key pair; any other algorithm an
//               empty handle. A failure is 186, memory the allocation error.
// The key and key pair handles are consumed.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/encryption/cipher.h"

namespace ORVEX::ClientEncryption {

class EncryptionItem;

ColumnCipherHandle createSymmetricCipher(CipherKeyHandle key, std::int32_t algorithm, std::int32_t mode,
                                         std::int32_t ivMode, const EncryptionItem& item);
ColumnCipherHandle createAsymmetricCipher(KeyPairHandle keyPair, std::int32_t algorithm, std::int32_t mode,
                                          const EncryptionItem& item);

}  // namespace ORVEX::ClientEncryption
