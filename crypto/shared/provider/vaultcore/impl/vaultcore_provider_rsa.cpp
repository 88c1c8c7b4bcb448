// RSA of the Vaultcore provider: key pairs, key blobs, OAEP encryption and
// PKCS #1 v1.5 signatures on the library's objects. A failed operation
// destroys the context through cleanupRSA and clears the caller's handle.
//
// The signature and verification contexts stem from one parameter (one
// hash name for both directions); whenever that parameter is replaced,
// both contexts go with it, so that neither direction keeps a context of a
// released parameter.
#include <cstring>

#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/common/wipe_memory.h"
#include "crypto/shared/provider/vaultcore/impl/library_names.h"
#include "crypto/shared/provider/vaultcore/impl/library_result.h"
#include "crypto/shared/provider/vaultcore/impl/vaultcore_contexts.h"
#include "crypto/shared/provider/vaultcore/vaultcore_provider.h"
#include "zqt/base/stdexcept.h"

namespace Crypto::Provider {
namespace {

using impl::checkCreated;
using impl::checkResult;
using impl::libraryHashName;
using impl::raiseAssertion;
using impl::raiseLibraryFailure;
using impl::raiseRuntime;
using vaultcoreimpl::recordOf;
using vaultcoreimpl::RSARecord;

constexpr const char* kValidationText = "The quick brown fox jumps over the lazy dog.";

RSARecord& requireRecord(RSAContext context) {
  if (context == nullptr) raiseAssertion("empty pointer", "(ctx)");
  return *recordOf(context);
}

[[noreturn]] void noKey(const char* message, const char* reason) {
  zqtc::runtime_error e(__FILE__, __LINE__, message);
  e << zqtc::msgarg_text("reason", reason);
  zqtc::raise_exception(e);
}

// Releases a key with the context bound to it once.
void releasePrivate(const vaultcore::VcxCryptoInterface& crypto, RSARecord& r,
                    const char* message) {
  checkResult(crypto.releaseSignatureCtx(r.signature), message);
  r.signature = nullptr;
  checkResult(crypto.releasePrivateKey(r.privateKey), message);
  r.privateKey = nullptr;
}

void releasePublic(const vaultcore::VcxCryptoInterface& crypto, RSARecord& r, const char* message) {
  checkResult(crypto.releaseVerificationCtx(r.verification), message);
  r.verification = nullptr;
  checkResult(crypto.releasePublicKey(r.publicKey), message);
  r.publicKey = nullptr;
}

// The OAEP parameter both directions share, made on first use.
void encryptionParamOf(const vaultcore::VcxCryptoInterface& crypto, RSARecord& r) {
  if (r.encryptionParam != nullptr) return;
  checkCreated(crypto.createAlgParamEncryptionByParams(r.factory, "RSA", "PKCS_EME_OAEP",
                                                       &r.encryptionParam),
               r.encryptionParam,
               "VCXCryptFactory_createAlgParamEncryptionByParams failed (error=$error$)");
}

}  // namespace

void VaultcoreProvider::createRSAContext(RSAContext& context) {
  vaultcore::VcxFactory* factory = requireFactory();
  RSARecord* r = vaultcoreimpl::newRecord<RSARecord>(getAllocator());
  r->factory = factory;
  context = reinterpret_cast<RSAContext>(r);
}

void VaultcoreProvider::cleanupRSA(RSAContext& context) {
  RSARecord& r = requireRecord(context);
  r.factory = nullptr;
  std::int32_t failure = 0;
  const char* message = nullptr;
  // Releases one object; the first failure is remembered and raised after
  // the record is gone.
  auto release = [&](std::int32_t result, const char* text) {
    if (result < 0 && message == nullptr) {
      failure = result;
      message = text;
    }
  };
  if (crypto_ != nullptr) {
    release(crypto_->releaseEncryptionCtx(r.encryption),
            "cleanupRSA:Error during releasing of the Encryption context (error=$error$)");
    release(crypto_->releaseDecryptionCtx(r.decryption),
            "cleanupRSA:Error during releasing of the Decryption context (error=$error$)");
    release(crypto_->releaseSignatureCtx(r.signature),
            "cleanupRSA:Error during releasing of the Signature context (error=$error$)");
    release(crypto_->releaseAlgParam(r.signatureParam),
            "cleanupRSA:Error during releasing of AlgParamSignature (error=$error$)");
    release(crypto_->releaseVerificationCtx(r.verification),
            "cleanupRSA:Error during releasing of the Verification context (error=$error$)");
    release(crypto_->releaseAlgParam(r.encryptionParam),
            "cleanupRSA:Error during releasing of AlgParamEncryption (error=$error$)");
    release(crypto_->releaseAlgParam(r.keyPairParam),
            "cleanupRSA:Error during releasing of AlgParamKeyPair (error=$error$)");
    release(crypto_->releasePublicKey(r.publicKey),
            "cleanupRSA:Error during releasing of the public key (error=$error$)");
    release(crypto_->releasePrivateKey(r.privateKey),
            "cleanupRSA:Error during releasing of the private key (error=$error$)");
  }
  vaultcoreimpl::freeRecord(getAllocator(), &r, sizeof r);
  context = nullptr;
  if (message != nullptr) raiseLibraryFailure(failure, message);
}

namespace {

// Runs `body` on the context; a failure destroys the context and clears
// the handle before the exception goes on.
template <class Body>
auto guarded(VaultcoreProvider& provider, RSAContext& context, Body body) {
  try {
    return body();
  } catch (...) {
    if (context != nullptr) {
      try {
        provider.cleanupRSA(context);
      } catch (const zqtc::exception& e) {
        e.caught();  // the first failure is the one reported
      }
      context = nullptr;
    }
    throw;
  }
}

}  // namespace

void VaultcoreProvider::rsaEncrypt(RSAContext& context, const void* input,
                                   std::uint64_t inputLength, void* output,
                                   std::uint64_t& outputLength) {
  RSARecord& r = requireRecord(context);
  if (r.factory == nullptr) raiseAssertion("empty pointer", "(context->pFactory)");
  guarded(*this, context, [&] {
    encryptionParamOf(*crypto_, r);
    if (r.encryption == nullptr) {
      checkCreated(crypto_->createEncryptionCtx(r.factory, r.encryptionParam, &r.encryption),
                   r.encryption, "VCXCryptFactory_createEncryptionCtx failed (error=$error$)");
    }
    checkResult(crypto_->encryptionInit(r.encryption, r.publicKey),
                "rsaEncrypt:Failed to initialize the encryption context (error=$error$)");
    checkResult(crypto_->encryptionEncrypt(r.encryption, input, inputLength, output, &outputLength),
                "rsaEncrypt:Error during rsa encrypt (error=$error$)");
  });
}

void VaultcoreProvider::rsaDecrypt(RSAContext& context, const void* input,
                                   std::uint64_t inputLength, void* output,
                                   std::uint64_t& outputLength) {
  RSARecord& r = requireRecord(context);
  if (r.factory == nullptr) raiseAssertion("empty pointer", "(context->pFactory)");
  guarded(*this, context, [&] {
    encryptionParamOf(*crypto_, r);
    if (r.decryption == nullptr) {
      checkCreated(crypto_->createDecryptionCtx(r.factory, r.encryptionParam, &r.decryption),
                   r.decryption, "VCXCryptFactory_createDecryptionCtx failed (error=$error$)");
    }
    checkResult(crypto_->decryptionInit(r.decryption, r.privateKey),
                "rsaDecrypt:Initialization of the decryption context failed (error=$error$)");
    checkResult(crypto_->decryptionDecrypt(r.decryption, input, inputLength, output, &outputLength),
                "rsaDecrypt:RSA decryption failed (error=$error$)");
  });
}

namespace {

// The signature parameter of signing and verifying for `hash`, made
// anew (with both contexts released) when the hash changed.
void signatureParamFor(const vaultcore::VcxCryptoInterface& crypto, RSARecord& r, HashType hash,
                       const char* direction, const char* contextName) {
  const char* name = libraryHashName(hash);
  if (name == nullptr) raiseRuntime("Unsupported hash algorithm");
  if (r.signatureParam != nullptr && std::strcmp(r.signatureHash, name) != 0) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
        << direction << ": Hash algorithm changed ('" << r.signatureHash << "' => '" << name
        << "'); free current " << contextName << " context";
    checkResult(crypto.releaseAlgParam(r.signatureParam),
                "cleanupRSA:Error during releasing of AlgParamSignature (error=$error$)");
    r.signatureParam = nullptr;
    checkResult(crypto.releaseSignatureCtx(r.signature),
                "cleanupRSA:Error during releasing of the Signature context (error=$error$)");
    r.signature = nullptr;
    checkResult(crypto.releaseVerificationCtx(r.verification),
                "cleanupRSA:Error during releasing of the Verification context (error=$error$)");
    r.verification = nullptr;
  }
  if (r.signatureParam == nullptr) {
    checkCreated(crypto.createAlgParamSignatureByParams(r.factory, "RSA", name, "PKCS_BT_01",
                                                        &r.signatureParam),
                 r.signatureParam,
                 "VCXCryptFactory_createAlgParamSignatureByParams failed (error=$error$)");
    r.signatureHash = name;
  }
}

}  // namespace

