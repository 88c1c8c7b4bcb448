// RSA: key pairs, key import and export, OAEP encryption and PKCS #1 v1.5
// signatures (docs/vaultcore.md gives the blob formats).
//
// A public key object holds a key of its own without private parts; a
// private key object holds the whole pair as OpenSSL keeps it. Every
// exported or decrypted byte that passes through a temporary buffer is
// wiped before the buffer is freed.
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/decoder.h>
#include <openssl/encoder.h>
#include <openssl/err.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstring>
#include <vector>

#include "vaultcore/impl/crypto_interface.h"
#include "vaultcore/impl/object_checks.h"

namespace vaultcore::impl {
namespace {

constexpr std::uint32_t kMinimumBits = 1024;
constexpr std::uint32_t kMaximumBits = 16384;

// Output type and structure of each blob format.
bool formatOf(std::int32_t format, bool privateKey, const char*& type, const char*& structure) {
  switch (format) {
    case VC_KEY_FORMAT_PKCS1_DER:
      type = "DER";
      structure = "type-specific";
      return true;
    case VC_KEY_FORMAT_DER:
      type = "DER";
      structure = privateKey ? "PrivateKeyInfo" : "SubjectPublicKeyInfo";
      return true;
    case VC_KEY_FORMAT_PEM:
      type = "PEM";
      structure = privateKey ? "PrivateKeyInfo" : "SubjectPublicKeyInfo";
      return true;
    default:
      return false;
  }
}

// The blob of `key` in `format`, in memory OpenSSL allocated (freed by the
// caller with OPENSSL_clear_free); null on failure.
unsigned char* encode(EVP_PKEY* key, bool privateKey, std::int32_t format, std::size_t& length) {
  const char* type = nullptr;
  const char* structure = nullptr;
  if (!formatOf(format, privateKey, type, structure)) return nullptr;
  const int selection = privateKey ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY;
  OSSL_ENCODER_CTX* encoder =
      OSSL_ENCODER_CTX_new_for_pkey(key, selection, type, structure, nullptr);
  unsigned char* data = nullptr;
  length = 0;
  if (encoder == nullptr || OSSL_ENCODER_CTX_get_num_encoders(encoder) == 0 ||
      OSSL_ENCODER_to_data(encoder, &data, &length) != 1) {
    data = nullptr;
  }
  OSSL_ENCODER_CTX_free(encoder);
  return data;
}

bool onlyNulBytes(const unsigned char* at, std::size_t length) noexcept {
  for (std::size_t i = 0; i < length; ++i) {
    if (at[i] != 0) return false;
  }
  return true;
}

// The RSA key in `blob` (any format), private or public as `selection`
// asks; null when it is none.
EVP_PKEY* decode(const void* blob, std::uint32_t length, int selection) {
  const LibraryState* s = state();
  EVP_PKEY* key = nullptr;
  OSSL_DECODER_CTX* decoder =
      OSSL_DECODER_CTX_new_for_pkey(&key, nullptr, nullptr, "RSA", selection, s->context, nullptr);
  const auto* at = static_cast<const unsigned char*>(blob);
  std::size_t left = length;
  // Whole blobs only; NUL bytes after them (a text blob with its
  // terminator) are allowed.
  if (decoder == nullptr || OSSL_DECODER_from_data(decoder, &at, &left) != 1 ||
      !onlyNulBytes(at, left)) {
    EVP_PKEY_free(key);
    key = nullptr;
  }
  OSSL_DECODER_CTX_free(decoder);
  if (key != nullptr && selection == EVP_PKEY_KEYPAIR && !EVP_PKEY_is_a(key, "RSA")) {
    EVP_PKEY_free(key);
    key = nullptr;
  }
  return key;
}

std::int32_t exportBlob(const char* function, EVP_PKEY* key, bool privateKey, std::int32_t format,
                        void* blob, std::uint64_t* length) {
  if (length == nullptr) return fail(function, VC_E_INVALID_ARGUMENT, "no output length");
  const char* type = nullptr;
  const char* structure = nullptr;
  if (!formatOf(format, privateKey, type, structure)) {
    return fail(function, VC_E_INVALID_ARGUMENT, "unknown key format %d", format);
  }
  std::size_t size = 0;
  unsigned char* data = encode(key, privateKey, format, size);
  if (data == nullptr) return failWithLibrary(function, VC_E_FAILURE, "key encoding");
  std::int32_t result = VC_OK;
  if (blob == nullptr || !fits(size, *length)) {
    result = fail(function, VC_E_BUFFER_TOO_SMALL, "%zu bytes needed, %llu offered", size,
                  static_cast<unsigned long long>(*length));
  } else {
    std::memcpy(blob, data, size);
    *length = size;
  }
  OPENSSL_clear_free(data, size);
  return result;
}

template <class Object>
std::int32_t sizeOf(const char* function, const Object* key, std::uint64_t* size) {
  if (key == nullptr || size == nullptr)
    return fail(function, VC_E_INVALID_ARGUMENT, "key or output");
  *size = key->size;
  return VC_OK;
}

// A bound key of a context: takes a reference of its own on `key`.
std::int32_t bind(const char* function, EVP_PKEY*& slot, EVP_PKEY* key) {
  if (key == nullptr) return fail(function, VC_E_NO_KEY, "no key");
  if (EVP_PKEY_up_ref(key) != 1) return fail(function, VC_E_FAILURE, "EVP_PKEY_up_ref");
  EVP_PKEY_free(slot);
  slot = key;
  return VC_OK;
}

EVP_PKEY_CTX* oaepContext(const char* function, EVP_PKEY* key, bool encrypt) {
  const LibraryState* s = state();
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_pkey(s->context, key, nullptr);
  if (context == nullptr ||
      (encrypt ? EVP_PKEY_encrypt_init(context) : EVP_PKEY_decrypt_init(context)) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_OAEP_PADDING) != 1) {
    EVP_PKEY_CTX_free(context);
    failWithLibrary(function, VC_E_FAILURE, "RSA-OAEP set-up");
    return nullptr;
  }
  return context;
}

std::int32_t createParam(const char* function, VcxFactory* f, VcxAlgParam::Type type,
                         VcxAlgParam** param, VcxAlgParam*& made) {
  if (readyFactory(function, f) == nullptr) return lastErrorCode();
  if (param == nullptr) return fail(function, VC_E_INVALID_ARGUMENT, "no output");
  *param = nullptr;
  made = newObject<VcxAlgParam>(function, type);
  return made != nullptr ? VC_OK : VC_E_NOMEM;
}

// Whether `key` holds the private exponent.
bool hasPrivatePart(const EVP_PKEY* key) {
  BIGNUM* d = nullptr;
  const bool present = EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_D, &d) == 1 && d != nullptr;
  BN_clear_free(d);
  return present;
}

}  // namespace

