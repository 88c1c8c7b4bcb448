// The key-conversion interface "SEC_KEYCONVERT_1" (vaultcore_api.h): one
// PEM text read into a private key and certificates, the chain of the own
// certificate judged (complete, verified), and the result exported as a
// memory PSE.
//
// The key is held as OpenSSL's key (freed with its secret parts wiped); the
// DER of a key block is wiped as soon as it is decoded. A password is never
// asked for: an enciphered key is refused.
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "vaultcore/impl/key_convert.h"
#include "vaultcore/impl/library_state.h"
#include "vaultcore/impl/pse_internals.h"
#include "vaultcore/impl/tls_objects.h"

namespace vaultcore {

struct VcxKeyConvert {
  std::uint32_t marker = kMarker;
  bool imported = false;
  EVP_PKEY* key = nullptr;
  std::vector<X509*> certificates;  // owned, in the order of the text
  std::vector<X509*> chain;         // the own certificate and its issuers (borrowed)
  std::int32_t chainResult = VC_OK;  // why the chain could not be built
  std::uint64_t exported = 0;       // the memory PSE made by exportPse, while held
  static constexpr std::uint32_t kMarker = 0x56434b43u;  // "VCKC"
};

}  // namespace vaultcore

namespace vaultcore::impl {
namespace {

void clear(VcxKeyConvert* object) noexcept {
  EVP_PKEY_free(object->key);
  object->key = nullptr;
  for (X509* x509 : object->certificates) X509_free(x509);
  object->certificates.clear();
  object->chain.clear();
  object->chainResult = VC_OK;
  object->imported = false;
}

std::int32_t putKcText(const char* function, const std::string& text, char* out,
                       std::uint32_t* length) {
  if (length == nullptr) return fail(function, VC_KC_INVALID_ARGUMENT, "no length");
  if (out == nullptr || *length < text.size() + 1) {
    *length = static_cast<std::uint32_t>(text.size() + 1);
    return out == nullptr ? VC_OK
                          : fail(function, VC_KC_BUFFER_TOO_SMALL, "%zu bytes needed", text.size() + 1);
  }
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
  *length = static_cast<std::uint32_t>(text.size());
  return VC_OK;
}

std::string oneLine(const X509_NAME* name) {
  std::string text;
  BIO* bio = BIO_new(BIO_s_mem());
  if (bio == nullptr) return text;
  if (X509_NAME_print_ex(bio, name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) >= 0) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    if (size > 0) text.assign(data, static_cast<std::size_t>(size));
  }
  BIO_free(bio);
  return text;
}

bool selfSigned(X509* x509) noexcept { return X509_check_issued(x509, x509) == X509_V_OK; }

bool isCertificateLabel(const char* label) noexcept {
  return std::strcmp(label, "CERTIFICATE") == 0 || std::strcmp(label, "X509 CERTIFICATE") == 0 ||
         std::strcmp(label, "TRUSTED CERTIFICATE") == 0;
}

bool isKeyLabel(const char* label) noexcept {
  return std::strcmp(label, "PRIVATE KEY") == 0 || std::strcmp(label, "RSA PRIVATE KEY") == 0 ||
         std::strcmp(label, "DSA PRIVATE KEY") == 0 || std::strcmp(label, "EC PRIVATE KEY") == 0;
}

// One block of the text: a certificate or the key into `object`, anything
// else passed over.
std::int32_t takeBlock(const char* function, VcxKeyConvert* object, const char* label,
                       const unsigned char* data, long length) {
  const LibraryState* s = state();
  OSSL_LIB_CTX* context = s != nullptr ? s->context : nullptr;
  if (isCertificateLabel(label)) {
    const bool trusted = std::strcmp(label, "TRUSTED CERTIFICATE") == 0;
    X509* x509 = X509_new_ex(context, nullptr);
    const unsigned char* at = data;
    if (x509 == nullptr) return fail(function, VC_KC_NOMEM, "out of memory");
    if ((trusted ? d2i_X509_AUX(&x509, &at, length) : d2i_X509(&x509, &at, length)) == nullptr) {
      X509_free(x509);
      ERR_clear_error();
      return fail(function, VC_KC_BAD_PEM, "a %s block does not decode", label);
    }
    try {
      object->certificates.push_back(x509);
    } catch (...) {
      X509_free(x509);
      return fail(function, VC_KC_NOMEM, "out of memory");
    }
    return VC_OK;
  }
  if (std::strcmp(label, "ENCRYPTED PRIVATE KEY") == 0) {
    return fail(function, VC_KC_ENCIPHERED_KEY, "an enciphered private key needs a password");
  }
  if (!isKeyLabel(label)) return VC_OK;
  if (object->key != nullptr) return fail(function, VC_KC_SECOND_KEY, "a second private key");
  const unsigned char* at = data;
  object->key = d2i_AutoPrivateKey_ex(nullptr, &at, length, context, nullptr);
  if (object->key == nullptr) {
    ERR_clear_error();
    return fail(function, VC_KC_BAD_PEM, "the %s block does not decode", label);
  }
  return VC_OK;
}

// The own certificate and its issuers among the certificates of the text,
// each taken once, up to a self-signed one or one whose issuer is missing.
std::int32_t buildChain(const char* function, VcxKeyConvert* object) {
  X509* own = nullptr;
  if (object->key == nullptr) {
    own = object->certificates.front();
  } else {
    for (X509* x509 : object->certificates) {
      if (X509_check_private_key(x509, object->key) == 1) {
        own = x509;
        break;
      }
    }
    ERR_clear_error();
    if (own == nullptr) {
      return fail(function, VC_KC_NO_OWN_CERTIFICATE, "no certificate belongs to the private key");
    }
  }
  std::vector<bool> taken(object->certificates.size(), false);
  for (std::size_t i = 0; i < object->certificates.size(); ++i) {
    if (object->certificates[i] == own) taken[i] = true;
  }
  object->chain.push_back(own);
  for (X509* current = own; !selfSigned(current);) {
    X509* issuer = nullptr;
    for (std::size_t i = 0; i < object->certificates.size() && issuer == nullptr; ++i) {
      if (!taken[i] && X509_check_issued(object->certificates[i], current) == X509_V_OK) {
        taken[i] = true;
        issuer = object->certificates[i];
      }
    }
    if (issuer == nullptr) break;
    object->chain.push_back(issuer);
    current = issuer;
  }
  return VC_OK;
}

VcxKeyConvert* checked(VcxKeyConvert* object) noexcept {
  return object != nullptr && object->marker == VcxKeyConvert::kMarker ? object : nullptr;
}

// The reason the chain does not verify, or empty when it does.
std::string chainFault(const VcxKeyConvert* object) {
  for (std::size_t i = 0; i < object->chain.size(); ++i) {
    X509* x509 = object->chain[i];
    const std::string name = oneLine(X509_get_subject_name(x509));
    if (X509_cmp_current_time(X509_get0_notBefore(x509)) > 0) {
      return "certificate is not yet valid: " + name;
    }
    if (X509_cmp_current_time(X509_get0_notAfter(x509)) < 0) {
      return "certificate has expired: " + name;
    }
    X509* issuer = i + 1 < object->chain.size() ? object->chain[i + 1] : x509;
    if (i + 1 == object->chain.size() && !selfSigned(x509)) continue;  // its issuer is elsewhere
    EVP_PKEY* key = X509_get0_pubkey(issuer);
    if (key == nullptr || X509_verify(x509, key) != 1) {
      ERR_clear_error();
      return "certificate signature failure: " + name;
    }
  }
  return std::string();
}

}  // namespace

