// The named ciphers: ARIA-256-CBC with PKCS #7 padding ("PEM") or without
// ("RAW"), secret keys and the two cipher contexts.
//
// A context takes data once it has both a key and an IV; setting either
// starts a new message (the OpenSSL context is set up afresh). The context
// counts the input bytes it holds back, exactly as OpenSSL's block
// buffering does (a remainder below one block; when decrypting with
// padding, also a last whole block, kept for the end), so that every call
// knows how much it will write before it writes anything and refuses a
// smaller output space. The end of a decryption with padding is decrypted
// into a wiped work block first and copied only when it fits. After its end
// a message takes no more data until a new IV or key starts the next one.
#include <openssl/crypto.h>
#include <openssl/err.h>

#include <cstring>

#include "vaultcore/impl/crypto_interface.h"
#include "vaultcore/impl/object_checks.h"

namespace vaultcore::impl {
namespace {

constexpr std::uint32_t kBlock = 16;
constexpr std::uint32_t kKeyLength = 32;

// The bytes a context holds back after taking `total` (held plus new).
std::uint32_t heldAfter(const VcxCipherCtx& c, std::uint64_t total) noexcept {
  const auto rest = static_cast<std::uint32_t>(total % kBlock);
  if (!c.encrypt && c.padding && rest == 0 && total > 0) return kBlock;
  return rest;
}

// Sets the OpenSSL context up for key and IV when both are there.
std::int32_t restart(const char* function, VcxCipherCtx& c) noexcept {
  c.finished = false;
  c.buffered = 0;
  if (c.key.empty() || !c.haveIV) return VC_OK;
  const LibraryState* s = state();
  if (s == nullptr) return fail(function, VC_E_NOT_INITIALIZED, "the library is not initialized");
  if (EVP_CipherInit_ex(c.context, s->aria256cbc, nullptr, c.key.data(), c.iv, c.encrypt ? 1 : 0) !=
          1 ||
      EVP_CIPHER_CTX_set_padding(c.context, c.padding ? 1 : 0) != 1) {
    return failWithLibrary(function, VC_E_FAILURE, "ARIA-256-CBC set-up");
  }
  return VC_OK;
}

std::int32_t readyForData(const char* function, VcxCipherCtx* c) noexcept {
  if (c == nullptr) return fail(function, VC_E_INVALID_ARGUMENT, "not a cipher context");
  if (c->key.empty() || !c->haveIV) return fail(function, VC_E_STATE, "no key or no IV yet");
  if (c->finished) return fail(function, VC_E_STATE, "the message has ended; set a new IV first");
  return VC_OK;
}

std::int32_t more(const char* function, VcxCipherCtx* c, const void* input,
                  std::uint32_t inputLength, void* output, std::uint32_t* outputLength) noexcept {
  if (outputLength == nullptr || (input == nullptr && inputLength > 0)) {
    return fail(function, VC_E_INVALID_ARGUMENT, "missing input or output");
  }
  const std::uint64_t total = std::uint64_t{c->buffered} + inputLength;
  const std::uint32_t held = heldAfter(*c, total);
  const auto produce = static_cast<std::uint32_t>(total - held);
  if (!fits(produce, *outputLength) || (produce > 0 && output == nullptr)) {
    return fail(function, VC_E_BUFFER_TOO_SMALL, "%u bytes of output needed, %u offered", produce,
                *outputLength);
  }
  int written = 0;
  if (inputLength > 0 && EVP_CipherUpdate(c->context, static_cast<unsigned char*>(output), &written,
                                          static_cast<const unsigned char*>(input),
                                          static_cast<int>(inputLength)) != 1) {
    return failWithLibrary(function, VC_E_FAILURE, "ARIA-256-CBC update");
  }
  if (static_cast<std::uint32_t>(written) != produce) {
    return fail(function, VC_E_FAILURE, "wrote %d bytes where %u were expected", written, produce);
  }
  c->buffered = held;
  *outputLength = produce;
  return VC_OK;
}

std::int32_t end(const char* function, VcxCipherCtx* c, void* output,
                 std::uint32_t* outputLength) noexcept {
  if (outputLength == nullptr) return fail(function, VC_E_INVALID_ARGUMENT, "no output length");
  if (c->padding ? (c->encrypt ? c->buffered >= kBlock : c->buffered != kBlock)
                 : c->buffered != 0) {
    return fail(function, VC_E_BAD_DATA, "%u bytes are left that do not end a message",
                c->buffered);
  }
  unsigned char last[kBlock];
  int written = 0;
  if (EVP_CipherFinal_ex(c->context, last, &written) != 1) {
    OPENSSL_cleanse(last, sizeof last);
    c->finished = true;
    return failWithLibrary(function, VC_E_BAD_DATA, "ARIA-256-CBC end (bad padding)");
  }
  std::int32_t result = VC_OK;
  if (!fits(static_cast<std::uint32_t>(written), *outputLength) ||
      (written > 0 && output == nullptr)) {
    result = fail(function, VC_E_BUFFER_TOO_SMALL, "%d bytes of output needed, %u offered", written,
                  *outputLength);
  } else {
    if (written > 0) std::memcpy(output, last, static_cast<std::size_t>(written));
    *outputLength = static_cast<std::uint32_t>(written);
  }
  OPENSSL_cleanse(last, sizeof last);
  c->finished = true;
  c->buffered = 0;
  return result;
}

std::int32_t createCipherCtx(const char* function, VcxFactory* f, const VcxAlgParam* param,
                             bool encrypt, VcxCipherCtx** ctx) {
  const LibraryState* s = readyFactory(function, f);
  if (s == nullptr) return lastErrorCode();
  if (ctx == nullptr) return fail(function, VC_E_INVALID_ARGUMENT, "no output");
  *ctx = nullptr;
  const VcxAlgParam* p = checked(param, Kind::AlgParam);
  if (p == nullptr || p->type != VcxAlgParam::Type::Cipher) {
    return fail(function, VC_E_INVALID_ARGUMENT, "not a cipher parameter");
  }
  if (s->aria256cbc == nullptr) {
    return fail(function, VC_E_NOT_SUPPORTED, "ARIA-256-CBC is not available in this mode");
  }
  VcxCipherCtx* made = newObject<VcxCipherCtx>(function);
  if (made == nullptr) return VC_E_NOMEM;
  made->context = EVP_CIPHER_CTX_new();
  if (made->context == nullptr) {
    delete made;
    return fail(function, VC_E_NOMEM, "out of memory");
  }
  made->encrypt = encrypt;
  made->padding = p->padding;
  *ctx = made;
  return VC_OK;
}

}  // namespace

std::int32_t createAlgParamCipherByName(VcxFactory* f, const char* name, VcxAlgParam** param) {
  if (readyFactory("createAlgParamCipherByName", f) == nullptr) return lastErrorCode();
  if (param == nullptr)
    return fail("createAlgParamCipherByName", VC_E_INVALID_ARGUMENT, "no output");
  *param = nullptr;
  bool padding;
  if (name != nullptr && std::strcmp(name, "ARIA256;CBC;PEM") == 0) {
    padding = true;
  } else if (name != nullptr && std::strcmp(name, "ARIA256;CBC;RAW") == 0) {
    padding = false;
  } else {
    return fail("createAlgParamCipherByName", VC_E_UNKNOWN_NAME, "unknown cipher %s",
                name != nullptr ? name : "(null)");
  }
  VcxAlgParam* made =
      newObject<VcxAlgParam>("createAlgParamCipherByName", VcxAlgParam::Type::Cipher);
  if (made == nullptr) return VC_E_NOMEM;
  made->padding = padding;
  *param = made;
  return VC_OK;
}

std::int32_t createSecretKeyByBlob(VcxFactory* f, const VcxAlgParam* param, const void* bytes,
                                   std::uint32_t length, VcxSecretKey** key) {
  if (readyFactory("createSecretKeyByBlob", f) == nullptr) return lastErrorCode();
  if (key == nullptr) return fail("createSecretKeyByBlob", VC_E_INVALID_ARGUMENT, "no output");
  *key = nullptr;
  const VcxAlgParam* p = checked(param, Kind::AlgParam);
  if (p == nullptr || p->type != VcxAlgParam::Type::Cipher) {
    return fail("createSecretKeyByBlob", VC_E_INVALID_ARGUMENT, "not a cipher parameter");
  }
  if (bytes == nullptr || length != kKeyLength) {
    return fail("createSecretKeyByBlob", VC_E_INVALID_ARGUMENT, "the key must be %u bytes",
                kKeyLength);
  }
  VcxSecretKey* made = newObject<VcxSecretKey>("createSecretKeyByBlob");
  if (made == nullptr) return VC_E_NOMEM;
  if (!made->bytes.assign(bytes, length)) {
    delete made;
    return fail("createSecretKeyByBlob", VC_E_NOMEM, "out of memory");
  }
  *key = made;
  return VC_OK;
}

std::int32_t secretKeyGetBits(const VcxSecretKey* key, void* bytes, std::uint32_t* length) {
  const VcxSecretKey* k = checked(key, Kind::SecretKey);
  if (k == nullptr || bytes == nullptr || length == nullptr) {
    return fail("secretKeyGetBits", VC_E_INVALID_ARGUMENT, "key or output");
  }
  if (!fits(k->bytes.size(), *length)) {
    return fail("secretKeyGetBits", VC_E_BUFFER_TOO_SMALL, "%zu bytes needed", k->bytes.size());
  }
  std::memcpy(bytes, k->bytes.data(), k->bytes.size());
  *length = static_cast<std::uint32_t>(k->bytes.size());
  return VC_OK;
}

std::int32_t secretKeySetBits(VcxSecretKey* key, const void* bytes, std::uint32_t length) {
  VcxSecretKey* k = checked(key, Kind::SecretKey);
  if (k == nullptr || bytes == nullptr || length != kKeyLength) {
    return fail("secretKeySetBits", VC_E_INVALID_ARGUMENT, "a key and %u bytes", kKeyLength);
  }
  if (!k->bytes.assign(bytes, length)) return fail("secretKeySetBits", VC_E_NOMEM, "out of memory");
  return VC_OK;
}

std::int32_t releaseSecretKey(VcxSecretKey* key) {
  return releaseChecked("releaseSecretKey", key, Kind::SecretKey);
}

std::int32_t createCipherCtxEncryption(VcxFactory* f, const VcxAlgParam* param,
                                       VcxCipherCtx** ctx) {
  return createCipherCtx("createCipherCtxEncryption", f, param, true, ctx);
}

std::int32_t createCipherCtxDecryption(VcxFactory* f, const VcxAlgParam* param,
                                       VcxCipherCtx** ctx) {
  return createCipherCtx("createCipherCtxDecryption", f, param, false, ctx);
}

std::int32_t cipherSetKey(VcxCipherCtx* ctx, const VcxSecretKey* key) {
  VcxCipherCtx* c = checked(ctx, Kind::CipherCtx);
  const VcxSecretKey* k = checked(key, Kind::SecretKey);
  if (c == nullptr || k == nullptr) {
    return fail("cipherSetKey", VC_E_INVALID_ARGUMENT, "a cipher context and a key");
  }
  if (!c->key.assign(k->bytes.data(), k->bytes.size())) {
    return fail("cipherSetKey", VC_E_NOMEM, "out of memory");
  }
  return restart("cipherSetKey", *c);
}

std::int32_t cipherSetIV(VcxCipherCtx* ctx, const void* iv, std::uint32_t length) {
  VcxCipherCtx* c = checked(ctx, Kind::CipherCtx);
  if (c == nullptr || iv == nullptr || length != kBlock) {
    return fail("cipherSetIV", VC_E_INVALID_ARGUMENT, "a cipher context and %u bytes of IV",
                kBlock);
  }
  std::memcpy(c->iv, iv, kBlock);
  c->haveIV = true;
  return restart("cipherSetIV", *c);
}

std::int32_t cipherMore(VcxCipherCtx* ctx, const void* input, std::uint32_t inputLength,
                        void* output, std::uint32_t* outputLength) {
  VcxCipherCtx* c = checked(ctx, Kind::CipherCtx);
  if (const std::int32_t r = readyForData("cipherMore", c); r != VC_OK) return r;
  return more("cipherMore", c, input, inputLength, output, outputLength);
}

std::int32_t cipherEnd(VcxCipherCtx* ctx, void* output, std::uint32_t* outputLength) {
  VcxCipherCtx* c = checked(ctx, Kind::CipherCtx);
  if (const std::int32_t r = readyForData("cipherEnd", c); r != VC_OK) return r;
  return end("cipherEnd", c, output, outputLength);
}

std::int32_t cipherAll(VcxCipherCtx* ctx, const void* input, std::uint32_t inputLength,
                       void* output, std::uint32_t* outputLength) {
  VcxCipherCtx* c = checked(ctx, Kind::CipherCtx);
  if (const std::int32_t r = readyForData("cipherAll", c); r != VC_OK) return r;
  if (outputLength == nullptr) return fail("cipherAll", VC_E_INVALID_ARGUMENT, "no output length");
  std::uint32_t first = *outputLength;
  if (const std::int32_t r = more("cipherAll", c, input, inputLength, output, &first); r != VC_OK) {
    return r;
  }
  std::uint32_t last = *outputLength - first;
  auto* rest = output != nullptr ? static_cast<unsigned char*>(output) + first : nullptr;
  if (const std::int32_t r = end("cipherAll", c, rest, &last); r != VC_OK) return r;
  *outputLength = first + last;
  return VC_OK;
}

std::int32_t releaseCipherCtx(VcxCipherCtx* ctx) {
  return releaseChecked("releaseCipherCtx", ctx, Kind::CipherCtx);
}

}  // namespace vaultcore::impl
