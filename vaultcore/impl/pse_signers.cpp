// Signing and signature checks by a PSE's name through signer lists
// (vaultcore_api.h, "Signer lists"): the PSE is found as the PSE commands
// find it (a memory PSE under the names' lock, or its file read), and the
// signature is the one tessanssf_sign_data makes. A signer's PIN is wiped
// when the signer goes.
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "vaultcore/impl/library_state.h"
#include "vaultcore/impl/pse_internals.h"
#include "vaultcore/impl/tls_objects.h"

VC_EXPORT std::int32_t tessanssf_sign_data(const vaultcore::VcPse* pse, const char* scheme,
                                           const char* hash, const std::uint8_t* data,
                                           std::uint32_t length, std::uint8_t* signature,
                                           std::uint32_t* size);
VC_EXPORT std::int32_t tessanssf_verify_data(const vaultcore::VcCertificate* certificate,
                                             const char* scheme, const char* hash,
                                             const std::uint8_t* data, std::uint32_t length,
                                             const std::uint8_t* signature, std::uint32_t size);
VC_EXPORT std::int32_t tessansecu_dn_get_subject(const vaultcore::VcCertificate* certificate,
                                                 std::int32_t part, char* text,
                                                 std::uint32_t* length);

namespace vaultcore {

struct VcSigner {
  std::uint32_t marker = kMarker;
  std::string identity;
  std::string pse;
  std::string pin;
  std::int32_t flags = 0;
  ~VcSigner() { impl::wipeText(pin); }
  static constexpr std::uint32_t kMarker = 0x56435347u;  // "VCSG"
};

struct VcSignerList {
  std::uint32_t marker = kMarker;
  std::vector<VcSigner*> signers;  // owned
  std::vector<std::int32_t> results;
  ~VcSignerList() {
    for (VcSigner* signer : signers) delete signer;
  }
  static constexpr std::uint32_t kMarker = 0x5643534cu;  // "VCSL"
};

}  // namespace vaultcore

using namespace vaultcore;
using namespace vaultcore::impl;

namespace {

constexpr const char* kImplicit = "<implicit>";

std::string textOf(const char* text, std::uint32_t length) {
  return text != nullptr ? std::string(text, length) : std::string();
}

// The scheme by its name and length; null for one the library does not
// know.
const char* schemeOf(const char* scheme, std::uint32_t length) noexcept {
  const std::string name = scheme != nullptr ? std::string(scheme, length) : std::string();
  if (name == VC_SCHEME_PKCS1) return VC_SCHEME_PKCS1;
  if (name == VC_SCHEME_DSA) return VC_SCHEME_DSA;
  return nullptr;
}

bool knownHash(const char* hash) noexcept {
  for (const char* name : {"SHA1", "SHA256", "SHA384", "SHA512", "MD5"}) {
    if (hash != nullptr && std::strcmp(hash, name) == 0) return true;
  }
  return false;
}

// The certificate of `pse` whose subject text is `subject`: own, chain,
// trusted; null when none.
X509* certificateNamed(const VcPse* pse, const std::string& subject) {
  std::vector<X509*> all;
  if (pse->own != nullptr) all.push_back(pse->own);
  for (const STACK_OF(X509)* list : {pse->chain, pse->trusted}) {
    for (int i = 0; list != nullptr && i < sk_X509_num(list); ++i) all.push_back(sk_X509_value(list, i));
  }
  for (X509* x509 : all) {
    char text[1024];
    std::uint32_t length = sizeof text;
    if (tessansecu_dn_get_subject(reinterpret_cast<VcCertificate*>(x509), VC_DN_TEXT, text,
                                  &length) == VC_OK &&
        subject == std::string(text, length)) {
      return x509;
    }
  }
  return nullptr;
}

}  // namespace

