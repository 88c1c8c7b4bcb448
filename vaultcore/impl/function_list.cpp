// The function-list entry, the crypto interface record "TESSANVCX_1" and
// the key-conversion interface record "SEC_KEYCONVERT_1".
#include <cstring>
#include <new>

#include "vaultcore/impl/crypto_interface.h"
#include "vaultcore/impl/key_convert.h"
#include "vaultcore/impl/library_state.h"

namespace vaultcore::impl {
namespace {

const VcxCryptoInterface kCryptoInterface = {
    sizeof(VcxCryptoInterface),
    createCryptFactory,
    releaseFactory,
    randomBytes,
    releaseAlgParam,
    createAlgParamHashByIdentifier,
    createHashCtx,
    hashMore,
    hashGetValue,
    hashReset,
    releaseHashCtx,
    createAlgParamCipherByName,
    createSecretKeyByBlob,
    secretKeyGetBits,
    secretKeySetBits,
    releaseSecretKey,
    createCipherCtxEncryption,
    createCipherCtxDecryption,
    cipherSetKey,
    cipherSetIV,
    cipherAll,
    cipherMore,
    cipherEnd,
    releaseCipherCtx,
    createAlgParamKeyPairRSA,
    createKeyPair,
    importPrivateKey,
    importPublicKey,
    privateKeyExportToBlob,
    publicKeyExportToBlob,
    privateKeyGetSize,
    publicKeyGetSize,
    releasePrivateKey,
    releasePublicKey,
    createAlgParamEncryptionByParams,
    createEncryptionCtx,
    createDecryptionCtx,
    encryptionInit,
    encryptionEncrypt,
    decryptionInit,
    decryptionDecrypt,
    releaseEncryptionCtx,
    releaseDecryptionCtx,
    createAlgParamSignatureByParams,
    createSignatureCtx,
    createVerificationCtx,
    signatureInit,
    signatureSign,
    verificationInit,
    verificationVerify,
    releaseSignatureCtx,
    releaseVerificationCtx,
    createAlgParamKDF1,
    createAlgParamKDF2,
    createAlgParamPBKDF2,
    createKDFCtx,
    kdfDeriveKey,
    kdfGetDerivedBytes,
    releaseKDFCtx,
};

const VcxKeyConvertInterface kKeyConvertInterface = {
    sizeof(VcxKeyConvertInterface), keyConvertCreate,    keyConvertRelease,
    keyConvertImportPem,            keyConvertCheckComplete, keyConvertVerifyChain,
    keyConvertGetChainCertificate,  keyConvertExportPse,
};

std::int32_t getInterface(const VcxFunctionList*, const char* name, const void** iface) {
  if (iface == nullptr) return fail("getInterface", VC_E_INVALID_ARGUMENT, "no output");
  *iface = nullptr;
  if (name != nullptr && std::strcmp(name, VC_CRYPTO_INTERFACE_NAME) == 0) {
    *iface = &kCryptoInterface;
    return VC_OK;
  }
  if (name != nullptr && std::strcmp(name, VC_KEYCONVERT_INTERFACE_NAME) == 0) {
    *iface = &kKeyConvertInterface;
    return VC_OK;
  }
  return fail("getInterface", VC_E_UNKNOWN_NAME, "no interface %s",
              name != nullptr ? name : "(null)");
}

void releaseList(VcxFunctionList* list) { delete list; }

const char* errorTextOf(const VcxFunctionList*, std::int32_t code) {
  return keyConvertErrorText(code);
}

}  // namespace
}  // namespace vaultcore::impl

using namespace vaultcore;
using namespace vaultcore::impl;

VC_EXPORT std::int32_t tessanvcx_get_function_list(std::int32_t version, const char* locale,
                                                   VcxFunctionList** list, const char** errorText,
                                                   const char* application, std::int32_t) {
  if (errorText != nullptr) *errorText = "";
  if (list == nullptr) {
    if (errorText != nullptr) *errorText = "no output";
    return fail("tessanvcx_get_function_list", VC_E_INVALID_ARGUMENT, "no output");
  }
  *list = nullptr;
  if (version != VC_FUNCTION_LIST_VERSION) {
    if (errorText != nullptr) *errorText = "unsupported function list version";
    return fail("tessanvcx_get_function_list", VC_E_NOT_SUPPORTED, "version %d", version);
  }
  if (state() == nullptr) {
    if (errorText != nullptr) *errorText = "library not initialized";
    return fail("tessanvcx_get_function_list", VC_E_NOT_INITIALIZED, "not initialized");
  }
  auto* made =
      new (std::nothrow)
          VcxFunctionList{sizeof(VcxFunctionList), getInterface, releaseList, errorTextOf};
  if (made == nullptr) {
    if (errorText != nullptr) *errorText = "out of memory";
    return fail("tessanvcx_get_function_list", VC_E_NOMEM, "out of memory");
  }
  trace(5, "tessanvcx_get_function_list", "function list for %s (%s)",
        application != nullptr ? application : "(none)", locale != nullptr ? locale : "(none)");
  *list = made;
  return VC_OK;
}
