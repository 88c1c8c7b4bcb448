#include "interfaces/orvex/impl/encryption/cipher.h"

#include <cstring>

#include "crypto/shared/ciphers/cipher.h"
#include "crypto/shared/ciphers/cipher_rsa.h"
#include "crypto/shared/common/buffer.h"
#include "crypto/shared/common/wipe_memory.h"
#include "crypto/shared/provider/provider.h"
#include "interfaces/orvex/impl/error_codes/orvex_errors.h"
#include "interfaces/orvex/keystore/client_encryption_utils.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/error_definition.h"
#include "zqt/base/exception.h"

namespace ORVEX::ClientEncryption {
namespace {

[[noreturn]] void raiseError(const char* file, int line, const zqtc::error_definition& definition) {
  zqtc::raise_exception(zqtc::exception(file, line, definition));
}

[[noreturn]] void ivNotSupported() {
  raiseError(__FILE__, __LINE__, ERR_ORVEX_CSE_DATA_ENCRYPTION_DECRYPTION_FAILED_IV_NOT_SUPPORTED());
}

constexpr std::size_t BLOCK = 16;

OwnedBytes allocateOrRaise(zqtc::allocator& a, std::size_t n) {
  OwnedBytes bytes;
  if (!bytes.allocate(a, n)) zqtc::raise_exception(zqtc::bad_alloc(__FILE__, __LINE__, false));
  return bytes;
}

void destroyRSA(zqtc::allocator& a, Crypto::CipherRSA*& rsa) noexcept {
  if (rsa == nullptr) return;
  rsa->~CipherRSA();
  zqtc::allocator::deallocate(a, rsa);
  rsa = nullptr;
}

}  // namespace

// ---- ColumnCipher: no IV ----

std::size_t ColumnCipher::getIVLength() const { ivNotSupported(); }
CipherIVHandle ColumnCipher::createIV(const std::uint8_t*, std::size_t) { ivNotSupported(); }
void ColumnCipher::setIV(CipherIVHandle) { ivNotSupported(); }
CipherIVHandle ColumnCipher::setIVBytes(const std::uint8_t*, std::size_t) { ivNotSupported(); }
void ColumnCipher::setIncludeIV(bool) { ivNotSupported(); }
bool ColumnCipher::isIVIncluded() const { ivNotSupported(); }

// ---- IVCipher ----

void IVCipher::checkIV(const CipherIV* iv) const {
  if (iv == nullptr || iv->getIV() == nullptr || iv->getIVLength() != getIVLength()) {
    raiseError(__FILE__, __LINE__, ERR_ORVEX_CSE_DATA_ENCRYPTION_DECRYPTION_FAILED_INVALID_IV());
  }
}

void IVCipher::setIV(CipherIVHandle iv) {
  checkIV(iv.get());
  iv_ = static_cast<CipherIVHandle&&>(iv);
}

CipherIVHandle IVCipher::setIVBytes(const std::uint8_t* iv, std::size_t length) {
  if (iv == nullptr || length != getIVLength()) {
    raiseError(__FILE__, __LINE__, ERR_ORVEX_CSE_DATA_ENCRYPTION_DECRYPTION_FAILED_INVALID_IV());
  }
  // An IV that no one else holds takes the new bytes in place.
  if (iv_ && iv_->reference_count() == 1 && iv_->getIVLength() == length) {
    iv_->overwrite(iv);
    return iv_;
  }
  zqtc::allocator& a = getAllocator();
  std::uint8_t* bytes = copyBytes(a, iv, length);
  if (bytes == nullptr) zqtc::raise_exception(zqtc::bad_alloc(__FILE__, __LINE__, false));
  iv_ = CipherIVHandle::adopt(zqtc::new_object<CipherIV>(a, a, bytes, length));
  return iv_;
}

// ---- BlockIVCipher ----

BlockIVCipher::BlockIVCipher(zqtc::allocator& a, CipherKeyHandle key, std::int32_t mode, std::int32_t ivMode)
    : IVCipher(a, mode), provider_(nullptr), key_(static_cast<CipherKeyHandle&&>(key)), ivMode_(ivMode) {
  if (!key_ || key_->getKey() == nullptr || key_->getKeyLength() != getKeyLength()) {
    raiseError(__FILE__, __LINE__, ERR_ORVEX_CSE_DATA_ENCRYPTION_DECRYPTION_FAILED_INVALID_KEY());
  }
  provider_ = ClientEncryptionUtils::getCryptoProvider(a);
}

CipherIVHandle BlockIVCipher::createIV(const std::uint8_t* plaintext, std::size_t length) {
  zqtc::allocator& a = getAllocator();
  auto* bytes = static_cast<std::uint8_t*>(zqtc::allocator::allocate(a, BLOCK));
  try {
    if (ivMode_ == IV_MODE_DETERMINISTIC) {
      std::uint8_t digest[32];
      Crypto::Provider::HashContext hash = nullptr;
      provider_->initHash(hash, Crypto::Provider::HashType::SHA256);
      provider_->updateHash(hash, key_->getKey(), key_->getKeyLength());
      if (length > 0) provider_->updateHash(hash, plaintext, length);
      provider_->finalHash(hash, digest, sizeof digest);
      provider_->releaseHash(hash);
      std::memcpy(bytes, digest, BLOCK);
      Crypto::wipeMemory(digest, sizeof digest);
    } else {
      provider_->getRandomBytes(bytes, BLOCK);
    }
    return CipherIVHandle::adopt(zqtc::new_object<CipherIV>(a, a, bytes, BLOCK));
  } catch (...) {
    zqtc::allocator::deallocate(a, bytes);
    throw;
  }
}

OwnedBytes BlockIVCipher::outputFor(std::size_t n, std::size_t& ivLength) {
  checkIV(iv_.get());
  ivLength = includeIV_ ? iv_->getIVLength() : 0;
  OwnedBytes out = allocateOrRaise(getAllocator(), BLOCK * (n / BLOCK + 1) + ivLength);
  if (ivLength > 0) std::memcpy(out.block(), iv_->getIV(), ivLength);
  return out;
}

// ---- AES-256-CBC ----

CipherAES256CBC::~CipherAES256CBC() {
  if (context_ != nullptr) {
    auto context = static_cast<Crypto::Provider::AESContext>(context_);
    provider_->releaseAESContext(context);
  }
}

// Keys the context at its first use, and starts it from the current IV.
void CipherAES256CBC::startContext() {
  auto context = static_cast<Crypto::Provider::AESContext>(context_);
  try {
    if (context == nullptr) provider_->createAESContext(context);
    if (!contextInitialized_) {
      if (getMode() == CIPHER_MODE_ENCRYPT) {
        provider_->aesEncryptInit(context, "aes-256-cbc", key_->getKey(), iv_->getIV(), false);
      } else {
        provider_->aesDecryptInit(context, "aes-256-cbc", key_->getKey(), iv_->getIV(), false);
      }
      contextInitialized_ = true;
    } else if (getMode() == CIPHER_MODE_ENCRYPT) {
      provider_->setAESEncryptIV(context, iv_->getIV());
    } else {
      provider_->setAESDecryptIV(context, iv_->getIV());
    }
  } catch (...) {
    // A failed init has freed the context (the variable is null then).
    context_ = context;
    contextInitialized_ = false;
    throw;
  }
  context_ = context;
}

OwnedBytes CipherAES256CBC::process(const std::uint8_t* input, std::size_t length, std::size_t& outLength) {
  outLength = 0;
  std::size_t ivLength = 0;
  OwnedBytes out = outputFor(length, ivLength);
  std::uint8_t* target = out.block() + ivLength;
  startContext();
  auto context = static_cast<Crypto::Provider::AESContext>(context_);
  std::uint32_t written = 0;
  std::uint32_t last = BLOCK;
  std::uint8_t rest[BLOCK];
  try {
    if (getMode() == CIPHER_MODE_ENCRYPT) {
      // The value padded as in PKCS #7: p bytes of value p.
      const std::size_t padded = BLOCK * (length / BLOCK + 1);
      const std::uint8_t p = static_cast<std::uint8_t>(BLOCK - length % BLOCK);
      if (length > 0) std::memcpy(target, input, length);
      std::memset(target + length, p, padded - length);
      written = static_cast<std::uint32_t>(padded);
      provider_->aesEncryptUpdate(context, target, static_cast<std::uint32_t>(padded), target, written);
      provider_->aesEncryptFinal(context, rest, last);
      if (last > 0) std::memcpy(target + written, rest, last);
      outLength = ivLength + written + last;
      return out;
    }
    written = static_cast<std::uint32_t>(BLOCK * (length / BLOCK + 1));
    provider_->aesDecryptUpdate(context, input, static_cast<std::uint32_t>(length), target, written);
    provider_->aesDecryptFinal(context, rest, last);
  } catch (...) {
    // The context starts afresh at the next call.
    context_ = context;
    contextInitialized_ = false;
    throw;
  }
  if (last > 0) std::memcpy(target + written, rest, last);
  const std::size_t plain = written + last;
  const std::uint8_t p = plain == 0 ? 0xFF : target[plain - 1];
  if (plain == 0 || p > BLOCK) {
    raiseError(__FILE__, __LINE__, ERR_ORVEX_CSE_DATA_DECRYPTION_FAILED_BAD_PADDING());
  }
  outLength = plain - p;
  return out;
}

// ---- ARIA-256-CBC ----

OwnedBytes CipherARIA256CBC::process(const std::uint8_t* input, std::size_t length, std::size_t& outLength) {
  outLength = 0;
  std::size_t ivLength = 0;
  OwnedBytes out = outputFor(length, ivLength);
  const std::size_t capacity = BLOCK * (length / BLOCK + 1);
  std::uint64_t written = 0;
  if (getMode() == CIPHER_MODE_ENCRYPT) {
    Crypto::Ciphers::CipherARIA256Encrypt aria(*provider_, key_->getKey(), key_->getKeyLength(), iv_->getIV(),
                                               iv_->getIVLength(), 1);
    aria.processAll(input, length, out.block() + ivLength, capacity, written);
  } else {
    Crypto::Ciphers::CipherARIA256Decrypt aria(*provider_, key_->getKey(), key_->getKeyLength(), iv_->getIV(),
                                               iv_->getIVLength(), 1);
    aria.processAll(input, length, out.block() + ivLength, capacity, written);
  }
  outLength = ivLength + written;
  return out;
}

// ---- RSA-OAEP-2048 ----

CipherRSAOAEP2048::CipherRSAOAEP2048(zqtc::allocator& a, KeyPairHandle keyPair, std::int32_t mode)
    : StreamCipher(a, mode) {
  if (!keyPair || keyPair->getPublicKey() == nullptr || keyPair->getPublicKeyLength() == 0) {
    raiseError(__FILE__, __LINE__, ERR_ORVEX_CSE_DATA_ENCRYPTION_DECRYPTION_FAILED_INVALID_KEY());
  }
  Crypto::Provider::Provider* provider = ClientEncryptionUtils::getCryptoProvider(a);
  rsa_ = zqtc::new_object<Crypto::CipherRSA>(a, *provider);
  try {
    rsa_->importPublicKey(keyPair->getPublicKey(), static_cast<std::uint32_t>(keyPair->getPublicKeyLength()));
    if (keyPair->getPrivateKey() != nullptr && keyPair->getPrivateKeyLength() > 0) {
      rsa_->importPrivateKey(keyPair->getPrivateKey(), static_cast<std::uint32_t>(keyPair->getPrivateKeyLength()));
    }
  } catch (...) {
    destroyRSA(a, rsa_);
    throw;
  }
}

CipherRSAOAEP2048::~CipherRSAOAEP2048() {
  destroyRSA(getAllocator(), rsa_);
}

std::size_t CipherRSAOAEP2048::getCipherTextLength() const { return 2048 / 8; }

OwnedBytes CipherRSAOAEP2048::process(const std::uint8_t* input, std::size_t length, std::size_t& outLength) {
  outLength = 0;
  const std::size_t limit = getMode() == CIPHER_MODE_ENCRYPT ? MAX_PLAINTEXT_LENGTH : getCipherTextLength();
  if (input == nullptr || length == 0 || length > limit) {
    raiseError(__FILE__, __LINE__, ERR_ORVEX_CSE_DATA_ENCRYPTION_DECRYPTION_FAILED_INVALID_INPUT());
  }
  Crypto::ReferenceBuffer in(input, length);
  Crypto::DynamicBuffer result(getAllocator());
  if (getMode() == CIPHER_MODE_ENCRYPT) {
    rsa_->encrypt(in, result);
  } else {
    rsa_->decrypt(in, result);
  }
  OwnedBytes out = allocateOrRaise(getAllocator(), result.size());
  if (result.size() > 0) std::memcpy(out.block(), result.data(), result.size());
  outLength = result.size();
  return out;
}

}  // namespace ORVEX::ClientEncryption