std::int32_t keyConvertCreate(VcxKeyConvert** object) {
  if (object == nullptr) return fail("createKeyConvert", VC_KC_INVALID_ARGUMENT, "no output");
  *object = new (std::nothrow) VcxKeyConvert;
  return *object != nullptr ? VC_OK : fail("createKeyConvert", VC_KC_NOMEM, "out of memory");
}

std::int32_t keyConvertRelease(VcxKeyConvert* object) {
  if (object == nullptr) return VC_OK;
  if (checked(object) == nullptr) {
    return fail("releaseKeyConvert", VC_KC_INVALID_ARGUMENT, "not a key conversion");
  }
  releaseExported(object->exported);
  clear(object);
  object->marker = 0;
  delete object;
  return VC_OK;
}

std::int32_t keyConvertImportPem(VcxKeyConvert* object, const char* text, std::uint32_t length) {
  const char* function = "importPem";
  if (checked(object) == nullptr || text == nullptr || length > INT_MAX) {
    return fail(function, VC_KC_INVALID_ARGUMENT, "no key conversion or no text");
  }
  clear(object);
  BIO* bio = BIO_new_mem_buf(text, static_cast<int>(length));
  if (bio == nullptr) return fail(function, VC_KC_NOMEM, "out of memory");
  std::int32_t result = VC_OK;
  for (;;) {
    char* label = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long size = 0;
    if (PEM_read_bio(bio, &label, &header, &data, &size) != 1) {
      const unsigned long error = ERR_peek_last_error();
      // The end of the text: no further block.
      if (ERR_GET_REASON(error) != PEM_R_NO_START_LINE) {
        result = fail(function, VC_KC_BAD_PEM, "a PEM block that cannot be read");
      }
      ERR_clear_error();
      break;
    }
    result = takeBlock(function, object, label, data, size);
    OPENSSL_clear_free(data, static_cast<std::size_t>(size));
    OPENSSL_free(label);
    OPENSSL_free(header);
    if (result != VC_OK) break;
  }
  BIO_free(bio);
  if (result == VC_OK && object->certificates.empty()) {
    result = fail(function, VC_KC_NO_CERTIFICATE, "no certificate in the PEM text");
  }
  if (result != VC_OK) {
    clear(object);
    return result;
  }
  // A chain that cannot be built is the answer of the completeness check.
  try {
    object->chainResult = buildChain(function, object);
  } catch (...) {
    object->chain.clear();
    object->chainResult = fail(function, VC_KC_NOMEM, "out of memory");
  }
  object->imported = true;
  return VC_OK;
}

