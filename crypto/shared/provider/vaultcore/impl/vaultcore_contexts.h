// What stands behind the opaque contexts of the Vaultcore provider. Each
// record is allocated zeroed from the provider's allocator and wiped before
// its memory goes back.
#pragma once

#include <cstdint>
#include <cstring>

#include "crypto/shared/provider/provider.h"
#include "vaultcore/vaultcore_api.h"

namespace Crypto::Provider::vaultcoreimpl {

struct HashRecord {
  vaultcore::VcxFactory* factory;
  vaultcore::VcxAlgParam* param;  // only while the context is set up
  vaultcore::VcxHashCtx* hash;
  HashType type;
};

struct AESRecord {
  std::uint8_t state[vaultcore::VC_AES_STATE_SIZE];  // the library's AES state
  void* handle;                                      // written by the library's set-up
  std::uint8_t padding;                              // PKCS #7 on (non-zero) or off
  std::uint16_t pending;                             // bytes in `block`
  std::uint8_t block[16];                            // input not yet transformed
  std::uint8_t iv[16];                               // the chaining value of the next call
};

struct CipherRecord {
  vaultcore::VcxAlgParam* param;
  vaultcore::VcxCipherCtx* encryption;
  vaultcore::VcxCipherCtx* decryption;
  vaultcore::VcxSecretKey* encryptionKey;
  vaultcore::VcxSecretKey* decryptionKey;
  std::uint8_t padding;
  std::uint8_t iv[16];
  std::uint32_t ivLength;
  std::uint32_t keyLength;
};

struct RSARecord {
  vaultcore::VcxFactory* factory;
  vaultcore::VcxAlgParam* keyPairParam;
  vaultcore::VcxPrivateKey* privateKey;
  vaultcore::VcxPublicKey* publicKey;
  vaultcore::VcxAlgParam* encryptionParam;
  vaultcore::VcxEncryptionCtx* encryption;      // bound to the public key before every use
  vaultcore::VcxDecryptionCtx* decryption;      // bound to the private key before every use
  vaultcore::VcxAlgParam* signatureParam;       // shared by both directions
  const char* signatureHash;                    // the hash name of signatureParam (a literal)
  vaultcore::VcxSignatureCtx* signature;        // bound to the private key once
  vaultcore::VcxVerificationCtx* verification;  // bound to the public key once
};

// The records behind the interface's handles.
inline HashRecord* recordOf(HashContext c) noexcept { return reinterpret_cast<HashRecord*>(c); }
inline AESRecord* recordOf(AESContext c) noexcept { return reinterpret_cast<AESRecord*>(c); }
inline CipherRecord* recordOf(CipherContext c) noexcept {
  return reinterpret_cast<CipherRecord*>(c);
}
inline RSARecord* recordOf(RSAContext c) noexcept { return reinterpret_cast<RSARecord*>(c); }

// A zeroed record of T from `a` (zqtc::bad_alloc when there is none), and
// giving it back wiped.
template <class T>
T* newRecord(zqtc::allocator& a) {
  void* block = zqtc::allocator::allocate(a, sizeof(T));
  return static_cast<T*>(std::memset(block, 0, sizeof(T)));
}
void freeRecord(zqtc::allocator& a, void* record, std::size_t size) noexcept;

}  // namespace Crypto::Provider::vaultcoreimpl