void VaultcoreProvider::rsaSign(RSAContext& context, HashType hash, const void* data,
                                std::uint64_t length, void* signature,
                                std::uint64_t& signatureLength) {
  if (context == nullptr) noKey("rsaSign: No private key loaded ($reason$)", "ctx is NULL");
  RSARecord& r = *recordOf(context);
  if (r.factory == nullptr) {
    noKey("rsaSign: No private key loaded ($reason$)", "context->pFactory is NULL");
  }
  if (r.privateKey == nullptr) {
    noKey("rsaSign: No private key loaded ($reason$)", "context->pPrivateKey is NULL");
  }
  guarded(*this, context, [&] {
    signatureParamFor(*crypto_, r, hash, "rsaSign", "signature");
    if (r.signature == nullptr) {
      checkCreated(crypto_->createSignatureCtx(r.factory, r.signatureParam, &r.signature),
                   r.signature, "VCXCryptFactory_createSignatureCtx failed (error=$error$)");
      checkResult(crypto_->signatureInit(r.signature, r.privateKey),
                  "VCXSignatureCtx_init failed (error=$error$)");
    }
    checkResult(crypto_->signatureSign(r.signature, data, length, signature, &signatureLength),
                "VCXSignatureCtx_sign failed (error=$error$)");
  });
}

