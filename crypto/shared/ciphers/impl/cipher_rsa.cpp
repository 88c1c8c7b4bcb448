#include "crypto/shared/ciphers/cipher_rsa.h"

#include <utility>

#include "crypto/shared/common/crypto_errors.h"
#include "crypto/shared/common/exception.h"

namespace Crypto {
namespace {

// Runs `call`; a template-library exception becomes the operation's
// RsaEncryptionException with it as the cause.
template <class Call>
void translated(std::int32_t code, const char* message, const char* file, std::int32_t line,
                Call call) {
  try {
    call();
  } catch (const zqtc::exception& cause) {
    RsaEncryptionException e(message, file, line, code);
    e << cause;
    zqtc::raise_exception(e);
  }
}

}  // namespace

CipherRSA::~CipherRSA() {
  if (context_ != nullptr) provider_->cleanupRSA(context_);
}

void CipherRSA::encrypt(const Buffer& input, Buffer& output) {
  FixedSizeBuffer<512, true> work;
  std::uint64_t length = work.capacity();
  translated(ErrorCode::RSA_ENCRYPTION, "The RSA Encryption failed.", __FILE__, __LINE__, [&] {
    provider_->rsaEncrypt(context_, std::as_const(input).data(), input.size(), work.data(), length);
  });
  output.assign(std::as_const(work).data(), static_cast<std::size_t>(length));
}

void CipherRSA::decrypt(const Buffer& input, Buffer& output) {
  // Wiped when it goes out of scope, on success and on failure.
  FixedSizeBuffer<512, true> work;
  std::uint64_t length = work.capacity();
  translated(ErrorCode::RSA_DECRYPTION, "The RSA Decryption failed.", __FILE__, __LINE__, [&] {
    provider_->rsaDecrypt(context_, std::as_const(input).data(), input.size(), work.data(), length);
  });
  output.assign(std::as_const(work).data(), static_cast<std::size_t>(length));
}

void CipherRSA::generateKeyPair(std::uint32_t bits) {
  translated(ErrorCode::RSA_KEYPAIR_GENERATION, "The generation of the keypair failed.", __FILE__,
             __LINE__, [&] { provider_->rsaGenerateKeyPair(context_, bits); });
}

std::uint64_t CipherRSA::getKeySize() {
  const std::uint64_t size = provider_->rsaGetPublicKeySize(context_);
  return size != 0 ? size : provider_->rsaGetPrivateKeySize(context_);
}

void CipherRSA::exportPublicKey(std::int32_t format, DynamicBuffer& output) {
  translated(ErrorCode::RSA_PUBLIC_KEY_EXPORT, "Exporting the RSA public key failed.", __FILE__,
             __LINE__, [&] {
               const std::uint64_t capacity = getKeySize();
               output.resize(static_cast<std::size_t>(capacity), false, false);
               std::uint64_t length = capacity;
               provider_->rsaExportPublicKey(context_, format, output.data(), length);
               output.setSizeUsed(static_cast<std::size_t>(length));
             });
  const std::uint8_t zero = 0;
  output.append(&zero, 1);
}

void CipherRSA::exportPrivateKey(std::int32_t format, DynamicBuffer& output) {
  translated(ErrorCode::RSA_PRIVATE_KEY_EXPORT, "Exporting the RSA private key failed.", __FILE__,
             __LINE__, [&] {
               // Sized by the private key: its blob is longer than any blob of
               // the public key, whose size getKeySize reports for a pair.
               const std::uint64_t capacity = provider_->rsaGetPrivateKeySize(context_);
               output.resize(static_cast<std::size_t>(capacity), false, false);
               std::uint64_t length = capacity;
               provider_->rsaExportPrivateKey(context_, format, output.data(), length);
               output.setSizeUsed(static_cast<std::size_t>(length));
             });
  const std::uint8_t zero = 0;
  output.append(&zero, 1);
}

void CipherRSA::importPublicKey(const void* key, std::uint32_t length) {
  translated(ErrorCode::RSA_PUBLIC_KEY_IMPORT, "Importing the RSA public key failed.", __FILE__,
             __LINE__, [&] { provider_->rsaImportPublicKey(context_, key, length); });
  translated(ErrorCode::RSA_KEYPAIR_VALIDATION, "The validation of the RSA keypair failed.",
             __FILE__, __LINE__, [&] { provider_->rsaValidateKeyPair(context_); });
}

void CipherRSA::importPublicKey(const zqtc::basic_string<char>& key) {
  importPublicKey(key.data(), static_cast<std::uint32_t>(key.size()));
}

void CipherRSA::importPublicKey(const Buffer& key) {
  importPublicKey(std::as_const(key).data(), static_cast<std::uint32_t>(key.size()));
}

void CipherRSA::importPrivateKey(const void* key, std::uint32_t length) {
  translated(ErrorCode::RSA_PRIVATE_KEY_IMPORT, "Importing the RSA private key failed.", __FILE__,
             __LINE__, [&] { provider_->rsaImportPrivateKey(context_, key, length); });
  translated(ErrorCode::RSA_KEYPAIR_VALIDATION, "The validation of the RSA keypair failed.",
             __FILE__, __LINE__, [&] { provider_->rsaValidateKeyPair(context_); });
}

void CipherRSA::importPrivateKey(const zqtc::basic_string<char>& key) {
  importPrivateKey(key.data(), static_cast<std::uint32_t>(key.size()));
}

}  // namespace Crypto