EVP_PKEY* publicHalf(EVP_PKEY* key) noexcept {
  unsigned char* der = nullptr;
  const int length = i2d_PUBKEY(key, &der);
  if (length <= 0) return nullptr;
  const unsigned char* at = der;
  EVP_PKEY* half = d2i_PUBKEY_ex(nullptr, &at, length, state()->context, nullptr);
  OPENSSL_free(der);
  return half;
}

std::uint64_t longestBlob(EVP_PKEY* key, bool privateKey) noexcept {
  std::uint64_t longest = 0;
  for (std::int32_t format : {VC_KEY_FORMAT_PKCS1_DER, VC_KEY_FORMAT_DER, VC_KEY_FORMAT_PEM}) {
    std::size_t length = 0;
    unsigned char* data = encode(key, privateKey, format, length);
    if (data == nullptr) return 0;
    OPENSSL_clear_free(data, length);
    if (length > longest) longest = length;
  }
  return longest;
}

// ---- Keys ----

std::int32_t createAlgParamKeyPairRSA(VcxFactory* f, std::uint32_t bits, VcxAlgParam** param) {
  VcxAlgParam* made = nullptr;
  if (bits < kMinimumBits || bits > kMaximumBits) {
    if (param != nullptr) *param = nullptr;
    return fail("createAlgParamKeyPairRSA", VC_E_INVALID_ARGUMENT,
                "an RSA key has %u to %u bits, not %u", kMinimumBits, kMaximumBits, bits);
  }
  const std::int32_t r =
      createParam("createAlgParamKeyPairRSA", f, VcxAlgParam::Type::KeyPair, param, made);
  if (r != VC_OK) return r;
  made->bits = bits;
  *param = made;
  return VC_OK;
}