bool VaultcoreProvider::rsaVerify(RSAContext& context, HashType hash, const void* data,
                                  std::uint64_t length, const void* signature,
                                  std::uint64_t signatureLength) {
  if (context == nullptr) noKey("rsaVerify: No public key loaded ($reason$)", "ctx is NULL");
  RSARecord& r = *recordOf(context);
  if (r.factory == nullptr) {
    noKey("rsaVerify: No public key loaded ($reason$)", "context->pFactory is NULL");
  }
  if (r.publicKey == nullptr) {
    noKey("rsaVerify: No public key loaded ($reason$)", "context->pPublicKey is NULL");
  }
  return guarded(*this, context, [&] {
    signatureParamFor(*crypto_, r, hash, "rsaVerify", "verification");
    if (r.verification == nullptr) {
      checkCreated(crypto_->createVerificationCtx(r.factory, r.signatureParam, &r.verification),
                   r.verification, "VCXCryptFactory_createVerificationCtx failed (error=$error$)");
      checkResult(crypto_->verificationInit(r.verification, r.publicKey),
                  "VCXVerificationCtx_init failed (error=$error$)");
    }
    const std::int32_t verdict =
        crypto_->verificationVerify(r.verification, data, length, signature, signatureLength);
    if (verdict == 0) return true;
    if (verdict > 0 || verdict == vaultcore::VC_E_VERIFY_MISMATCH) return false;
    raiseLibraryFailure(verdict, "VCXVerificationCtx_verify failed (error=$error$)");
  });
}

namespace {

RSARecord& recordFor(VaultcoreProvider& provider, RSAContext& context) {
  if (context == nullptr) provider.createRSAContext(context);
  RSARecord& r = *recordOf(context);
  if (r.factory == nullptr) r.factory = provider.factory();
  return r;
}

}  // namespace

void VaultcoreProvider::rsaGenerateKeyPair(RSAContext& context, std::uint32_t bits) {
  RSARecord& r = recordFor(*this, context);
  guarded(*this, context, [&] {
    checkResult(crypto_->releaseAlgParam(r.keyPairParam),
                "rsaGenerateKeyPair:Failed to release AlgParamKeyPair (error=$error$)");
    r.keyPairParam = nullptr;
    releasePublic(*crypto_, r,
                  "rsaGenerateKeyPair:Freeing existing public key failed (error=$error$)");
    releasePrivate(*crypto_, r,
                   "rsaGenerateKeyPair:Freeing existing private key failed (error=$error$)");
    checkCreated(crypto_->createAlgParamKeyPairRSA(r.factory, bits, &r.keyPairParam),
                 r.keyPairParam, "VCXCryptFactory_createAlgParamKeyPairRSA failed (error=$error$)");
    const std::int32_t made =
        crypto_->createKeyPair(r.factory, r.keyPairParam, &r.privateKey, &r.publicKey);
    checkCreated(made, r.privateKey != nullptr ? r.publicKey : nullptr,
                 "VCXCryptFactory_createKeyPair failed (error=$error$)");
  });
}

