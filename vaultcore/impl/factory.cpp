// The factory, random bytes, parameter release and the hash contexts.
#include <openssl/err.h>
#include <openssl/rand.h>

#include <climits>
#include <cstring>

#include "vaultcore/impl/crypto_interface.h"
#include "vaultcore/impl/object_checks.h"

namespace vaultcore::impl {
namespace {

const char* const kHashNames[] = {"MD5", "SHA1", "SHA256", "SHA384", "SHA512"};

bool knownHash(const char* name) noexcept {
  if (name == nullptr) return false;
  for (const char* known : kHashNames) {
    if (std::strcmp(name, known) == 0) return true;
  }
  return false;
}

}  // namespace

EVP_MD* fetchDigest(const char* name) noexcept {
  const LibraryState* s = state();
  if (s == nullptr || !knownHash(name)) return nullptr;
  EVP_MD* digest = EVP_MD_fetch(s->context, name, nullptr);
  if (digest == nullptr) ERR_clear_error();
  return digest;
}

std::int32_t createCryptFactory(VcxFactory** factory) {
  if (factory == nullptr) return fail("createCryptFactory", VC_E_INVALID_ARGUMENT, "no output");
  *factory = nullptr;
  if (state() == nullptr) {
    return fail("createCryptFactory", VC_E_NOT_INITIALIZED, "the library is not initialized");
  }
  VcxFactory* made = newObject<VcxFactory>("createCryptFactory");
  if (made == nullptr) return VC_E_NOMEM;
  *factory = made;
  return VC_OK;
}

std::int32_t releaseFactory(VcxFactory* factory) {
  return releaseChecked("releaseFactory", factory, Kind::Factory);
}

std::int32_t randomBytes(VcxFactory* factory, void* buffer, std::uint64_t length) {
  const LibraryState* s = readyFactory("randomBytes", factory);
  if (s == nullptr) return lastErrorCode();
  if (buffer == nullptr && length > 0)
    return fail("randomBytes", VC_E_INVALID_ARGUMENT, "no buffer");
  auto* at = static_cast<unsigned char*>(buffer);
  while (length > 0) {
    const std::size_t piece = length > INT_MAX ? INT_MAX : static_cast<std::size_t>(length);
    if (RAND_bytes_ex(s->context, at, piece, 0) != 1) {
      return failWithLibrary("randomBytes", VC_E_FAILURE, "RAND_bytes_ex");
    }
    at += piece;
    length -= piece;
  }
  return VC_OK;
}

std::int32_t releaseAlgParam(VcxAlgParam* param) {
  return releaseChecked("releaseAlgParam", param, Kind::AlgParam);
}

std::int32_t createAlgParamHashByIdentifier(VcxFactory* f, const char* name, VcxAlgParam** param) {
  if (readyFactory("createAlgParamHashByIdentifier", f) == nullptr) return lastErrorCode();
  if (param == nullptr) {
    return fail("createAlgParamHashByIdentifier", VC_E_INVALID_ARGUMENT, "no output");
  }
  *param = nullptr;
  if (!knownHash(name)) {
    return fail("createAlgParamHashByIdentifier", VC_E_UNKNOWN_NAME, "unknown hash %s",
                name != nullptr ? name : "(null)");
  }
  EVP_MD* digest = fetchDigest(name);
  if (digest == nullptr) {
    return fail("createAlgParamHashByIdentifier", VC_E_NOT_SUPPORTED,
                "hash %s is not available in this mode", name);
  }
  VcxAlgParam* made =
      newObject<VcxAlgParam>("createAlgParamHashByIdentifier", VcxAlgParam::Type::Hash);
  if (made == nullptr) {
    EVP_MD_free(digest);
    return VC_E_NOMEM;
  }
  made->digest = digest;
  made->hashName = name;
  *param = made;
  return VC_OK;
}

std::int32_t createHashCtx(VcxFactory* f, const VcxAlgParam* param, VcxHashCtx** ctx) {
  if (readyFactory("createHashCtx", f) == nullptr) return lastErrorCode();
  if (ctx == nullptr) return fail("createHashCtx", VC_E_INVALID_ARGUMENT, "no output");
  *ctx = nullptr;
  const VcxAlgParam* p = checked(param, Kind::AlgParam);
  if (p == nullptr || p->type != VcxAlgParam::Type::Hash) {
    return fail("createHashCtx", VC_E_INVALID_ARGUMENT, "not a hash parameter");
  }
  VcxHashCtx* made = newObject<VcxHashCtx>("createHashCtx");
  if (made == nullptr) return VC_E_NOMEM;
  made->context = EVP_MD_CTX_new();
  if (made->context == nullptr || EVP_MD_up_ref(p->digest) != 1) {
    delete made;
    return fail("createHashCtx", VC_E_NOMEM, "out of memory");
  }
  made->digest = p->digest;
  if (EVP_DigestInit_ex(made->context, made->digest, nullptr) != 1) {
    delete made;
    return failWithLibrary("createHashCtx", VC_E_FAILURE, "EVP_DigestInit_ex");
  }
  *ctx = made;
  return VC_OK;
}

std::int32_t hashMore(VcxHashCtx* ctx, const void* data, std::uint64_t length) {
  VcxHashCtx* c = checked(ctx, Kind::HashCtx);
  if (c == nullptr) return fail("hashMore", VC_E_INVALID_ARGUMENT, "not a hash context");
  if (c->finished) return fail("hashMore", VC_E_STATE, "the digest was read; reset first");
  if (data == nullptr && length > 0) return fail("hashMore", VC_E_INVALID_ARGUMENT, "no data");
  if (length > 0 && EVP_DigestUpdate(c->context, data, length) != 1) {
    return failWithLibrary("hashMore", VC_E_FAILURE, "EVP_DigestUpdate");
  }
  return VC_OK;
}

std::int32_t hashGetValue(VcxHashCtx* ctx, void* digest, std::uint32_t* length) {
  VcxHashCtx* c = checked(ctx, Kind::HashCtx);
  if (c == nullptr) return fail("hashGetValue", VC_E_INVALID_ARGUMENT, "not a hash context");
  if (digest == nullptr || length == nullptr) {
    return fail("hashGetValue", VC_E_INVALID_ARGUMENT, "no output");
  }
  if (c->finished) return fail("hashGetValue", VC_E_STATE, "the digest was read; reset first");
  const int size = EVP_MD_get_size(c->digest);
  if (size <= 0 || !fits(static_cast<std::uint32_t>(size), *length)) {
    return fail("hashGetValue", VC_E_BUFFER_TOO_SMALL, "%d bytes needed, %u offered", size,
                *length);
  }
  unsigned int written = 0;
  if (EVP_DigestFinal_ex(c->context, static_cast<unsigned char*>(digest), &written) != 1) {
    return failWithLibrary("hashGetValue", VC_E_FAILURE, "EVP_DigestFinal_ex");
  }
  c->finished = true;
  *length = written;
  return VC_OK;
}

std::int32_t hashReset(VcxHashCtx* ctx) {
  VcxHashCtx* c = checked(ctx, Kind::HashCtx);
  if (c == nullptr) return fail("hashReset", VC_E_INVALID_ARGUMENT, "not a hash context");
  if (EVP_DigestInit_ex(c->context, c->digest, nullptr) != 1) {
    return failWithLibrary("hashReset", VC_E_FAILURE, "EVP_DigestInit_ex");
  }
  c->finished = false;
  return VC_OK;
}

std::int32_t releaseHashCtx(VcxHashCtx* ctx) {
  return releaseChecked("releaseHashCtx", ctx, Kind::HashCtx);
}

}  // namespace vaultcore::impl