std::int32_t createKeyPair(VcxFactory* f, const VcxAlgParam* param, VcxPrivateKey** privateKey,
                           VcxPublicKey** publicKey) {
  const LibraryState* s = readyFactory("createKeyPair", f);
  if (s == nullptr) return lastErrorCode();
  if (privateKey == nullptr || publicKey == nullptr) {
    return fail("createKeyPair", VC_E_INVALID_ARGUMENT, "no output");
  }
  *privateKey = nullptr;
  *publicKey = nullptr;
  const VcxAlgParam* p = checked(param, Kind::AlgParam);
  if (p == nullptr || p->type != VcxAlgParam::Type::KeyPair) {
    return fail("createKeyPair", VC_E_INVALID_ARGUMENT, "not a key-pair parameter");
  }
  EVP_PKEY_CTX* generator = EVP_PKEY_CTX_new_from_name(s->context, "RSA", nullptr);
  EVP_PKEY* pair = nullptr;
  if (generator == nullptr || EVP_PKEY_keygen_init(generator) != 1 ||
      EVP_PKEY_CTX_set_rsa_keygen_bits(generator, static_cast<int>(p->bits)) != 1 ||
      EVP_PKEY_generate(generator, &pair) != 1) {
    EVP_PKEY_CTX_free(generator);
    return failWithLibrary("createKeyPair", VC_E_FAILURE, "RSA key generation");
  }
  EVP_PKEY_CTX_free(generator);
  auto* priv = newObject<VcxPrivateKey>("createKeyPair");
  auto* pub = newObject<VcxPublicKey>("createKeyPair");
  if (priv == nullptr || pub == nullptr) {
    EVP_PKEY_free(pair);
    delete priv;
    delete pub;
    return VC_E_NOMEM;
  }
  priv->key = pair;
  pub->key = publicHalf(pair);
  priv->size = longestBlob(priv->key, true);
  pub->size = pub->key != nullptr ? longestBlob(pub->key, false) : 0;
  if (pub->key == nullptr || priv->size == 0 || pub->size == 0) {
    delete priv;
    delete pub;
    return failWithLibrary("createKeyPair", VC_E_FAILURE, "RSA key encoding");
  }
  *privateKey = priv;
  *publicKey = pub;
  return VC_OK;
}

std::int32_t importPrivateKey(VcxFactory* f, const void* blob, std::uint32_t length,
                              VcxPrivateKey** key) {
  if (readyFactory("importPrivateKey", f) == nullptr) return lastErrorCode();
  if (key == nullptr) return fail("importPrivateKey", VC_E_INVALID_ARGUMENT, "no output");
  *key = nullptr;
  if (blob == nullptr || length == 0) {
    return fail("importPrivateKey", VC_E_INVALID_ARGUMENT, "no key blob");
  }
  EVP_PKEY* decoded = decode(blob, length, EVP_PKEY_KEYPAIR);
  if (decoded == nullptr || !hasPrivatePart(decoded)) {
    EVP_PKEY_free(decoded);
    ERR_clear_error();
    return fail("importPrivateKey", VC_E_BAD_DATA, "the blob is no RSA private key");
  }
  auto* made = newObject<VcxPrivateKey>("importPrivateKey");
  if (made == nullptr) {
    EVP_PKEY_free(decoded);
    return VC_E_NOMEM;
  }
  made->key = decoded;
  made->size = longestBlob(decoded, true);
  if (made->size == 0) {
    delete made;
    return failWithLibrary("importPrivateKey", VC_E_FAILURE, "RSA key encoding");
  }
  *key = made;
  return VC_OK;
}