void VaultcoreProvider::rsaExportPublicKey(RSAContext& context, std::int32_t format, void* output,
                                           std::uint64_t& outputLength) {
  if (context == nullptr) raiseAssertion("ctx is NULL", "ctx != 0");
  RSARecord& r = *recordOf(context);
  guarded(*this, context, [&] {
    if (r.publicKey == nullptr) raiseRuntime("rsaExportPublicKey: No public key loaded");
    checkResult(crypto_->publicKeyExportToBlob(r.publicKey, format, output, &outputLength),
                "VCXPublicKey_exportToBlob failed (error=$error$)");
  });
}

void VaultcoreProvider::rsaExportPrivateKey(RSAContext& context, std::int32_t format, void* output,
                                            std::uint64_t& outputLength) {
  RSARecord& r = requireRecord(context);
  guarded(*this, context, [&] {
    if (r.privateKey == nullptr) raiseRuntime("rsaExportPrivateKey: No private key loaded");
    checkResult(crypto_->privateKeyExportToBlob(r.privateKey, format, output, &outputLength),
                "VCXPrivateKey_exportToBlob failed (error=$error$)");
  });
}

void VaultcoreProvider::rsaImportPrivateKey(RSAContext& context, const void* blob,
                                            std::uint32_t length) {
  RSARecord& r = recordFor(*this, context);
  guarded(*this, context, [&] {
    if (r.privateKey != nullptr) {
      releasePrivate(
          *crypto_, r,
          "rsaImportPrivateKey:Failed to release the old RSA private key (error=$error$)");
      releasePublic(*crypto_, r,
                    "rsaImportPrivateKey:Failed to release the old RSA public key (error=$error$)");
    }
    checkCreated(crypto_->importPrivateKey(r.factory, blob, length, &r.privateKey), r.privateKey,
                 "VCXCryptFactory_importPrivateKey failed (error=$error$)");
  });
}

void VaultcoreProvider::rsaImportPublicKey(RSAContext& context, const void* blob,
                                           std::uint32_t length) {
  RSARecord& r = recordFor(*this, context);
  guarded(*this, context, [&] {
    if (r.publicKey != nullptr) {
      releasePublic(*crypto_, r,
                    "rsaImportPublicKey:Failed to release the old RSA public key (error=$error$)");
      releasePrivate(
          *crypto_, r,
          "rsaImportPublicKey:Failed to release the old RSA private key (error=$error$)");
    }
    checkCreated(crypto_->importPublicKey(r.factory, blob, length, &r.publicKey), r.publicKey,
                 "VCXCryptFactory_importPublicKey failed (error=$error$)");
  });
}

std::uint64_t VaultcoreProvider::rsaGetPublicKeySize(RSAContext context) {
  RSARecord& r = requireRecord(context);
  std::uint64_t size = 0;
  if (r.publicKey != nullptr) crypto_->publicKeyGetSize(r.publicKey, &size);
  return size;
}

std::uint64_t VaultcoreProvider::rsaGetPrivateKeySize(RSAContext context) {
  RSARecord& r = requireRecord(context);
  std::uint64_t size = 0;
  if (r.privateKey != nullptr) crypto_->privateKeyGetSize(r.privateKey, &size);
  return size;
}

void VaultcoreProvider::rsaValidateKeyPair(RSAContext& context) {
  RSARecord& r = requireRecord(context);
  if (r.publicKey == nullptr || r.privateKey == nullptr) return;
  const std::uint64_t textLength = std::strlen(kValidationText);
  std::uint8_t cipher[512];
  std::uint64_t cipherLength = sizeof cipher;
  rsaEncrypt(context, kValidationText, textLength, cipher, cipherLength);
  std::uint8_t plain[44];
  std::uint64_t plainLength = sizeof plain;
  rsaDecrypt(context, cipher, cipherLength, plain, plainLength);
  const std::uint64_t common = plainLength < textLength ? plainLength : textLength;
  std::int32_t difference = std::memcmp(plain, kValidationText, static_cast<std::size_t>(common));
  if (difference == 0 && plainLength != textLength) difference = plainLength < textLength ? -1 : 1;
  wipeMemory(plain, sizeof plain);
  if (difference != 0) {
    cleanupRSA(context);
    zqtc::runtime_error e(__FILE__, __LINE__,
                          "rsaValidateKeyPair:Failed to validate the RSA key pair (error=$error$)");
    e << zqtc::msgarg_int("error", difference, true);
    zqtc::raise_exception(e);
  }
}

}  // namespace Crypto::Provider
