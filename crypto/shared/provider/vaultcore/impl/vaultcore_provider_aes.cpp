// AES-256-CBC of the Vaultcore provider: the library's direct block calls,
// with the chaining value, the pending bytes and the PKCS #7 padding kept
// here (vaultcore_provider.h states the rules; input and output of a call
// must not overlap).
//
// The stream of a message is the pending bytes followed by each update's
// input. An update transforms the whole blocks of it and keeps the rest
// pending: up to 15 bytes, and when decrypting with padding a last whole
// block too, so that the final step can check and strip the padding. The
// output space is checked before anything is transformed.
#include <cstring>

#include "crypto/shared/common/wipe_memory.h"
#include "crypto/shared/provider/impl/aes_cipher_name.h"
#include "crypto/shared/provider/vaultcore/impl/library_result.h"
#include "crypto/shared/provider/vaultcore/impl/vaultcore_contexts.h"
#include "crypto/shared/provider/vaultcore/vaultcore_provider.h"
#include "zqt/base/stdexcept.h"

namespace Crypto::Provider {
namespace {

using impl::raiseAssertion;
using impl::raiseLibraryFailure;
using impl::raiseRuntime;
using vaultcoreimpl::AESRecord;
using vaultcoreimpl::recordOf;
using Entry = VaultcoreLib::Entry;

constexpr std::uint32_t kBlock = 16;
constexpr const char* kCipherName = impl::AES_256_CBC_NAME;

AESRecord& requireRecord(AESContext context) {
  if (context == nullptr) raiseAssertion("ctx is NULL", "ctx != 0");
  return *recordOf(context);
}

// The bytes of the stream (pending plus `inputLength`) an update keeps.
std::uint32_t keptAfter(const AESRecord& r, bool encrypt, std::uint64_t total) noexcept {
  const auto rest = static_cast<std::uint32_t>(total % kBlock);
  if (!encrypt && r.padding != 0 && rest == 0 && total > 0) return kBlock;
  return rest;
}

// One block call of `length` bytes (whole blocks) under the record's IV,
// which then becomes the last cipher text block of the call.
void blockCall(const VaultcoreLib& library, AESRecord& r, bool encrypt, const std::uint8_t* input,
               std::uint32_t length, std::uint8_t* output) {
  auto call = library.function<vaultcore::tessancr_aes_crypt_fn>(
      encrypt ? Entry::tessancr_aes_encrypt : Entry::tessancr_aes_decrypt);
  if (call == nullptr) VaultcoreLib::throwNotAvailable();
  std::uint8_t nextIV[kBlock];
  if (!encrypt) std::memcpy(nextIV, input + length - kBlock, kBlock);  // saved before the call
  const vaultcore::VcConstData iv{kBlock, r.iv};
  const vaultcore::VcConstData in{length, input};
  vaultcore::VcData out{length, output};
  const std::int32_t result = call(r.handle, &iv, &in, &out);
  if (result != 0) {
    raiseLibraryFailure(
        result, encrypt ? "Error during aes_encrypt! ($VAL$)" : "Error during aes_decrypt! ($VAL$)",
        "VAL");
  }
  std::memcpy(r.iv, encrypt ? output + length - kBlock : nextIV, kBlock);
}

void update(const VaultcoreLib& library, AESRecord& r, bool encrypt, const void* input,
            std::uint32_t inputLength, void* output, std::uint32_t& outputLength) {
  const std::uint64_t total = std::uint64_t{r.pending} + inputLength;
  const std::uint32_t kept = keptAfter(r, encrypt, total);
  const auto produce = static_cast<std::uint32_t>(total - kept);
  if (produce > outputLength) raiseRuntime("Output buffer to small");
  const auto* in = static_cast<const std::uint8_t*>(input);
  auto* out = static_cast<std::uint8_t*>(output);
  if (produce == 0) {
    if (inputLength > 0) std::memcpy(r.block + r.pending, in, inputLength);
    r.pending = static_cast<std::uint16_t>(r.pending + inputLength);
    outputLength = 0;
    return;
  }
  std::uint32_t written = 0;
  std::uint32_t consumed = 0;
  if (r.pending > 0) {
    consumed = kBlock - r.pending;
    std::memcpy(r.block + r.pending, in, consumed);
    blockCall(library, r, encrypt, r.block, kBlock, out);
    wipeMemory(r.block, sizeof r.block);
    r.pending = 0;
    written = kBlock;
  }
  if (produce > written) {
    blockCall(library, r, encrypt, in + consumed, produce - written, out + written);
    consumed += produce - written;
    written = produce;
  }
  const std::uint32_t rest = inputLength - consumed;
  if (rest > 0) std::memcpy(r.block, in + consumed, rest);
  r.pending = static_cast<std::uint16_t>(rest);
  outputLength = written;
}

void finishEncryption(const VaultcoreLib& library, AESRecord& r, void* output,
                      std::uint32_t& outputLength) {
  if (r.padding == 0 && r.pending > 0) raiseRuntime("Should be padded");
  // With padding the final block is always written whole: 16 bytes, also
  // when fewer bytes are pending.
  const std::uint32_t needed = r.padding != 0 ? kBlock : 0;
  if (outputLength < needed) raiseRuntime("Output buffer to small");
  if (r.padding != 0) {
    const auto n = static_cast<std::uint8_t>(kBlock - r.pending);
    std::memset(r.block + r.pending, n, n);
  }
  r.pending = 0;
  if (needed > 0) {
    std::uint8_t keptIV[kBlock];
    std::memcpy(keptIV, r.iv, kBlock);
    blockCall(library, r, true, r.block, kBlock, static_cast<std::uint8_t*>(output));
    std::memcpy(r.iv, keptIV, kBlock);  // a final step does not advance the IV
  }
  wipeMemory(r.block, sizeof r.block);
  outputLength = needed;
}

void finishDecryption(const VaultcoreLib& library, AESRecord& r, void* output,
                      std::uint32_t& outputLength) {
  if (r.pending % kBlock != 0) raiseRuntime("Should be aligned");
  if (outputLength < r.pending) raiseRuntime("Output buffer to small");
  if (r.pending == 0) {
    outputLength = 0;
    return;
  }
  r.pending = 0;
  std::uint8_t plain[kBlock];
  std::uint8_t keptIV[kBlock];
  std::memcpy(keptIV, r.iv, kBlock);
  try {
    blockCall(library, r, false, r.block, kBlock, plain);
  } catch (const zqtc::exception& e) {
    e.caught();
    raiseRuntime("decryptFinal: error during decryption");
  }
  std::memcpy(r.iv, keptIV, kBlock);
  std::uint32_t length = kBlock;
  if (r.padding != 0) {
    const std::uint8_t n = plain[kBlock - 1];
    bool valid = n >= 1 && n <= kBlock;
    for (std::uint32_t i = kBlock - (valid ? n : 1); valid && i < kBlock - 1; ++i) {
      valid = plain[i] == n;
    }
    if (!valid) {
      wipeMemory(plain, sizeof plain);
      raiseRuntime("decryptFinal: error during decryption");
    }
    length -= n;
  }
  std::memcpy(output, plain, length);
  wipeMemory(plain, sizeof plain);
  wipeMemory(r.block, sizeof r.block);
  outputLength = length;
}

// A whole message: the update with the whole space, then the final step
// into the space after what it wrote; the length is the sum.
void wholeMessage(const VaultcoreLib& library, AESRecord& r, bool encrypt, const void* input,
                  std::uint32_t inputLength, void* output, std::uint32_t& outputLength) {
  std::uint32_t first = outputLength;
  update(library, r, encrypt, input, inputLength, output, first);
  std::uint32_t last = outputLength - first;
  auto* rest = static_cast<std::uint8_t*>(output) + first;
  encrypt ? finishEncryption(library, r, rest, last) : finishDecryption(library, r, rest, last);
  outputLength = first + last;
}

}  // namespace

void VaultcoreProvider::createAESContext(AESContext& context) {
  void* block = zqtc::allocator::allocate_no_throw(getAllocator(), sizeof(AESRecord));
  if (block != nullptr) std::memset(block, 0, sizeof(AESRecord));
  context = static_cast<AESContext>(block);
}

void VaultcoreProvider::releaseAESContext(AESContext& context) {
  if (context == nullptr) return;
  AESRecord* r = recordOf(context);
  // The library frees what the state area holds and wipes it.
  if (auto clear = library_->function<vaultcore::tessancr_aes_init_fn>(Entry::tessancr_aes_init)) {
    clear(r->state, sizeof r->state, nullptr, 0, vaultcore::VC_AES_CLEAR, &r->handle);
  }
  vaultcoreimpl::freeRecord(getAllocator(), r, sizeof *r);
  context = nullptr;
}

void VaultcoreProvider::setAESEncryptIV(AESContext& context, const std::uint8_t* iv) {
  AESRecord& r = requireRecord(context);
  std::memcpy(r.iv, iv, kBlock);
  wipeMemory(r.block, sizeof r.block);
  r.pending = 0;
}

void VaultcoreProvider::setAESDecryptIV(AESContext& context, const std::uint8_t* iv) {
  setAESEncryptIV(context, iv);
}

namespace {

void setUp(const VaultcoreLib& library, AESRecord& r, const std::uint8_t* key,
           const std::uint8_t* iv, bool padding, std::int32_t mode) {
  std::memcpy(r.iv, iv, kBlock);
  r.padding = padding ? 1 : 0;
  auto init = library.function<vaultcore::tessancr_aes_init_fn>(Entry::tessancr_aes_init);
  if (init == nullptr) VaultcoreLib::throwNotAvailable();
  const std::int32_t result = init(r.state, sizeof r.state, key, 256, mode, &r.handle);
  if (result != 0) raiseLibraryFailure(result, "Error during aes_crypt_init2! ($VAL$)", "VAL");
}

}  // namespace

void VaultcoreProvider::aesEncryptInit(AESContext& context, const char* cipherName,
                                       const std::uint8_t* key, const std::uint8_t* iv,
                                       bool padding) {
  AESRecord& r = requireRecord(context);
  impl::checkAESCipherName(cipherName);
  try {
    setUp(*library_, r, key, iv, padding, vaultcore::VC_AES_CBC_ENCRYPT);
  } catch (...) {
    releaseAESContext(context);
    throw;
  }
}

void VaultcoreProvider::aesDecryptInit(AESContext& context, const char* cipherName,
                                       const std::uint8_t* key, const std::uint8_t* iv,
                                       bool padding) {
  AESRecord& r = requireRecord(context);
  impl::checkAESCipherName(cipherName);
  try {
    setUp(*library_, r, key, iv, padding, vaultcore::VC_AES_CBC_DECRYPT);
  } catch (...) {
    releaseAESContext(context);
    throw;
  }
}

void VaultcoreProvider::aesEncryptReset(AESContext& context, const std::uint8_t* key,
                                        const std::uint8_t* iv) {
  AESRecord& r = requireRecord(context);
  wipeMemory(r.block, sizeof r.block);
  r.pending = 0;
  aesEncryptInit(context, kCipherName, key, iv, r.padding != 0);
}

void VaultcoreProvider::aesDecryptReset(AESContext& context, const std::uint8_t* key,
                                        const std::uint8_t* iv) {
  AESRecord& r = requireRecord(context);
  wipeMemory(r.block, sizeof r.block);
  r.pending = 0;
  aesDecryptInit(context, kCipherName, key, iv, r.padding != 0);
}

void VaultcoreProvider::aesEncryptUpdate(AESContext context, const void* input,
                                         std::uint32_t inputLength, void* output,
                                         std::uint32_t& outputLength) {
  update(*library_, requireRecord(context), true, input, inputLength, output, outputLength);
}

void VaultcoreProvider::aesDecryptUpdate(AESContext context, const void* input,
                                         std::uint32_t inputLength, void* output,
                                         std::uint32_t& outputLength) {
  update(*library_, requireRecord(context), false, input, inputLength, output, outputLength);
}

void VaultcoreProvider::aesEncryptFinal(AESContext& context, void* output,
                                        std::uint32_t& outputLength) {
  AESRecord& r = requireRecord(context);
  try {
    finishEncryption(*library_, r, output, outputLength);
  } catch (...) {
    releaseAESContext(context);
    throw;
  }
}

void VaultcoreProvider::aesDecryptFinal(AESContext& context, void* output,
                                        std::uint32_t& outputLength) {
  AESRecord& r = requireRecord(context);
  try {
    finishDecryption(*library_, r, output, outputLength);
  } catch (...) {
    releaseAESContext(context);
    throw;
  }
}

void VaultcoreProvider::aesEncrypt(AESContext context, const void* input, std::uint32_t inputLength,
                                   void* output, std::uint32_t& outputLength) {
  wholeMessage(*library_, requireRecord(context), true, input, inputLength, output, outputLength);
}

void VaultcoreProvider::aesDecrypt(AESContext context, const void* input, std::uint32_t inputLength,
                                   void* output, std::uint32_t& outputLength) {
  wholeMessage(*library_, requireRecord(context), false, input, inputLength, output, outputLength);
}

}  // namespace Crypto::Provider