std::int32_t importPublicKey(VcxFactory* f, const void* blob, std::uint32_t length,
                             VcxPublicKey** key) {
  if (readyFactory("importPublicKey", f) == nullptr) return lastErrorCode();
  if (key == nullptr) return fail("importPublicKey", VC_E_INVALID_ARGUMENT, "no output");
  *key = nullptr;
  if (blob == nullptr || length == 0)
    return fail("importPublicKey", VC_E_INVALID_ARGUMENT, "no key blob");
  EVP_PKEY* decoded = decode(blob, length, EVP_PKEY_PUBLIC_KEY);
  EVP_PKEY* half =
      decoded != nullptr && EVP_PKEY_is_a(decoded, "RSA") ? publicHalf(decoded) : nullptr;
  EVP_PKEY_free(decoded);
  if (half == nullptr) {
    ERR_clear_error();
    return fail("importPublicKey", VC_E_BAD_DATA, "the blob is no RSA public key");
  }
  auto* made = newObject<VcxPublicKey>("importPublicKey");
  if (made == nullptr) {
    EVP_PKEY_free(half);
    return VC_E_NOMEM;
  }
  made->key = half;
  made->size = longestBlob(half, false);
  if (made->size == 0) {
    delete made;
    return failWithLibrary("importPublicKey", VC_E_FAILURE, "RSA key encoding");
  }
  *key = made;
  return VC_OK;
}

std::int32_t privateKeyExportToBlob(const VcxPrivateKey* key, std::int32_t format, void* blob,
                                    std::uint64_t* length) {
  const VcxPrivateKey* k = checked(key, Kind::PrivateKey);
  if (k == nullptr)
    return fail("privateKeyExportToBlob", VC_E_INVALID_ARGUMENT, "not a private key");
  return exportBlob("privateKeyExportToBlob", k->key, true, format, blob, length);
}

std::int32_t publicKeyExportToBlob(const VcxPublicKey* key, std::int32_t format, void* blob,
                                   std::uint64_t* length) {
  const VcxPublicKey* k = checked(key, Kind::PublicKey);
  if (k == nullptr) return fail("publicKeyExportToBlob", VC_E_INVALID_ARGUMENT, "not a public key");
  return exportBlob("publicKeyExportToBlob", k->key, false, format, blob, length);
}

std::int32_t privateKeyGetSize(const VcxPrivateKey* key, std::uint64_t* size) {
  return sizeOf("privateKeyGetSize", checked(key, Kind::PrivateKey), size);
}

std::int32_t publicKeyGetSize(const VcxPublicKey* key, std::uint64_t* size) {
  return sizeOf("publicKeyGetSize", checked(key, Kind::PublicKey), size);
}

std::int32_t releasePrivateKey(VcxPrivateKey* key) {
  return releaseChecked("releasePrivateKey", key, Kind::PrivateKey);
}

std::int32_t releasePublicKey(VcxPublicKey* key) {
  return releaseChecked("releasePublicKey", key, Kind::PublicKey);
}

// ---- OAEP ----

std::int32_t createAlgParamEncryptionByParams(VcxFactory* f, const char* algorithm,
                                              const char* scheme, VcxAlgParam** param) {
  if (algorithm == nullptr || scheme == nullptr || std::strcmp(algorithm, "RSA") != 0 ||
      std::strcmp(scheme, "PKCS_EME_OAEP") != 0) {
    if (param != nullptr) *param = nullptr;
    return fail("createAlgParamEncryptionByParams", VC_E_UNKNOWN_NAME,
                "only RSA with PKCS_EME_OAEP is offered");
  }
  VcxAlgParam* made = nullptr;
  const std::int32_t r = createParam("createAlgParamEncryptionByParams", f,
                                     VcxAlgParam::Type::Encryption, param, made);
  if (r != VC_OK) return r;
  *param = made;
  return VC_OK;
}