VC_EXPORT std::int32_t tessanssf_signer_new(const char* identity, std::uint32_t identityLength,
                                            const char* certificate,
                                            std::uint32_t certificateLength, const char* pse,
                                            std::uint32_t pseLength, const char* pin,
                                            std::uint32_t pinLength, std::int32_t flags,
                                            VcSigner** signer) {
  const char* function = "tessanssf_signer_new";
  if (signer == nullptr) return fail(function, VC_SSF_SIGNER_ERROR, "no out parameter");
  *signer = nullptr;
  if (identity == nullptr || pse == nullptr || pseLength == 0) {
    return fail(function, VC_SSF_SIGNER_ERROR, "no identity or no PSE");
  }
  if (certificate != nullptr && certificateLength != 0) {
    return fail(function, VC_SSF_SIGNER_ERROR, "a signer by certificate is not offered");
  }
  auto* made = new (std::nothrow) VcSigner;
  if (made == nullptr) return fail(function, VC_SSF_NOMEM, "out of memory");
  try {
    made->identity = textOf(identity, identityLength);
    made->pse = textOf(pse, pseLength);
    made->pin = textOf(pin, pinLength);
  } catch (...) {
    delete made;
    return fail(function, VC_SSF_NOMEM, "out of memory");
  }
  made->flags = flags;
  *signer = made;
  return VC_SSF_OK;
}

VC_EXPORT std::int32_t tessanssf_signer_list_insert(VcSignerList** list, VcSigner* signer) {
  const char* function = "tessanssf_signer_list_insert";
  if (list == nullptr || checkedTls(signer) == nullptr ||
      (*list != nullptr && checkedTls(*list) == nullptr)) {
    return fail(function, VC_SSF_SIGNER_ERROR, "no list or no signer");
  }
  VcSignerList* target = *list;
  if (target == nullptr && (target = new (std::nothrow) VcSignerList) == nullptr) {
    return fail(function, VC_SSF_NOMEM, "out of memory");
  }
  try {
    target->signers.push_back(signer);
  } catch (...) {
    if (*list == nullptr) delete target;
    return fail(function, VC_SSF_NOMEM, "out of memory");
  }
  *list = target;
  return VC_SSF_OK;
}

VC_EXPORT void tessanssf_signer_list_free(VcSignerList* list) {
  if (checkedTls(list) == nullptr) return;
  list->marker = 0;
  delete list;
}

VC_EXPORT std::int32_t tessanssf_signer_list_result(const VcSignerList* list, std::uint32_t index,
                                                    std::int32_t* code) {
  if (checkedTls(list) == nullptr || code == nullptr || index >= list->results.size()) {
    return fail("tessanssf_signer_list_result", VC_E_UNKNOWN_NAME, "no result %u", index);
  }
  *code = list->results[index];
  return VC_OK;
}

VC_EXPORT std::int32_t tessanssf_free_buffer(void* buffer) {
  OPENSSL_free(buffer);
  return VC_OK;
}

VC_EXPORT std::int32_t tessanssf_sign(const char* scheme, std::uint32_t schemeLength,
                                      const char* hash, std::uint8_t, std::uint8_t,
                                      const std::uint8_t* data, std::uint32_t length,
                                      const VcSignerList* signers, std::uint8_t** signature,
                                      std::uint32_t* size) {
  const char* function = "tessanssf_sign";
  if (signature == nullptr || size == nullptr) {
    return fail(function, VC_SSF_INTERNAL, "no out parameter");
  }
  *signature = nullptr;
  *size = 0;
  if (data == nullptr && length > 0) return fail(function, VC_SSF_NO_DATA, "no data");
  const char* known = schemeOf(scheme, schemeLength);
  if (known == nullptr || !knownHash(hash)) {
    return fail(function, VC_SSF_BAD_FORMAT, "unknown scheme or hash");
  }
  if (checkedTls(signers) == nullptr || signers->signers.empty()) {
    return fail(function, VC_SSF_SIGNER_ERROR, "no signer");
  }
  const VcSigner& signer = *signers->signers.front();
  if (signer.identity != kImplicit) {
    return fail(function, VC_SSF_SIGNER_ERROR, "unknown signer identity");
  }
  CommandPse pse;
  if (pse.open(function, signer.pse.c_str(), signer.pin.c_str(), false, false) != VC_CMD_OK) {
    return lastErrorCode() == VC_E_NOMEM ? VC_SSF_NOMEM
                                         : fail(function, VC_SSF_SIGNER_ERROR, "the PSE %s cannot be used",
                                                signer.pse.c_str());
  }
  std::uint32_t needed = 0;
  std::int32_t result = tessanssf_sign_data(pse.pse(), known, hash, data, length, nullptr, &needed);
  if (result == VC_E_BUFFER_TOO_SMALL && needed > 0) {
    auto* bytes = static_cast<std::uint8_t*>(OPENSSL_malloc(needed));
    if (bytes == nullptr) return fail(function, VC_SSF_NOMEM, "out of memory");
    result = tessanssf_sign_data(pse.pse(), known, hash, data, length, bytes, &needed);
    if (result == VC_OK) {
      *signature = bytes;
      *size = needed;
      return VC_SSF_OK;
    }
    OPENSSL_free(bytes);
  }
  switch (result) {
    case VC_E_NOMEM:
      return VC_SSF_NOMEM;
    case VC_E_NO_KEY:
      return fail(function, VC_SSF_SIGNER_ERROR, "the PSE has no private key");
    case VC_E_NOT_SUPPORTED:
      return fail(function, VC_SSF_UNKNOWN_ALGORITHM, "the key does not sign with %s", known);
    default:
      return fail(function, VC_SSF_SIGNER_NOT_OK, "the signature was not made");
  }
}

