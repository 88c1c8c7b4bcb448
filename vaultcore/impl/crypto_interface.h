// The operations behind the crypto interface "TESSANVCX_1", one family per
// file (factory.cpp, cipher_objects.cpp, rsa_objects.cpp, kdf_objects.cpp);
// function_list.cpp puts them into the interface record. Each checks its
// objects' kinds, writes nothing beyond the space it is offered, and
// reports failures through fail() (library_state.h).
#pragma once

#include <cstdint>

#include <openssl/evp.h>

#include "vaultcore/vaultcore_api.h"

namespace vaultcore::impl {

// factory.cpp: the factory, random bytes, parameters and hashes.
std::int32_t createCryptFactory(VcxFactory** factory);
std::int32_t releaseFactory(VcxFactory* factory);
std::int32_t randomBytes(VcxFactory* factory, void* buffer, std::uint64_t length);
std::int32_t releaseAlgParam(VcxAlgParam* param);
std::int32_t createAlgParamHashByIdentifier(VcxFactory* f, const char* name, VcxAlgParam** param);
std::int32_t createHashCtx(VcxFactory* f, const VcxAlgParam* param, VcxHashCtx** ctx);
std::int32_t hashMore(VcxHashCtx* ctx, const void* data, std::uint64_t length);
std::int32_t hashGetValue(VcxHashCtx* ctx, void* digest, std::uint32_t* length);
std::int32_t hashReset(VcxHashCtx* ctx);
std::int32_t releaseHashCtx(VcxHashCtx* ctx);
// The digest of `name` ("MD5" ... "SHA512") fetched from the library's
// context; null (with the last error set by the caller) when unknown.
EVP_MD* fetchDigest(const char* name) noexcept;

// cipher_objects.cpp
std::int32_t createAlgParamCipherByName(VcxFactory* f, const char* name, VcxAlgParam** param);
std::int32_t createSecretKeyByBlob(VcxFactory* f, const VcxAlgParam* param, const void* bytes,
                                   std::uint32_t length, VcxSecretKey** key);
std::int32_t secretKeyGetBits(const VcxSecretKey* key, void* bytes, std::uint32_t* length);
std::int32_t secretKeySetBits(VcxSecretKey* key, const void* bytes, std::uint32_t length);
std::int32_t releaseSecretKey(VcxSecretKey* key);
std::int32_t createCipherCtxEncryption(VcxFactory* f, const VcxAlgParam* param, VcxCipherCtx** ctx);
std::int32_t createCipherCtxDecryption(VcxFactory* f, const VcxAlgParam* param, VcxCipherCtx** ctx);
std::int32_t cipherSetKey(VcxCipherCtx* ctx, const VcxSecretKey* key);
std::int32_t cipherSetIV(VcxCipherCtx* ctx, const void* iv, std::uint32_t length);
std::int32_t cipherAll(VcxCipherCtx* ctx, const void* input, std::uint32_t inputLength,
                       void* output, std::uint32_t* outputLength);
std::int32_t cipherMore(VcxCipherCtx* ctx, const void* input, std::uint32_t inputLength,
                        void* output, std::uint32_t* outputLength);
std::int32_t cipherEnd(VcxCipherCtx* ctx, void* output, std::uint32_t* outputLength);
std::int32_t releaseCipherCtx(VcxCipherCtx* ctx);

// rsa_objects.cpp
std::int32_t createAlgParamKeyPairRSA(VcxFactory* f, std::uint32_t bits, VcxAlgParam** param);
std::int32_t createKeyPair(VcxFactory* f, const VcxAlgParam* param, VcxPrivateKey** privateKey,
                           VcxPublicKey** publicKey);
std::int32_t importPrivateKey(VcxFactory* f, const void* blob, std::uint32_t length,
                              VcxPrivateKey** key);
std::int32_t importPublicKey(VcxFactory* f, const void* blob, std::uint32_t length,
                             VcxPublicKey** key);
std::int32_t privateKeyExportToBlob(const VcxPrivateKey* key, std::int32_t format, void* blob,
                                    std::uint64_t* length);
std::int32_t publicKeyExportToBlob(const VcxPublicKey* key, std::int32_t format, void* blob,
                                   std::uint64_t* length);
std::int32_t privateKeyGetSize(const VcxPrivateKey* key, std::uint64_t* size);
std::int32_t publicKeyGetSize(const VcxPublicKey* key, std::uint64_t* size);
std::int32_t releasePrivateKey(VcxPrivateKey* key);
std::int32_t releasePublicKey(VcxPublicKey* key);
std::int32_t createAlgParamEncryptionByParams(VcxFactory* f, const char* algorithm,
                                              const char* scheme, VcxAlgParam** param);
std::int32_t createEncryptionCtx(VcxFactory* f, const VcxAlgParam* param, VcxEncryptionCtx** ctx);
std::int32_t createDecryptionCtx(VcxFactory* f, const VcxAlgParam* param, VcxDecryptionCtx** ctx);
std::int32_t encryptionInit(VcxEncryptionCtx* ctx, const VcxPublicKey* key);
std::int32_t encryptionEncrypt(VcxEncryptionCtx* ctx, const void* input, std::uint64_t inputLength,
                               void* output, std::uint64_t* outputLength);
std::int32_t decryptionInit(VcxDecryptionCtx* ctx, const VcxPrivateKey* key);
std::int32_t decryptionDecrypt(VcxDecryptionCtx* ctx, const void* input, std::uint64_t inputLength,
                               void* output, std::uint64_t* outputLength);
std::int32_t releaseEncryptionCtx(VcxEncryptionCtx* ctx);
std::int32_t releaseDecryptionCtx(VcxDecryptionCtx* ctx);
std::int32_t createAlgParamSignatureByParams(VcxFactory* f, const char* algorithm, const char* hash,
                                             const char* scheme, VcxAlgParam** param);
std::int32_t createSignatureCtx(VcxFactory* f, const VcxAlgParam* param, VcxSignatureCtx** ctx);
std::int32_t createVerificationCtx(VcxFactory* f, const VcxAlgParam* param,
                                   VcxVerificationCtx** ctx);
std::int32_t signatureInit(VcxSignatureCtx* ctx, const VcxPrivateKey* key);
std::int32_t signatureSign(VcxSignatureCtx* ctx, const void* data, std::uint64_t length,
                           void* signature, std::uint64_t* signatureLength);
std::int32_t verificationInit(VcxVerificationCtx* ctx, const VcxPublicKey* key);
std::int32_t verificationVerify(VcxVerificationCtx* ctx, const void* data, std::uint64_t length,
                                const void* signature, std::uint64_t signatureLength);
std::int32_t releaseSignatureCtx(VcxSignatureCtx* ctx);
std::int32_t releaseVerificationCtx(VcxVerificationCtx* ctx);

// kdf_objects.cpp
std::int32_t createAlgParamKDF1(VcxFactory* f, const char* hash, const void* info,
                                std::uint32_t infoLength, VcxAlgParam** param);
std::int32_t createAlgParamKDF2(VcxFactory* f, std::uint32_t keyLength, const char* hash,
                                const void* info, std::uint32_t infoLength, VcxAlgParam** param);
std::int32_t createAlgParamPBKDF2(VcxFactory* f, std::uint64_t keyLength, const char* prf,
                                  std::uint64_t iterations, const void* salt,
                                  std::uint64_t saltLength, VcxAlgParam** param);
std::int32_t createKDFCtx(VcxFactory* f, const VcxAlgParam* param, VcxKdfCtx** ctx);
std::int32_t kdfDeriveKey(VcxKdfCtx* ctx, const void* secret, std::uint64_t length);
std::int32_t kdfGetDerivedBytes(VcxKdfCtx* ctx, void* bytes, std::uint64_t* length);
std::int32_t releaseKDFCtx(VcxKdfCtx* ctx);

}  // namespace vaultcore::impl
