// Key derivation: KDF1 and KDF2 of ISO 18033-2 and PBKDF2 with
// HMAC-SHA256 (docs/vaultcore.md): PBKDF2 on the compression outside the
// FIPS kernel (pbkdf2_sha256.h), the FIPS provider's inside it.
//
// KDF1 is one hash of secret and info, as long as the hash; KDF2 is the
// hashes of secret, a 32-bit big-endian counter from 1 and info, joined and
// cut to the key length (OpenSSL's X9.63 derivation computes exactly this).
// The derived bytes stay in the context, wiped when it is released or
// derives again.
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <cstring>

#include "vaultcore/impl/crypto_interface.h"
#include "vaultcore/impl/object_checks.h"
#include "vaultcore/impl/pbkdf2_sha256.h"

namespace vaultcore::impl {
namespace {

std::int32_t kdfParam(const char* function, VcxFactory* f, VcxAlgParam::Type type, const char* hash,
                      const void* input, std::uint64_t inputLength, VcxAlgParam** param,
                      VcxAlgParam*& made) {
  made = nullptr;
  if (readyFactory(function, f) == nullptr) return lastErrorCode();
  if (param == nullptr) return fail(function, VC_E_INVALID_ARGUMENT, "no output");
  *param = nullptr;
  if (input == nullptr && inputLength > 0) return fail(function, VC_E_INVALID_ARGUMENT, "no input");
  EVP_MD* digest = fetchDigest(hash);
  if (digest == nullptr) {
    return fail(function, VC_E_UNKNOWN_NAME, "unknown hash %s", hash != nullptr ? hash : "(null)");
  }
  made = newObject<VcxAlgParam>(function, type);
  if (made == nullptr) {
    EVP_MD_free(digest);
    return VC_E_NOMEM;
  }
  made->digest = digest;
  made->hashName = hash;
  try {
    const auto* bytes = static_cast<const std::uint8_t*>(input);
    made->input.assign(bytes, bytes + inputLength);
  } catch (...) {
    delete made;
    made = nullptr;
    return fail(function, VC_E_NOMEM, "out of memory");
  }
  return VC_OK;
}

// Runs the OpenSSL derivation `name` with `params` into the context.
std::int32_t runKdf(VcxKdfCtx& c, const char* name, OSSL_PARAM* params) {
  EVP_KDF* kdf = EVP_KDF_fetch(state()->context, name, nullptr);
  EVP_KDF_CTX* context = kdf != nullptr ? EVP_KDF_CTX_new(kdf) : nullptr;
  EVP_KDF_free(kdf);
  std::int32_t result = VC_OK;
  if (context == nullptr) {
    result = failWithLibrary("kdfDeriveKey", VC_E_NOT_SUPPORTED, name);
  } else if (!c.derived.resize(static_cast<std::size_t>(c.keyLength))) {
    result = fail("kdfDeriveKey", VC_E_NOMEM, "out of memory");
  } else if (EVP_KDF_derive(context, c.derived.data(), c.derived.size(), params) != 1) {
    c.derived.clear();
    result = failWithLibrary("kdfDeriveKey", VC_E_FAILURE, name);
  }
  EVP_KDF_CTX_free(context);
  return result;
}

// PBKDF2-HMAC-SHA256 outside the FIPS kernel, into the context.
std::int32_t derivePbkdf2(VcxKdfCtx& c, const std::uint8_t* secret, std::uint64_t length) {
  if (!c.derived.resize(static_cast<std::size_t>(c.keyLength))) {
    return fail("kdfDeriveKey", VC_E_NOMEM, "out of memory");
  }
  if (!pbkdf2HmacSha256(secret, static_cast<std::size_t>(length), c.input.data(), c.input.size(),
                        c.iterations, c.derived.data(), c.derived.size())) {
    c.derived.clear();
    return fail("kdfDeriveKey", VC_E_INVALID_ARGUMENT, "PBKDF2: derived key too long");
  }
  return VC_OK;
}

}  // namespace

std::int32_t createAlgParamKDF1(VcxFactory* f, const char* hash, const void* info,
                                std::uint32_t infoLength, VcxAlgParam** param) {
  VcxAlgParam* made = nullptr;
  const std::int32_t r = kdfParam("createAlgParamKDF1", f, VcxAlgParam::Type::KDF1, hash, info,
                                  infoLength, param, made);
  if (r != VC_OK) return r;
  made->keyLength = static_cast<std::uint64_t>(EVP_MD_get_size(made->digest));
  *param = made;
  return VC_OK;
}

std::int32_t createAlgParamKDF2(VcxFactory* f, std::uint32_t keyLength, const char* hash,
                                const void* info, std::uint32_t infoLength, VcxAlgParam** param) {
  if (keyLength == 0) {
    if (param != nullptr) *param = nullptr;
    return fail("createAlgParamKDF2", VC_E_INVALID_ARGUMENT, "key length 0");
  }
  VcxAlgParam* made = nullptr;
  const std::int32_t r = kdfParam("createAlgParamKDF2", f, VcxAlgParam::Type::KDF2, hash, info,
                                  infoLength, param, made);
  if (r != VC_OK) return r;
  made->keyLength = keyLength;
  *param = made;
  return VC_OK;
}

std::int32_t createAlgParamPBKDF2(VcxFactory* f, std::uint64_t keyLength, const char* prf,
                                  std::uint64_t iterations, const void* salt,
                                  std::uint64_t saltLength, VcxAlgParam** param) {
  if (prf == nullptr || std::strcmp(prf, "HMAC-SHA256") != 0 || keyLength == 0 || iterations == 0 ||
      salt == nullptr || saltLength == 0) {
    if (param != nullptr) *param = nullptr;
    return fail("createAlgParamPBKDF2", VC_E_INVALID_ARGUMENT,
                "HMAC-SHA256, a key length, iterations and a salt are needed");
  }
  VcxAlgParam* made = nullptr;
  const std::int32_t r = kdfParam("createAlgParamPBKDF2", f, VcxAlgParam::Type::PBKDF2, "SHA256",
                                  salt, saltLength, param, made);
  if (r != VC_OK) return r;
  made->keyLength = keyLength;
  made->iterations = iterations;
  *param = made;
  return VC_OK;
}

std::int32_t createKDFCtx(VcxFactory* f, const VcxAlgParam* param, VcxKdfCtx** ctx) {
  if (readyFactory("createKDFCtx", f) == nullptr) return lastErrorCode();
  if (ctx == nullptr) return fail("createKDFCtx", VC_E_INVALID_ARGUMENT, "no output");
  *ctx = nullptr;
  const VcxAlgParam* p = checked(param, Kind::AlgParam);
  if (p == nullptr || (p->type != VcxAlgParam::Type::KDF1 && p->type != VcxAlgParam::Type::KDF2 &&
                       p->type != VcxAlgParam::Type::PBKDF2)) {
    return fail("createKDFCtx", VC_E_INVALID_ARGUMENT, "not a key-derivation parameter");
  }
  VcxKdfCtx* made = newObject<VcxKdfCtx>("createKDFCtx");
  if (made == nullptr) return VC_E_NOMEM;
  try {
    made->type = p->type;
    made->hashName = p->hashName;
    made->keyLength = p->keyLength;
    made->iterations = p->iterations;
    made->input = p->input;
  } catch (...) {
    delete made;
    return fail("createKDFCtx", VC_E_NOMEM, "out of memory");
  }
  *ctx = made;
  return VC_OK;
}

std::int32_t kdfDeriveKey(VcxKdfCtx* ctx, const void* secret, std::uint64_t length) {
  VcxKdfCtx* c = checked(ctx, Kind::KdfCtx);
  if (c == nullptr || (secret == nullptr && length > 0)) {
    return fail("kdfDeriveKey", VC_E_INVALID_ARGUMENT, "context or secret");
  }
  if (state() == nullptr) return fail("kdfDeriveKey", VC_E_NOT_INITIALIZED, "not initialized");
  c->haveDerived = false;
  auto* secretBytes = static_cast<unsigned char*>(const_cast<void*>(secret));
  auto* info = c->input.empty() ? nullptr : c->input.data();
  auto* hash = const_cast<char*>(c->hashName.c_str());
  std::int32_t result;
  if (c->type == VcxAlgParam::Type::KDF1) {
    EVP_MD* digest = fetchDigest(c->hashName.c_str());
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    std::uint8_t out[EVP_MAX_MD_SIZE];
    unsigned int written = 0;
    result = VC_OK;
    if (digest == nullptr || context == nullptr ||
        EVP_DigestInit_ex(context, digest, nullptr) != 1 ||
        EVP_DigestUpdate(context, secretBytes, length) != 1 ||
        EVP_DigestUpdate(context, info, c->input.size()) != 1 ||
        EVP_DigestFinal_ex(context, out, &written) != 1) {
      result = failWithLibrary("kdfDeriveKey", VC_E_FAILURE, "KDF1");
    } else if (!c->derived.assign(out, written)) {
      result = fail("kdfDeriveKey", VC_E_NOMEM, "out of memory");
    }
    OPENSSL_cleanse(out, sizeof out);
    EVP_MD_CTX_free(context);
    EVP_MD_free(digest);
  } else if (c->type == VcxAlgParam::Type::KDF2) {
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, hash, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, secretBytes, length),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, info, c->input.size()),
        OSSL_PARAM_construct_end()};
    result = runKdf(*c, "X963KDF", params);
  } else if (!state()->fipsActive) {
    // Without the FIPS kernel the standard's own bounds hold, not SP 800-132's
    // stricter ones: the logon derives with what the server chose.
    result = derivePbkdf2(*c, secretBytes, length);
  } else {
    // The FIPS kernel keeps SP 800-132's lower bounds.
    int withoutLowerBounds = 0;
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, hash, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_PASSWORD, secretBytes, length),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, info, c->input.size()),
        OSSL_PARAM_construct_uint64(OSSL_KDF_PARAM_ITER, &c->iterations),
        OSSL_PARAM_construct_int(OSSL_KDF_PARAM_PKCS5, &withoutLowerBounds),
        OSSL_PARAM_construct_end()};
    result = runKdf(*c, "PBKDF2", params);
  }
  if (result == VC_OK) c->haveDerived = true;
  return result;
}

std::int32_t kdfGetDerivedBytes(VcxKdfCtx* ctx, void* bytes, std::uint64_t* length) {
  VcxKdfCtx* c = checked(ctx, Kind::KdfCtx);
  if (c == nullptr || bytes == nullptr || length == nullptr) {
    return fail("kdfGetDerivedBytes", VC_E_INVALID_ARGUMENT, "context or output");
  }
  if (!c->haveDerived) return fail("kdfGetDerivedBytes", VC_E_STATE, "nothing derived yet");
  if (!fits(c->derived.size(), *length)) {
    return fail("kdfGetDerivedBytes", VC_E_BUFFER_TOO_SMALL, "%zu bytes needed", c->derived.size());
  }
  std::memcpy(bytes, c->derived.data(), c->derived.size());
  *length = c->derived.size();
  return VC_OK;
}

std::int32_t releaseKDFCtx(VcxKdfCtx* ctx) {
  return releaseChecked("releaseKDFCtx", ctx, Kind::KdfCtx);
}

}  // namespace vaultcore::impl