template <class Context>
std::int32_t createRsaContext(const char* function, VcxFactory* f, const VcxAlgParam* param,
                              VcxAlgParam::Type type, Context** ctx) {
  if (readyFactory(function, f) == nullptr) return lastErrorCode();
  if (ctx == nullptr) return fail(function, VC_E_INVALID_ARGUMENT, "no output");
  *ctx = nullptr;
  const VcxAlgParam* p = checked(param, Kind::AlgParam);
  if (p == nullptr || p->type != type) {
    return fail(function, VC_E_INVALID_ARGUMENT, "a parameter of another kind");
  }
  Context* made = newObject<Context>(function);
  if (made == nullptr) return VC_E_NOMEM;
  if constexpr (requires { made->hashName; }) made->hashName = p->hashName;
  *ctx = made;
  return VC_OK;
}

std::int32_t createEncryptionCtx(VcxFactory* f, const VcxAlgParam* param, VcxEncryptionCtx** ctx) {
  return createRsaContext("createEncryptionCtx", f, param, VcxAlgParam::Type::Encryption, ctx);
}

std::int32_t createDecryptionCtx(VcxFactory* f, const VcxAlgParam* param, VcxDecryptionCtx** ctx) {
  return createRsaContext("createDecryptionCtx", f, param, VcxAlgParam::Type::Encryption, ctx);
}

std::int32_t encryptionInit(VcxEncryptionCtx* ctx, const VcxPublicKey* key) {
  VcxEncryptionCtx* c = checked(ctx, Kind::EncryptionCtx);
  if (c == nullptr)
    return fail("encryptionInit", VC_E_INVALID_ARGUMENT, "not an encryption context");
  const VcxPublicKey* k = checked(key, Kind::PublicKey);
  return bind("encryptionInit", c->key, k != nullptr ? k->key : nullptr);
}

std::int32_t decryptionInit(VcxDecryptionCtx* ctx, const VcxPrivateKey* key) {
  VcxDecryptionCtx* c = checked(ctx, Kind::DecryptionCtx);
  if (c == nullptr)
    return fail("decryptionInit", VC_E_INVALID_ARGUMENT, "not a decryption context");
  const VcxPrivateKey* k = checked(key, Kind::PrivateKey);
  return bind("decryptionInit", c->key, k != nullptr ? k->key : nullptr);
}

std::int32_t encryptionEncrypt(VcxEncryptionCtx* ctx, const void* input, std::uint64_t inputLength,
                               void* output, std::uint64_t* outputLength) {
  VcxEncryptionCtx* c = checked(ctx, Kind::EncryptionCtx);
  if (c == nullptr || outputLength == nullptr || (input == nullptr && inputLength > 0)) {
    return fail("encryptionEncrypt", VC_E_INVALID_ARGUMENT, "context, input or output");
  }
  if (c->key == nullptr) return fail("encryptionEncrypt", VC_E_NO_KEY, "no public key bound");
  EVP_PKEY_CTX* context = oaepContext("encryptionEncrypt", c->key, true);
  if (context == nullptr) return lastErrorCode();
  std::size_t needed = 0;
  std::int32_t result = VC_OK;
  const auto* in = static_cast<const unsigned char*>(input);
  if (EVP_PKEY_encrypt(context, nullptr, &needed, in, inputLength) != 1) {
    result = failWithLibrary("encryptionEncrypt", VC_E_FAILURE, "RSA-OAEP encryption");
  } else if (output == nullptr || !fits(needed, *outputLength)) {
    result = fail("encryptionEncrypt", VC_E_BUFFER_TOO_SMALL, "%zu bytes needed", needed);
  } else if (EVP_PKEY_encrypt(context, static_cast<unsigned char*>(output), &needed, in,
                              inputLength) != 1) {
    result = failWithLibrary("encryptionEncrypt", VC_E_INVALID_ARGUMENT, "RSA-OAEP encryption");
  } else {
    *outputLength = needed;
  }
  EVP_PKEY_CTX_free(context);
  return result;
}

