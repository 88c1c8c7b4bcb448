// The Windows-style provider on the CryptoAPI-like layer.
//
// AES streams: the stream of a message is the pending bytes followed by each
// update's input. Encryption keeps the last (total modulo 16) bytes back;
// decryption keeps (total modulo 16) + 16, so that the last whole block
// always waits for the final step, which checks and strips the padding.
#include "crypto/shared/provider/mscrypto/mscrypto_provider.h"

#include <cstring>

#include "basisclient/diagnose/assert_error.h"
#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/common/wipe_memory.h"
#include "crypto/shared/configuration/configuration.h"
#include "crypto/shared/provider/impl/aes_cipher_name.h"
#include "crypto/shared/x509/certificate_store.h"
#include "crypto/shared/x509/mscrypto_certificate.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/stdexcept.h"

namespace Crypto::Provider {
namespace {

using CryptoApi::KeyHandle;
using CryptoApi::ProviderHandle;

constexpr std::uint32_t kBlock = 16;

struct AESRecord {
  ProviderHandle provider;
  KeyHandle working;   // carries the IV and the chaining state
  KeyHandle imported;  // each new IV starts from a fresh duplicate of it
  std::uint8_t pending[32];
  std::uint16_t pendingCount;  // 0-15 encrypting, 0-31 decrypting
  std::uint8_t padding;
};

AESRecord& requireRecord(AESContext context) {
  if (context == nullptr) {
    Diagnose::AssertError e(__FILE__, __LINE__, "ctx is NULL", "ctx != 0");
    e.raise();
  }
  return *reinterpret_cast<AESRecord*>(context);
}

// Raises `message` with the layer's last error as ERRNO and TEXT.
[[noreturn]] void raiseLayerError(const MSCryptoAPI& table, const char* message) {
  char text[MSCryptoAPI::ERROR_TEXT_SIZE];
  const std::uint32_t code = table.formatLastError(text);
  zqtc::runtime_error e(__FILE__, __LINE__, message);
  e << zqtc::msgarg_uint("ERRNO", code) << zqtc::msgarg_text("TEXT", text);
  zqtc::raise_exception(e);
}

[[noreturn]] void raiseTooSmall(std::uint32_t space, std::uint32_t needed) {
  zqtc::runtime_error e(__FILE__, __LINE__, "output buffer too small (is: $IS$ should: $SHOULD$)");
  e << zqtc::msgarg_uint("IS", space) << zqtc::msgarg_uint("SHOULD", needed);
  zqtc::raise_exception(e);
}

// Runs `produce` bytes of the stream (the pending bytes, then `input`)
// through the working key without a final step, and keeps the rest of the
// input pending.
void feed(const MSCryptoAPI& table, AESRecord& r, bool encrypt, const std::uint8_t* input,
          std::uint32_t inputLength, std::uint32_t produce, std::uint8_t* output) {
  const CryptoApi::FunctionSet& api = table.entries();
  auto transform = encrypt ? api.encrypt : api.decrypt;
  const char* failure = encrypt ? "Cannot encrypt (ErrNo: $ERRNO$ Text: $TEXT$)"
                                : "Cannot decrypt (ErrNo: $ERRNO$ Text: $TEXT$)";
  std::uint32_t written = 0;
  std::uint32_t consumed = 0;
  auto run = [&](const std::uint8_t* from, std::uint32_t length) {
    std::uint32_t space = length;
    if (!transform(r.working, false, from, length, output + written, space)) {
      raiseLayerError(table, failure);
    }
    written += space;
  };
  // Whole blocks that lie in the pending bytes alone, then the block that
  // the pending bytes begin and the input completes.
  while (written < produce && r.pendingCount >= kBlock) {
    run(r.pending, kBlock);
    r.pendingCount = static_cast<std::uint16_t>(r.pendingCount - kBlock);
    std::memmove(r.pending, r.pending + kBlock, r.pendingCount);
  }
  if (written < produce && r.pendingCount > 0) {
    consumed = kBlock - r.pendingCount;
    std::memcpy(r.pending + r.pendingCount, input, consumed);
    run(r.pending, kBlock);
    r.pendingCount = 0;
  }
  if (written < produce) {
    const std::uint32_t direct = produce - written;
    run(input + consumed, direct);
    consumed += direct;
  }
  const std::uint32_t rest = inputLength - consumed;
  if (rest > 0) std::memcpy(r.pending + r.pendingCount, input + consumed, rest);
  r.pendingCount = static_cast<std::uint16_t>(r.pendingCount + rest);
  wipeMemory(r.pending + r.pendingCount, sizeof r.pending - r.pendingCount);
}

void update(const MSCryptoAPI& table, AESRecord& r, bool encrypt, const void* input,
            std::uint32_t inputLength, void* output, std::uint32_t& outputLength) {
  const std::uint64_t total = std::uint64_t{r.pendingCount} + inputLength;
  const auto hold = static_cast<std::uint32_t>(total % kBlock) + (encrypt ? 0 : kBlock);
  const auto produce = total > hold ? static_cast<std::uint32_t>(total - hold) : 0;
  if (outputLength < produce) raiseTooSmall(outputLength, produce);
  feed(table, r, encrypt, static_cast<const std::uint8_t*>(input), inputLength, produce,
       static_cast<std::uint8_t*>(output));
  outputLength = produce;
}

void finishEncryption(const MSCryptoAPI& table, AESRecord& r, void* output,
                      std::uint32_t& outputLength) {
  const CryptoApi::FunctionSet& api = table.entries();
  if (r.padding == 0) {
    if (r.pendingCount > 0) {
      zqtc::runtime_error e(__FILE__, __LINE__, "Need Padding!! (remainder: $REMAINDER$)");
      e << zqtc::msgarg_uint("REMAINDER", r.pendingCount);
      zqtc::raise_exception(e);
    }
    outputLength = 0;
    return;
  }
  std::uint32_t needed = 0;
  if (!api.encrypt(r.working, true, r.pending, r.pendingCount, nullptr, needed)) {
    raiseLayerError(table, "Cannot calculate length (ErrNo: $ERRNO$ Text: $TEXT$)");
  }
  if (outputLength < needed) raiseTooSmall(outputLength, needed);
  std::uint32_t written = outputLength;
  if (!api.encrypt(r.working, true, r.pending, r.pendingCount, output, written)) {
    raiseLayerError(table, "Cannot encrypt (ErrNo: $ERRNO$ Text: $TEXT$)");
  }
  r.pendingCount = 0;
  wipeMemory(r.pending, sizeof r.pending);
  outputLength = written;
}

void finishDecryption(const MSCryptoAPI& table, AESRecord& r, void* output,
                      std::uint32_t& outputLength) {
  const CryptoApi::FunctionSet& api = table.entries();
  std::uint32_t written = outputLength;
  const bool done =
      api.decrypt(r.working, r.padding != 0, r.pending, r.pendingCount, output, written);
  r.pendingCount = 0;
  wipeMemory(r.pending, sizeof r.pending);
  if (!done) {
    if (api.lastError() == CryptoApi::Error::MoreData) raiseTooSmall(outputLength, written);
    raiseLayerError(table, "Cannot decrypt (ErrNo: $ERRNO$ Text: $TEXT$)");
  }
  outputLength = written;
}

// A whole message: the update with the whole space, then the final step
// into the space after what it wrote; the length is the sum.
void wholeMessage(const MSCryptoAPI& table, AESRecord& r, bool encrypt, const void* input,
                  std::uint32_t inputLength, void* output, std::uint32_t& outputLength) {
  std::uint32_t first = outputLength;
  update(table, r, encrypt, input, inputLength, output, first);
  std::uint32_t last = outputLength - first;
  auto* rest = static_cast<std::uint8_t*>(output) + first;
  encrypt ? finishEncryption(table, r, rest, last) : finishDecryption(table, r, rest, last);
  outputLength = first + last;
}

// Destroys `key` (null: nothing) and clears it.
void destroy(const MSCryptoAPI& table, KeyHandle& key) {
  if (key == nullptr) return;
  if (!table.entries().destroyKey(key)) {
    raiseLayerError(table, "Cannot release key (ErrNo: $ERRNO$ Text: $TEXT$)");
  }
  key = nullptr;
}

// The working key for a message from `iv`: a duplicate of the imported key
// the first time; later the layer's new IV alone starts the message afresh
// (aes_keys.h), which spares a key set-up per message.
void startMessage(const MSCryptoAPI& table, AESRecord& r, const std::uint8_t* iv) {
  const CryptoApi::FunctionSet& api = table.entries();
  if (r.working == nullptr && !api.duplicateKey(r.imported, r.working)) {
    raiseLayerError(table, "Cannot instantiate key (ErrNo: $ERRNO$ Text: $TEXT$)");
  }
  if (!api.setKeyIV(r.working, iv, kBlock)) {
    raiseLayerError(table, "Cannot set iv (ErrNo: $ERRNO$ Text: $TEXT$)");
  }
  // Padded or not, the key pads: the context's flag decides in the final
  // steps whether padding is produced and checked.
  if (!api.setKeyPadding(r.working, true)) {
    raiseLayerError(table, "Cannot set padding (ErrNo: $ERRNO$ Text: $TEXT$)");
  }
}

}  // namespace

Provider* makeMSCryptoProvider(zqtc::allocator& a) {
  return zqtc::new_object<MSCryptoProvider>(a, a);
}

MSCryptoProvider::MSCryptoProvider(zqtc::allocator& a)
    : MSCryptoProvider(a, MSCryptoAPI::getInstance()) {}

MSCryptoProvider::MSCryptoProvider(zqtc::allocator& a, MSCryptoAPI& table)
    : Provider(a), table_(&table) {
  if (!table_->isLoaded()) {
    zqtc::runtime_error e(__FILE__, __LINE__, "MSCrypto API not initialized");
    zqtc::raise_exception(e);
  }
}

void MSCryptoProvider::notImplemented() {
  zqtc::runtime_error e(__FILE__, __LINE__, "not implemented");
  zqtc::raise_exception(e);
}

// ---- AES ----

void MSCryptoProvider::createAESContext(AESContext& context) {
  auto* r = static_cast<AESRecord*>(zqtc::allocator::allocate(getAllocator(), sizeof(AESRecord)));
  std::memset(r, 0, sizeof *r);
  if (!table_->entries().acquireContext(r->provider, CryptoApi::ProviderKind::Aes)) {
    zqtc::allocator::deallocate(getAllocator(), r);
    raiseLayerError(*table_,
                    "Cannot acquire security context for the container (ErrNo: $ERRNO$ Text: "
                    "$TEXT$)");
  }
  context = reinterpret_cast<AESContext>(r);
}

void MSCryptoProvider::releaseAESContext(AESContext& context) {
  if (context == nullptr) return;
  AESRecord& r = *reinterpret_cast<AESRecord*>(context);
  destroy(*table_, r.working);
  destroy(*table_, r.imported);
  if (r.provider != nullptr) {
    if (!table_->entries().releaseContext(r.provider)) {
      raiseLayerError(*table_, "Cannot release crypto context (ErrNo: $ERRNO$ Text: $TEXT$)");
    }
    r.provider = nullptr;
  }
  wipeMemory(&r, sizeof r);
  zqtc::allocator::deallocate(getAllocator(), &r);
  context = nullptr;
}

void MSCryptoProvider::aesEncryptInit(AESContext& context, const char* cipherName,
                                      const std::uint8_t* key, const std::uint8_t* iv,
                                      bool padding) {
  AESRecord& r = requireRecord(context);
  impl::checkAESCipherName(cipherName);
  // A context set up again gives its earlier keys back first.
  destroy(*table_, r.working);
  destroy(*table_, r.imported);
  if (!table_->entries().importAes256Key(r.provider, key, 32, r.imported)) {
    raiseLayerError(*table_, "Cannot import key (ErrNo: $ERRNO$ Text: $TEXT$)");
  }
  startMessage(*table_, r, iv);
  r.padding = padding ? 1 : 0;
}

void MSCryptoProvider::aesDecryptInit(AESContext& context, const char* cipherName,
                                      const std::uint8_t* key, const std::uint8_t* iv,
                                      bool padding) {
  aesEncryptInit(context, cipherName, key, iv, padding);
}

void MSCryptoProvider::setAESEncryptIV(AESContext& context, const std::uint8_t* iv) {
  startMessage(*table_, requireRecord(context), iv);
}

void MSCryptoProvider::setAESDecryptIV(AESContext& context, const std::uint8_t* iv) {
  setAESEncryptIV(context, iv);
}

void MSCryptoProvider::aesEncryptReset(AESContext& context, const std::uint8_t* key,
                                       const std::uint8_t* iv) {
  const bool padding = requireRecord(context).padding != 0;
  releaseAESContext(context);
  createAESContext(context);
  aesEncryptInit(context, impl::AES_256_CBC_NAME, key, iv, padding);
}

void MSCryptoProvider::aesDecryptReset(AESContext& context, const std::uint8_t* key,
                                       const std::uint8_t* iv) {
  aesEncryptReset(context, key, iv);
}

void MSCryptoProvider::aesEncryptUpdate(AESContext context, const void* input,
                                        std::uint32_t inputLength, void* output,
                                        std::uint32_t& outputLength) {
  update(*table_, requireRecord(context), true, input, inputLength, output, outputLength);
}

void MSCryptoProvider::aesDecryptUpdate(AESContext context, const void* input,
                                        std::uint32_t inputLength, void* output,
                                        std::uint32_t& outputLength) {
  update(*table_, requireRecord(context), false, input, inputLength, output, outputLength);
}

void MSCryptoProvider::aesEncryptFinal(AESContext& context, void* output,
                                       std::uint32_t& outputLength) {
  finishEncryption(*table_, requireRecord(context), output, outputLength);
}

void MSCryptoProvider::aesDecryptFinal(AESContext& context, void* output,
                                       std::uint32_t& outputLength) {
  finishDecryption(*table_, requireRecord(context), output, outputLength);
}

void MSCryptoProvider::aesEncrypt(AESContext context, const void* input, std::uint32_t inputLength,
                                  void* output, std::uint32_t& outputLength) {
  wholeMessage(*table_, requireRecord(context), true, input, inputLength, output, outputLength);
}

void MSCryptoProvider::aesDecrypt(AESContext context, const void* input, std::uint32_t inputLength,
                                  void* output, std::uint32_t& outputLength) {
  wholeMessage(*table_, requireRecord(context), false, input, inputLength, output, outputLength);
}

// ---- Random bytes and certificates ----

void MSCryptoProvider::getRandomBytes(void* destination, std::uint64_t length) {
  if (destination == nullptr) {
    Diagnose::AssertError e(__FILE__, __LINE__, "buf is NULL", "buf != 0");
    e.raise();
  }
  if (length == 0) {
    Diagnose::AssertError e(__FILE__, __LINE__, "length <= 0", "length > 0");
    e.raise();
  }
  const CryptoApi::FunctionSet& api = table_->entries();
  ProviderHandle provider = nullptr;
  if (!api.acquireContext(provider, CryptoApi::ProviderKind::Full)) {
    zqtc::runtime_error e(__FILE__, __LINE__, "Cannot acquire security context for the container");
    zqtc::raise_exception(e);
  }
  // The layer takes 32-bit lengths: a longer request goes in pieces, so
  // that every byte asked for is filled.
  auto* at = static_cast<std::uint8_t*>(destination);
  bool filled = true;
  while (filled && length > 0) {
    const auto piece = static_cast<std::uint32_t>(length > UINT32_MAX ? UINT32_MAX : length);
    filled = api.generateRandom(provider, at, piece);
    at += piece;
    length -= piece;
  }
  api.releaseContext(provider);
  if (!filled) {
    zqtc::runtime_error e(__FILE__, __LINE__, "Unable to generate random bytes");
    zqtc::raise_exception(e);
  }
}

void MSCryptoProvider::parseCertificate(CertificateHandle& certificate, const void* encoded,
                                        std::uint32_t length) {
  certificate.reset();
  const CryptoApi::FunctionSet& api = table_->entries();
  CryptoApi::CertificateHandle context = nullptr;
  if (!api.createCertificateContext(encoded, length, context)) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Warning)
        << "Error during certificate parsing";
    return;
  }
  try {
    certificate = CertificateHandle::adopt(zqtc::new_object<X509::MSCrypto::Certificate>(
        getAllocator(), context, *table_, getAllocator()));
  } catch (const zqtc::bad_alloc& e) {
    if (TRACE_CRYPTO.isTraced(Diagnose::TraceTopic::Warning)) {
      Diagnose::TraceStream entry(TRACE_CRYPTO, Diagnose::TraceTopic::Warning, __FILE__, __LINE__);
      entry.stream() << "Out of memory during certificate parsing: " << e;
    }
    e.caught();
    api.freeCertificateContext(context);
    certificate.reset();
  }
}

void MSCryptoProvider::getCertificateStore(CertificateStoreHandle& store) {
  Configuration::ContextHandle context;
  {
    const Configuration::Handle configuration = Configuration::getConfiguration();
    context = configuration->getExternalSSLContext();
  }
  if (context) {
    context->getCertificateStore(store);
  } else {
    store.reset();
  }
}

}  // namespace Crypto::Provider
