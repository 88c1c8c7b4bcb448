#include "crypto/shared/provider/mscrypto/mscrypto_api.h"

#include "basisclient/synchronization/call_once.h"
#include "crypto/shared/common/crypto_allocator.h"

namespace Crypto::Provider {
namespace {

MSCryptoAPI* processTable = nullptr;
Synchronization::CallOnceFlag processTableOnce;

// Copies one entry; false (and the rest left null) once one is missing.
template <class Entry>
bool take(Entry& slot, Entry source) noexcept {
  slot = source;
  return source != nullptr;
}

}  // namespace

MSCryptoAPI& MSCryptoAPI::getInstance() {
  Synchronization::callOnce(
      [](void*) {
        zqtc::allocator& a = Crypto::getAllocator();
        MSCryptoAPI* table = zqtc::new_object<MSCryptoAPI>(a, a, CryptoApi::functions());
        table->load();
        processTable = table;
      },
      nullptr, processTableOnce);
  return *processTable;
}

MSCryptoAPI::MSCryptoAPI(zqtc::allocator& a, const CryptoApi::FunctionSet& source) noexcept
    : allocator_(a), source_(source) {}

bool MSCryptoAPI::load() noexcept {
  if (loaded_) return true;
  const CryptoApi::FunctionSet& s = source_;
  CryptoApi::FunctionSet& e = entries_;
  loaded_ = take(e.acquireContext, s.acquireContext) && take(e.releaseContext, s.releaseContext) &&
            take(e.importAes256Key, s.importAes256Key) && take(e.duplicateKey, s.duplicateKey) &&
            take(e.destroyKey, s.destroyKey) && take(e.setKeyIV, s.setKeyIV) &&
            take(e.setKeyPadding, s.setKeyPadding) && take(e.encrypt, s.encrypt) &&
            take(e.decrypt, s.decrypt) && take(e.generateRandom, s.generateRandom) &&
            take(e.createCertificateContext, s.createCertificateContext) &&
            take(e.freeCertificateContext, s.freeCertificateContext) &&
            take(e.certificateEncoded, s.certificateEncoded) &&
            take(e.certificateName, s.certificateName) &&
            take(e.certificateDnsName, s.certificateDnsName) &&
            take(e.importPublicKey, s.importPublicKey) &&
            take(e.destroyPublicKey, s.destroyPublicKey) &&
            take(e.publicKeyAlgorithm, s.publicKeyAlgorithm) &&
            take(e.publicKeyLength, s.publicKeyLength) && take(e.createHash, s.createHash) &&
            take(e.hashData, s.hashData) && take(e.destroyHash, s.destroyHash) &&
            take(e.verifySignature, s.verifySignature) && take(e.lastError, s.lastError) &&
            take(e.errorText, s.errorText);
  return loaded_;
}

std::uint32_t MSCryptoAPI::formatLastError(char (&buffer)[ERROR_TEXT_SIZE]) const noexcept {
  buffer[0] = '\0';
  if (entries_.lastError == nullptr) return 0;
  const auto code = static_cast<std::uint32_t>(entries_.lastError());
  if (entries_.errorText != nullptr) entries_.errorText(code, buffer, ERROR_TEXT_SIZE);
  return code;
}

std::uint32_t MSCryptoAPI::formatLastErrorText(zqtc::string& text) const {
  char buffer[ERROR_TEXT_SIZE];
  const std::uint32_t code = formatLastError(buffer);
  text = buffer;
  return code;
}

}  // namespace Crypto::Provider
