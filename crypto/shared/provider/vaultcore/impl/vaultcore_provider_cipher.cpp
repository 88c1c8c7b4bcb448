// The named ciphers of the Vaultcore provider: ARIA-256-CBC on the
// library's cipher objects. One context holds both directions; its
// parameter (and with it the padding mode) is made by the first
// initialisation and kept until cleanupCipher.
#include <cstring>

#include "crypto/shared/common/wipe_memory.h"
#include "crypto/shared/provider/vaultcore/impl/library_result.h"
#include "crypto/shared/provider/vaultcore/impl/vaultcore_contexts.h"
#include "crypto/shared/provider/vaultcore/vaultcore_provider.h"
#include "zqt/base/stdexcept.h"

namespace Crypto::Provider {
namespace {

using impl::checkCreated;
using impl::checkResult;
using impl::raiseAssertion;
using impl::raiseLibraryFailure;
using vaultcoreimpl::CipherRecord;
using vaultcoreimpl::recordOf;

constexpr const char* kAriaCipherName = "aria-256-cbc";
constexpr std::uint32_t kKeyLength = 32;
constexpr std::uint32_t kIVLength = 16;

CipherRecord& requireRecord(CipherContext context) {
  if (context == nullptr) raiseAssertion("ctx is NULL", "ctx != 0");
  return *recordOf(context);
}

// A failure of a call that is not a creation: any non-zero result.
void checkNonZero(std::int32_t result, const char* message) {
  if (result != 0) raiseLibraryFailure(result, message);
}

}  // namespace

void VaultcoreProvider::createCipherContext(CipherContext& context) {
  context = reinterpret_cast<CipherContext>(vaultcoreimpl::newRecord<CipherRecord>(getAllocator()));
}

void VaultcoreProvider::cleanupCipher(CipherContext& context) {
  if (context == nullptr) return;
  CipherRecord& r = *recordOf(context);
  if (crypto_ != nullptr) {
    checkResult(crypto_->releaseAlgParam(r.param),
                "cleanupCipher:Releasing pAlgParamCipher failed (error=$error$)");
    r.param = nullptr;
    checkResult(crypto_->releaseCipherCtx(r.encryption),
                "cleanupCipher:Releasing pCipherCtx failed failed (error=$error$)");
    r.encryption = nullptr;
    checkResult(crypto_->releaseSecretKey(r.encryptionKey),
                "cleanupCipher:Releasing pEncryptKey failed (error=$error$)");
    r.encryptionKey = nullptr;
    checkResult(crypto_->releaseCipherCtx(r.decryption),
                "cleanupCipher:Releasing pDecryptionCipherCtx failed (error=$error$)");
    r.decryption = nullptr;
    checkResult(crypto_->releaseSecretKey(r.decryptionKey),
                "cleanupCipher:Releasing pDecryptKey failed (error=$error$)");
    r.decryptionKey = nullptr;
  }
  vaultcoreimpl::freeRecord(getAllocator(), &r, sizeof r);
  context = nullptr;
}

void VaultcoreProvider::setEncryptIV(CipherContext& context, const std::uint8_t* iv) {
  CipherRecord& r = requireRecord(context);
  std::memcpy(r.iv, iv, r.ivLength);
  if (r.encryption != nullptr) {
    checkResult(crypto_->cipherSetIV(r.encryption, r.iv, r.ivLength),
                "VCXCipherCtx_setIV failed (error=$error$)");
  }
}

void VaultcoreProvider::setDecryptIV(CipherContext& context, const std::uint8_t* iv) {
  CipherRecord& r = requireRecord(context);
  std::memcpy(r.iv, iv, r.ivLength);
  if (r.decryption != nullptr) {
    checkResult(crypto_->cipherSetIV(r.decryption, r.iv, r.ivLength),
                "VCXCipherCtx_setIV failed (error=$error$)");
  }
}

namespace {

// The steps of encryptInit and decryptInit after the name check.
void initDirection(const vaultcore::VcxCryptoInterface& crypto, vaultcore::VcxFactory* factory,
                   CipherRecord& r, bool encrypt, const std::uint8_t* key, const std::uint8_t* iv,
                   bool padding) {
  r.ivLength = kIVLength;
  r.keyLength = kKeyLength;
  std::memcpy(r.iv, iv, kIVLength);
  r.padding = padding ? 1 : 0;
  if (r.param == nullptr) {
    checkCreated(crypto.createAlgParamCipherByName(
                     factory, padding ? "ARIA256;CBC;PEM" : "ARIA256;CBC;RAW", &r.param),
                 r.param, "VCXCryptFactory_createAlgParamCipherByName failed (error=$error$)");
  }
  vaultcore::VcxCipherCtx*& cipher = encrypt ? r.encryption : r.decryption;
  vaultcore::VcxSecretKey*& secret = encrypt ? r.encryptionKey : r.decryptionKey;
  if (cipher == nullptr) {
    if (encrypt) {
      checkCreated(crypto.createCipherCtxEncryption(factory, r.param, &cipher), cipher,
                   "VCXCryptFactory_createCipherCtxEncryption failed (error=$error$)");
    } else {
      checkCreated(crypto.createCipherCtxDecryption(factory, r.param, &cipher), cipher,
                   "VCXCryptFactory_createCipherCtxDecryption failed (error=$error$)");
    }
  }
  bool sameKey = false;
  if (secret != nullptr) {
    std::uint8_t current[kKeyLength];
    std::uint32_t length = kKeyLength;
    sameKey = crypto.secretKeyGetBits(secret, current, &length) >= 0 && length == kKeyLength &&
              std::memcmp(current, key, kKeyLength) == 0;
    wipeMemory(current, sizeof current);
    if (!sameKey) {
      checkResult(crypto.secretKeySetBits(secret, key, kKeyLength),
                  encrypt ? "encryptInit:Setting new Key Bits failed (error=$error$)"
                          : "decryptInit:Setting new Key Bits failed (error=$error$)");
    }
  } else {
    checkCreated(crypto.createSecretKeyByBlob(factory, r.param, key, kKeyLength, &secret), secret,
                 "VCXCryptFactory_createSecretKeyByBlob failed (error=$error$)");
  }
  if (!sameKey) {
    checkResult(crypto.cipherSetKey(cipher, secret), "VCXCipherCtx_setKey failed (error=$error$)");
  }
  checkResult(crypto.cipherSetIV(cipher, r.iv, kIVLength),
              "VCXCipherCtx_setIV failed (error=$error$)");
}

[[noreturn]] void cipherNotSupported(const char* cipherName, const char* message) {
  zqtc::invalid_argument e(__FILE__, __LINE__, message);
  e << zqtc::msgarg_text("was", cipherName != nullptr ? cipherName : "NULL")
    << zqtc::msgarg_text("sup", kAriaCipherName);
  zqtc::raise_exception(e);
}

bool isAria(const char* cipherName) noexcept {
  return cipherName != nullptr && std::strcmp(cipherName, kAriaCipherName) == 0;
}

}  // namespace

void VaultcoreProvider::encryptInit(CipherContext& context, const char* cipherName,
                                    const std::uint8_t* key, const std::uint8_t* iv, bool padding) {
  initNamed(context, cipherName, key, iv, padding, true);
}

void VaultcoreProvider::decryptInit(CipherContext& context, const char* cipherName,
                                    const std::uint8_t* key, const std::uint8_t* iv, bool padding) {
  initNamed(context, cipherName, key, iv, padding, false);
}

void VaultcoreProvider::initNamed(CipherContext& context, const char* cipherName,
                                  const std::uint8_t* key, const std::uint8_t* iv, bool padding,
                                  bool encrypt) {
  CipherRecord& r = requireRecord(context);
  if (!isAria(cipherName)) {
    cipherNotSupported(cipherName,
                       encrypt ? "Cipher not supported (was: $was$, supported cipher: $sup$)"
                               : "Cipher not supported (was: $was$, , supported cipher: $sup$)");
  }
  try {
    initDirection(*crypto_, requireFactory(), r, encrypt, key, iv, padding);
  } catch (...) {
    cleanupCipher(context);
    throw;
  }
}

void VaultcoreProvider::encryptReset(CipherContext& context, const std::uint8_t* key,
                                     const std::uint8_t* iv) {
  encryptInit(context, kAriaCipherName, key, iv, requireRecord(context).padding != 0);
}

void VaultcoreProvider::decryptReset(CipherContext& context, const std::uint8_t* key,
                                     const std::uint8_t* iv) {
  decryptInit(context, kAriaCipherName, key, iv, requireRecord(context).padding != 0);
}

void VaultcoreProvider::encrypt(CipherContext context, const void* input, std::uint32_t inputLength,
                                void* output, std::uint32_t& outputLength) {
  CipherRecord& r = requireRecord(context);
  checkResult(crypto_->cipherAll(r.encryption, input, inputLength, output, &outputLength),
              "Error during encryption with VCXCipherCtx_all! (error=$error$)");
}

void VaultcoreProvider::decrypt(CipherContext context, const void* input, std::uint32_t inputLength,
                                void* output, std::uint32_t& outputLength) {
  CipherRecord& r = requireRecord(context);
  checkNonZero(crypto_->cipherAll(r.decryption, input, inputLength, output, &outputLength),
               "Error during decryption with VCXCipherCtx_all (error=$error$)");
}

void VaultcoreProvider::encryptUpdate(CipherContext context, const void* input,
                                      std::uint32_t inputLength, void* output,
                                      std::uint32_t& outputLength) {
  CipherRecord& r = requireRecord(context);
  checkNonZero(crypto_->cipherMore(r.encryption, input, inputLength, output, &outputLength),
               "Error during VCXCipherCtx_more (error=$error$)");
}

void VaultcoreProvider::decryptUpdate(CipherContext context, const void* input,
                                      std::uint32_t inputLength, void* output,
                                      std::uint32_t& outputLength) {
  CipherRecord& r = requireRecord(context);
  checkNonZero(crypto_->cipherMore(r.decryption, input, inputLength, output, &outputLength),
               "Error during VCXCipherCtx_more (error=$error$)");
}

void VaultcoreProvider::encryptFinal(CipherContext& context, void* output,
                                     std::uint32_t& outputLength) {
  CipherRecord& r = requireRecord(context);
  try {
    checkResult(crypto_->cipherEnd(r.encryption, output, &outputLength),
                "VCXCipherCtx_end failed (error=$error$)");
  } catch (...) {
    cleanupCipher(context);
    throw;
  }
}

void VaultcoreProvider::decryptFinal(CipherContext& context, void* output,
                                     std::uint32_t& outputLength) {
  CipherRecord& r = requireRecord(context);
  try {
    checkResult(crypto_->cipherEnd(r.decryption, output, &outputLength),
                "VCXCipherCtx_end failed (error=$error$)");
  } catch (...) {
    cleanupCipher(context);
    throw;
  }
}

}  // namespace Crypto::Provider