std::int32_t decryptionDecrypt(VcxDecryptionCtx* ctx, const void* input, std::uint64_t inputLength,
                               void* output, std::uint64_t* outputLength) {
  VcxDecryptionCtx* c = checked(ctx, Kind::DecryptionCtx);
  if (c == nullptr || outputLength == nullptr || input == nullptr || inputLength == 0) {
    return fail("decryptionDecrypt", VC_E_INVALID_ARGUMENT, "context, input or output");
  }
  if (c->key == nullptr) return fail("decryptionDecrypt", VC_E_NO_KEY, "no private key bound");
  EVP_PKEY_CTX* context = oaepContext("decryptionDecrypt", c->key, false);
  if (context == nullptr) return lastErrorCode();
  // The plain text goes into a work area of the modulus size first, which is
  // wiped afterwards, so that nothing beyond the caller's space is written.
  std::vector<unsigned char> work(static_cast<std::size_t>(EVP_PKEY_get_size(c->key)));
  std::size_t produced = work.size();
  std::int32_t result = VC_OK;
  if (EVP_PKEY_decrypt(context, work.data(), &produced, static_cast<const unsigned char*>(input),
                       inputLength) != 1) {
    result = failWithLibrary("decryptionDecrypt", VC_E_BAD_DATA, "RSA-OAEP decryption");
  } else if ((produced > 0 && output == nullptr) || !fits(produced, *outputLength)) {
    result = fail("decryptionDecrypt", VC_E_BUFFER_TOO_SMALL, "%zu bytes needed", produced);
  } else {
    if (produced > 0) std::memcpy(output, work.data(), produced);
    *outputLength = produced;
  }
  OPENSSL_cleanse(work.data(), work.size());
  EVP_PKEY_CTX_free(context);
  return result;
}

std::int32_t releaseEncryptionCtx(VcxEncryptionCtx* ctx) {
  return releaseChecked("releaseEncryptionCtx", ctx, Kind::EncryptionCtx);
}

std::int32_t releaseDecryptionCtx(VcxDecryptionCtx* ctx) {
  return releaseChecked("releaseDecryptionCtx", ctx, Kind::DecryptionCtx);
}

// ---- Signatures ----

std::int32_t createAlgParamSignatureByParams(VcxFactory* f, const char* algorithm, const char* hash,
                                             const char* scheme, VcxAlgParam** param) {
  if (algorithm == nullptr || scheme == nullptr || std::strcmp(algorithm, "RSA") != 0 ||
      std::strcmp(scheme, "PKCS_BT_01") != 0) {
    if (param != nullptr) *param = nullptr;
    return fail("createAlgParamSignatureByParams", VC_E_UNKNOWN_NAME,
                "only RSA with PKCS_BT_01 is offered");
  }
  EVP_MD* digest = fetchDigest(hash);
  if (digest == nullptr) {
    if (param != nullptr) *param = nullptr;
    return fail("createAlgParamSignatureByParams", VC_E_UNKNOWN_NAME, "unknown hash %s",
                hash != nullptr ? hash : "(null)");
  }
  VcxAlgParam* made = nullptr;
  const std::int32_t r =
      createParam("createAlgParamSignatureByParams", f, VcxAlgParam::Type::Signature, param, made);
  if (r != VC_OK) {
    EVP_MD_free(digest);
    return r;
  }
  made->digest = digest;
  made->hashName = hash;
  *param = made;
  return VC_OK;
}

std::int32_t createSignatureCtx(VcxFactory* f, const VcxAlgParam* param, VcxSignatureCtx** ctx) {
  return createRsaContext("createSignatureCtx", f, param, VcxAlgParam::Type::Signature, ctx);
}

std::int32_t createVerificationCtx(VcxFactory* f, const VcxAlgParam* param,
                                   VcxVerificationCtx** ctx) {
  return createRsaContext("createVerificationCtx", f, param, VcxAlgParam::Type::Signature, ctx);
}

std::int32_t signatureInit(VcxSignatureCtx* ctx, const VcxPrivateKey* key) {
  VcxSignatureCtx* c = checked(ctx, Kind::SignatureCtx);
  if (c == nullptr) return fail("signatureInit", VC_E_INVALID_ARGUMENT, "not a signature context");
  const VcxPrivateKey* k = checked(key, Kind::PrivateKey);
  return bind("signatureInit", c->key, k != nullptr ? k->key : nullptr);
}

