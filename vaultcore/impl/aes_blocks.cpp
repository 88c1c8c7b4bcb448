// The direct AES-256-CBC entries: a state in the caller's 528-byte area and
// block calls under a chaining value the caller keeps.
//
// The area holds a marker, the mode and the library's cipher context (an
// OpenSSL context with the expanded key, made by the first set-up of the
// area and reused by later ones); the handle is the area itself. Mode CLEAR
// frees that context (wiping the key schedule) and zeroes the area, so the
// caller clears an area before it gives the memory back. Each block call
// runs whole blocks without padding under the caller's IV; the context keeps
// no chaining value between calls.
//
// Encryption sets the caller's IV on a CBC context. Decryption needs no IV
// on its context: CBC decryption is the ECB decryption of each block,
// exclusive-or'ed with the cipher text block before it (the IV for the
// first), so the decrypting context is an ECB one, keyed once. Setting an
// IV on an OpenSSL 3 context costs several times the decryption of a short
// value; a column value decrypted by one block call pays it no more.
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

#include "vaultcore/impl/library_state.h"

namespace vaultcore::impl {
namespace {

constexpr std::uint32_t kMarker = 0x56434145u;  // "VCAE"

struct AesArea {
  std::uint32_t marker;
  std::int32_t mode;
  EVP_CIPHER_CTX* context;
};
static_assert(sizeof(AesArea) <= VC_AES_STATE_SIZE);

constexpr std::uint32_t kAesBlock = 16;
constexpr std::uint32_t kAesChunk = 512;  // cipher text kept aside at a time

// CBC decryption of `length` bytes (whole blocks) on the ECB context; the
// output may be the input itself: each chunk's cipher text is copied aside
// first, as the chaining value of the next block.
bool decryptChained(EVP_CIPHER_CTX* ecb, const std::uint8_t* iv, const std::uint8_t* input,
                    std::uint32_t length, std::uint8_t* output) noexcept {
  std::uint8_t chained[kAesBlock + kAesChunk];  // the block before the chunk, then the chunk
  std::memcpy(chained, iv, kAesBlock);
  for (std::uint32_t done = 0; done < length;) {
    const std::uint32_t n = std::min(kAesChunk, length - done);
    std::memcpy(chained + kAesBlock, input + done, n);
    int written = 0;
    if (EVP_CipherUpdate(ecb, output + done, &written, chained + kAesBlock, static_cast<int>(n)) !=
            1 ||
        static_cast<std::uint32_t>(written) != n) {
      return false;
    }
    for (std::uint32_t i = 0; i < n; ++i) output[done + i] ^= chained[i];
    std::memcpy(chained, chained + n, kAesBlock);
    done += n;
  }
  return true;
}

std::int32_t crypt(const char* function, std::int32_t mode, void* handle, const VcConstData* iv,
                   const VcConstData* input, VcData* output) {
  auto* area = static_cast<AesArea*>(handle);
  if (area == nullptr || area->marker != kMarker || area->context == nullptr) {
    return fail(function, VC_E_STATE, "the AES state is not set up");
  }
  if (area->mode != mode)
    return fail(function, VC_E_STATE, "the AES state is set up for the other direction");
  if (iv == nullptr || iv->data == nullptr || iv->length != 16) {
    return fail(function, VC_E_INVALID_ARGUMENT, "the IV must be 16 bytes");
  }
  if (input == nullptr || output == nullptr ||
      (input->length > 0 && (input->data == nullptr || output->data == nullptr))) {
    return fail(function, VC_E_INVALID_ARGUMENT, "missing input or output");
  }
  if (input->length % 16 != 0) {
    return fail(function, VC_E_INVALID_ARGUMENT, "%u bytes are not whole blocks", input->length);
  }
  if (!fits(input->length, output->length)) {
    return fail(function, VC_E_BUFFER_TOO_SMALL, "%u bytes of output space for %u bytes",
                output->length, input->length);
  }
  if (mode == VC_AES_CBC_DECRYPT) {
    if (!decryptChained(area->context, iv->data, input->data, input->length, output->data)) {
      return failWithLibrary(function, VC_E_FAILURE, "AES block call");
    }
    output->length = input->length;
    return VC_OK;
  }
  int written = 0;
  if (EVP_CipherInit_ex(area->context, nullptr, nullptr, nullptr, iv->data, -1) != 1 ||
      (input->length > 0 && EVP_CipherUpdate(area->context, output->data, &written, input->data,
                                             static_cast<int>(input->length)) != 1)) {
    return failWithLibrary(function, VC_E_FAILURE, "AES block call");
  }
  output->length = static_cast<std::uint32_t>(written);
  return VC_OK;
}

}  // namespace
}  // namespace vaultcore::impl

using namespace vaultcore;
using namespace vaultcore::impl;

VC_EXPORT std::int32_t tessancr_aes_init(void* area, std::uint32_t areaSize,
                                         const std::uint8_t* key, std::uint32_t keyBits,
                                         std::int32_t mode, void** handle) {
  if (area == nullptr || areaSize < VC_AES_STATE_SIZE) {
    return fail("tessancr_aes_init", VC_E_INVALID_ARGUMENT, "the state area needs %u bytes",
                VC_AES_STATE_SIZE);
  }
  auto* state = static_cast<AesArea*>(area);
  const bool setUp = state->marker == kMarker;
  if (mode == VC_AES_CLEAR) {
    if (setUp) EVP_CIPHER_CTX_free(state->context);  // cleanses the key schedule
    OPENSSL_cleanse(area, areaSize);
    if (handle != nullptr) *handle = nullptr;
    return VC_OK;
  }
  if (mode != VC_AES_CBC_ENCRYPT && mode != VC_AES_CBC_DECRYPT) {
    return fail("tessancr_aes_init", VC_E_INVALID_ARGUMENT, "unknown mode %d", mode);
  }
  if (key == nullptr || keyBits != 256 || handle == nullptr) {
    return fail("tessancr_aes_init", VC_E_INVALID_ARGUMENT,
                "a 256-bit key and a handle are needed");
  }
  const LibraryState* library = impl::state();
  if (library == nullptr) return fail("tessancr_aes_init", VC_E_NOT_INITIALIZED, "not initialized");
  if (!setUp) {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    if (context == nullptr) return fail("tessancr_aes_init", VC_E_NOMEM, "no cipher context");
    state->marker = kMarker;
    state->context = context;
  }
  state->mode = mode;
  const bool encrypt = mode == VC_AES_CBC_ENCRYPT;
  if (EVP_CipherInit_ex(state->context, encrypt ? library->aes256cbc : library->aes256ecb, nullptr,
                        key, nullptr, encrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(state->context, 0) != 1) {
    return failWithLibrary("tessancr_aes_init", VC_E_FAILURE, "AES key set-up");
  }
  *handle = area;
  return VC_OK;
}

VC_EXPORT std::int32_t tessancr_aes_encrypt(void* handle, const VcConstData* iv,
                                            const VcConstData* input, VcData* output) {
  return crypt("tessancr_aes_encrypt", VC_AES_CBC_ENCRYPT, handle, iv, input, output);
}

VC_EXPORT std::int32_t tessancr_aes_decrypt(void* handle, const VcConstData* iv,
                                            const VcConstData* input, VcData* output) {
  return crypt("tessancr_aes_decrypt", VC_AES_CBC_DECRYPT, handle, iv, input, output);
}