std::int32_t keyConvertCheckComplete(VcxKeyConvert* object, char* text, std::uint32_t* length) {
  const char* function = "checkComplete";
  if (checked(object) == nullptr || length == nullptr) {
    return fail(function, VC_KC_INVALID_ARGUMENT, "no key conversion or no length");
  }
  if (!object->imported) return fail(function, VC_KC_STATE, "no PEM text imported");
  if (object->chainResult != VC_OK) return object->chainResult;
  X509* last = object->chain.back();
  if (selfSigned(last) || object->chain.size() == object->certificates.size()) {
    *length = 0;
    return 1;
  }
  try {
    const std::int32_t put = putKcText(function, oneLine(X509_get_issuer_name(last)), text, length);
    return put == VC_OK ? 0 : put;
  } catch (...) {
    return fail(function, VC_KC_NOMEM, "out of memory");
  }
}

std::int32_t keyConvertVerifyChain(VcxKeyConvert* object, char* text, std::uint32_t* length) {
  const char* function = "verifyChain";
  if (checked(object) == nullptr || length == nullptr) {
    return fail(function, VC_KC_INVALID_ARGUMENT, "no key conversion or no length");
  }
  if (!object->imported || object->chain.empty()) {
    return fail(function, VC_KC_STATE, "no PEM text imported");
  }
  try {
    const std::string fault = chainFault(object);
    const std::string verdict = fault.empty() ? std::string("ok") : fault;
    if (text == nullptr) return static_cast<std::int32_t>(verdict.size() + 1);
    const std::int32_t put = putKcText(function, verdict, text, length);
    if (put != VC_OK) return put;
    return fault.empty() ? 1 : 0;
  } catch (...) {
    return fail(function, VC_KC_NOMEM, "out of memory");
  }
}