VC_EXPORT std::int32_t tessanssf_verify(const char* scheme, std::uint32_t schemeLength,
                                        const char* hash, std::uint8_t, const std::uint8_t* data,
                                        std::uint32_t length, const std::uint8_t* signature,
                                        std::uint32_t size, const char* pseName,
                                        std::uint32_t pseLength, const char* signer,
                                        std::uint32_t signerLength, VcSignerList** results) {
  const char* function = "tessanssf_verify";
  if (results == nullptr) return fail(function, VC_SSF_INTERNAL, "no out parameter");
  *results = nullptr;
  if ((data == nullptr && length > 0) || signature == nullptr) {
    return fail(function, VC_SSF_NO_DATA, "no data or no signature");
  }
  const char* known = schemeOf(scheme, schemeLength);
  if (known == nullptr || !knownHash(hash)) {
    return fail(function, VC_SSF_BAD_FORMAT, "unknown scheme or hash");
  }
  std::string name;
  std::string subject;
  try {
    name = textOf(pseName, pseLength);
    subject = textOf(signer, signerLength);
  } catch (...) {
    return fail(function, VC_SSF_NOMEM, "out of memory");
  }
  CommandPse pse;
  if (pse.open(function, name.c_str(), "", false, false) != VC_CMD_OK) {
    return lastErrorCode() == VC_E_NOMEM
               ? VC_SSF_NOMEM
               : fail(function, VC_SSF_SIGNER_ERROR, "the PSE %s cannot be used", name.c_str());
  }
  std::int32_t verdict = VC_SSF_OK;
  X509* certificate = nullptr;
  try {
    certificate = subject.empty() ? pse.pse()->own : certificateNamed(pse.pse(), subject);
  } catch (...) {
    return fail(function, VC_SSF_NOMEM, "out of memory");
  }
  if (certificate == nullptr) {
    verdict = subject.empty() ? VC_SSF_NO_CERTIFICATE : VC_SSF_UNKNOWN_SIGNER;
  } else {
    const std::int32_t checked = tessanssf_verify_data(reinterpret_cast<VcCertificate*>(certificate),
                                                       known, hash, data, length, signature, size);
    if (checked == VC_E_NOMEM) return VC_SSF_NOMEM;
    verdict = checked == VC_OK ? VC_SSF_OK : VC_SSF_SIGNER_NOT_OK;
  }
  auto* list = new (std::nothrow) VcSignerList;
  if (list == nullptr) return fail(function, VC_SSF_NOMEM, "out of memory");
  try {
    list->results.push_back(verdict);
  } catch (...) {
    delete list;
    return fail(function, VC_SSF_NOMEM, "out of memory");
  }
  *results = list;
  return VC_SSF_OK;
}