std::int32_t verificationInit(VcxVerificationCtx* ctx, const VcxPublicKey* key) {
  VcxVerificationCtx* c = checked(ctx, Kind::VerificationCtx);
  if (c == nullptr) {
    return fail("verificationInit", VC_E_INVALID_ARGUMENT, "not a verification context");
  }
  const VcxPublicKey* k = checked(key, Kind::PublicKey);
  return bind("verificationInit", c->key, k != nullptr ? k->key : nullptr);
}

std::int32_t signatureSign(VcxSignatureCtx* ctx, const void* data, std::uint64_t length,
                           void* signature, std::uint64_t* signatureLength) {
  VcxSignatureCtx* c = checked(ctx, Kind::SignatureCtx);
  if (c == nullptr || signatureLength == nullptr || (data == nullptr && length > 0)) {
    return fail("signatureSign", VC_E_INVALID_ARGUMENT, "context, data or output");
  }
  if (c->key == nullptr) return fail("signatureSign", VC_E_NO_KEY, "no private key bound");
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  EVP_PKEY_CTX* keyContext = nullptr;
  std::size_t needed = 0;
  std::int32_t result = VC_OK;
  const auto* in = static_cast<const unsigned char*>(data);
  if (context == nullptr ||
      EVP_DigestSignInit_ex(context, &keyContext, c->hashName.c_str(), state()->context, nullptr,
                            c->key, nullptr) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(keyContext, RSA_PKCS1_PADDING) != 1 ||
      EVP_DigestSign(context, nullptr, &needed, in, length) != 1) {
    result = failWithLibrary("signatureSign", VC_E_FAILURE, "PKCS #1 signature");
  } else if (signature == nullptr || !fits(needed, *signatureLength)) {
    result = fail("signatureSign", VC_E_BUFFER_TOO_SMALL, "%zu bytes needed", needed);
  } else if (EVP_DigestSign(context, static_cast<unsigned char*>(signature), &needed, in, length) !=
             1) {
    result = failWithLibrary("signatureSign", VC_E_FAILURE, "PKCS #1 signature");
  } else {
    *signatureLength = needed;
  }
  EVP_MD_CTX_free(context);
  return result;
}

std::int32_t verificationVerify(VcxVerificationCtx* ctx, const void* data, std::uint64_t length,
                                const void* signature, std::uint64_t signatureLength) {
  VcxVerificationCtx* c = checked(ctx, Kind::VerificationCtx);
  if (c == nullptr || (data == nullptr && length > 0) ||
      (signature == nullptr && signatureLength > 0)) {
    return fail("verificationVerify", VC_E_INVALID_ARGUMENT, "context, data or signature");
  }
  if (c->key == nullptr) return fail("verificationVerify", VC_E_NO_KEY, "no public key bound");
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  EVP_PKEY_CTX* keyContext = nullptr;
  if (context == nullptr ||
      EVP_DigestVerifyInit_ex(context, &keyContext, c->hashName.c_str(), state()->context, nullptr,
                              c->key, nullptr) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(keyContext, RSA_PKCS1_PADDING) != 1) {
    EVP_MD_CTX_free(context);
    return failWithLibrary("verificationVerify", VC_E_FAILURE, "PKCS #1 verification set-up");
  }
  // Any signature that does not check out is a mismatch, whatever OpenSSL
  // found wrong with it (length, padding, value).
  const int verdict =
      EVP_DigestVerify(context, static_cast<const unsigned char*>(signature), signatureLength,
                       static_cast<const unsigned char*>(data), length);
  EVP_MD_CTX_free(context);
  ERR_clear_error();
  return verdict == 1 ? VC_OK : VC_E_VERIFY_MISMATCH;
}

std::int32_t releaseSignatureCtx(VcxSignatureCtx* ctx) {
  return releaseChecked("releaseSignatureCtx", ctx, Kind::SignatureCtx);
}

std::int32_t releaseVerificationCtx(VcxVerificationCtx* ctx) {
  return releaseChecked("releaseVerificationCtx", ctx, Kind::VerificationCtx);
}

}  // namespace vaultcore::impl