std::int32_t keyConvertGetChainCertificate(VcxKeyConvert* object, std::uint32_t index,
                                           std::uint8_t* der, std::uint32_t* length) {
  const char* function = "getChainCertificate";
  if (checked(object) == nullptr || length == nullptr) {
    return fail(function, VC_KC_INVALID_ARGUMENT, "no key conversion or no length");
  }
  if (!object->imported || object->chain.empty()) {
    return fail(function, VC_KC_STATE, "no PEM text imported");
  }
  if (index >= object->chain.size()) {
    *length = 0;
    return der == nullptr ? VC_OK : VC_KC_NO_MORE_CERTIFICATES;
  }
  X509* x509 = object->chain[index];
  const int size = i2d_X509(x509, nullptr);
  if (size <= 0) return fail(function, VC_KC_NOMEM, "the certificate does not encode");
  if (der == nullptr) {
    *length = static_cast<std::uint32_t>(size);
    return VC_OK;
  }
  if (*length < static_cast<std::uint32_t>(size)) {
    *length = static_cast<std::uint32_t>(size);
    return fail(function, VC_KC_BUFFER_TOO_SMALL, "%d bytes needed", size);
  }
  unsigned char* at = der;
  i2d_X509(x509, &at);
  *length = static_cast<std::uint32_t>(size);
  return VC_OK;
}

std::int32_t keyConvertExportPse(VcxKeyConvert* object, char* name, std::uint32_t* length) {
  const char* function = "exportPse";
  if (checked(object) == nullptr || name == nullptr || length == nullptr) {
    return fail(function, VC_KC_INVALID_ARGUMENT, "no key conversion, name or length");
  }
  if (!object->imported || object->chain.empty()) {
    return fail(function, VC_KC_STATE, "no PEM text imported");
  }
  VcPse* pse = nullptr;
  if (tessanpse_mem_new(&pse) != VC_OK) return fail(function, VC_KC_NOMEM, "out of memory");
  bool filled = true;
  if (object->key != nullptr) {
    EVP_PKEY_up_ref(object->key);
    pse->key = object->key;
  }
  X509_up_ref(object->chain.front());
  pse->own = object->chain.front();
  for (std::size_t i = 1; i < object->chain.size() && filled; ++i) {
    X509_up_ref(object->chain[i]);
    if (sk_X509_push(pse->chain, object->chain[i]) == 0) {
      X509_free(object->chain[i]);
      filled = false;
    }
  }
  std::int32_t result = VC_OK;
  try {
    result = filled ? putKcText(function, nameOf(pse), name, length)
                    : fail(function, VC_KC_NOMEM, "out of memory");
  } catch (...) {
    result = fail(function, VC_KC_NOMEM, "out of memory");
  }
  if (result == VC_OK && !holdExported(pse)) result = fail(function, VC_KC_NOMEM, "out of memory");
  if (result != VC_OK) {
    tessanpse_mem_free(pse);
    return result;
  }
  releaseExported(object->exported);  // one exported PSE per object
  object->exported = pse->number;
  trace(5, function, "exported to the memory PSE %s", name);
  return VC_OK;
}

const char* keyConvertErrorText(std::int32_t code) noexcept {
  switch (code) {
    case VC_OK:
      return "success";
    case VC_KC_NOMEM:
      return "out of memory";
    case VC_KC_NO_MORE_CERTIFICATES:
      return "no further certificate in the chain";
    case VC_KC_INVALID_ARGUMENT:
      return "invalid argument";
    case VC_KC_BUFFER_TOO_SMALL:
      return "buffer too small";
    case VC_KC_STATE:
      return "no PEM text imported";
    case VC_KC_BAD_PEM:
      return "PEM text cannot be read";
    case VC_KC_NO_CERTIFICATE:
      return "no certificate in the PEM text";
    case VC_KC_SECOND_KEY:
      return "more than one private key in the PEM text";
    case VC_KC_ENCIPHERED_KEY:
      return "enciphered private key (no password is taken)";
    case VC_KC_NO_OWN_CERTIFICATE:
      return "no certificate belongs to the private key";
    default:
      return describe(code);
  }
}

}  // namespace vaultcore::impl
