#include "crypto/shared/x509/vaultcore_certificate.h"

#include <cstring>
#include <utility>

#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/crypto_trace.h"

#include "crypto/shared/common/buffer.h"
#include "crypto/shared/primitive/base64.h"
#include "crypto/shared/provider/vaultcore/vaultcore_lib.h"
#include "crypto/shared/x509/vaultcore_public_key.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/stdexcept.h"

namespace Crypto::X509::Vaultcore {
namespace {

using Entry = Provider::VaultcoreLib::Entry;

// The longest text read from the library (a name, a DNS name, an
// attribute); a longer one counts as one the library cannot give.
constexpr std::uint32_t kLongestText = 65536;

// One text of the library (a name part, a DNS name, an attribute) into
// `text`: VC_OK, or the library's failure code. The space offered holds the
// terminator the library writes; a space too small tells the text's length,
// and the text is read again into a space one byte longer.
template <class Getter>
std::int32_t readText(Getter get, zqtc::string& text) {
  char local[256];
  std::uint32_t length = sizeof local;
  std::int32_t result = get(local, &length);
  if (result == vaultcore::VC_OK) {
    text.assign(local, length);
    return result;
  }
  if (result != vaultcore::VC_E_BUFFER_TOO_SMALL || length > kLongestText) return result;
  text.resize(length + 1);
  std::uint32_t room = length + 1;
  result = get(text.begin(), &room);
  text.resize(result == vaultcore::VC_OK && room <= length ? room : 0);
  return result;
}

[[noreturn]] void raiseRuntimeError(const char* text) {
  zqtc::runtime_error e(__FILE__, __LINE__, text);
  zqtc::raise_exception(e);
}

// The same with what a reader of the error needs to know beside its text:
// the library's result and, for an attribute, its name (the text's
// placeholders end it when it is rendered; the parameters follow it).
[[noreturn]] void raiseRuntimeError(const char* text, std::int32_t result,
                                    const char* attribute = nullptr) {
  zqtc::runtime_error e(__FILE__, __LINE__, text);
  if (attribute != nullptr) e << zqtc::msgarg_text("attribute", attribute);
  e << zqtc::msgarg_int("result", result);
  zqtc::raise_exception(e);
}

[[noreturn]] void raiseOutOfMemory(const char* what) {
  zqtc::bad_alloc e(__FILE__, __LINE__, what);
  zqtc::raise_exception(e);
}

}  // namespace

Principal::Handle Certificate::name(bool issuer) const {
  auto get = library_.function<vaultcore::tessansecu_dn_get_fn>(
      issuer ? Entry::tessansecu_dn_get_issuer : Entry::tessansecu_dn_get_subject);
  if (get == nullptr || decoded_ == nullptr) return Principal::Handle();
  zqtc::string text(get_allocator());
  if (readText([&](char* out, std::uint32_t* length) {
        return get(decoded_, vaultcore::VC_DN_TEXT, out, length);
      }, text) != vaultcore::VC_OK) {
    raiseRuntimeError(issuer ? "Unable to retreive dname for certificate issuer"
                             : "Unable to retreive dname for certificate subject");
  }
  // The name's parts: its common name, or none.
  zqtc::string commonName(get_allocator());
  const std::int32_t parts = readText(
      [&](char* out, std::uint32_t* length) {
        return get(decoded_, vaultcore::VC_DN_COMMON_NAME, out, length);
      },
      commonName);
  if (parts == vaultcore::VC_E_NOMEM) raiseOutOfMemory("certificate name");
  if (parts != vaultcore::VC_OK && parts != vaultcore::VC_E_UNKNOWN_NAME) {
    raiseRuntimeError(issuer ? "Unable to retreive certEntryList for certificate issuer: $$"
                             : "Unable to retreive certEntryList for certificate subject: $$",
                      parts);
  }
  return Principal::create(Provider::Type::Vaultcore, text.c_str(),
                           parts == vaultcore::VC_OK
                               ? std::optional<std::string_view>(std::in_place, commonName.data(),
                                                                 commonName.size())
                               : std::nullopt,
                           get_allocator());
}

void Certificate::getDNSNames(zqtc::vector<zqtc::string>& names) const {
  names.clear();
  auto get = library_.function<vaultcore::tessansecu_cert_from_list_fn>(
      Entry::tessansecu_cert_from_list);
  if (get == nullptr || decoded_ == nullptr) return;
  zqtc::string name(get_allocator());
  for (std::uint32_t i = 0;; ++i) {
    const std::int32_t result = readText(
        [&](char* out, std::uint32_t* length) { return get(decoded_, i, out, length); }, name);
    if (result == vaultcore::VC_E_UNKNOWN_NAME) return;  // past the last
    if (result != vaultcore::VC_OK) {
      names.clear();
      if (result == vaultcore::VC_E_NOMEM) raiseOutOfMemory("certificate DNS names");
      raiseRuntimeError("Unable to retreive dnsnames: $$", result);
    }
    names.push_back(name);
  }
}

Certificate::~Certificate() {
  if (decoded_ == nullptr) return;
  if (auto release =
          library_.function<vaultcore::tessansecu_free_cert_fn>(Entry::tessansecu_free_cert)) {
    release(decoded_);
  }
}

std::int32_t Certificate::readAttribute(const char* name, zqtc::string& text) const {
  auto get = library_.function<vaultcore::tessansecu_cert_get_attribute_fn>(
      Entry::tessansecu_cert_get_attribute);
  if (get == nullptr) Provider::VaultcoreLib::throwNotAvailable();
  const std::int32_t result = readText(
      [&](char* out, std::uint32_t* length) {
        return get(decoded_, name, static_cast<std::uint32_t>(std::strlen(name)), out, length);
      },
      text);
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
      << "Got attribute " << name << ", value=" << text.c_str();
  if (result == vaultcore::VC_E_NOMEM) raiseOutOfMemory("certificate attribute");
  return result;
}

void Certificate::getAttribute(zqtc::string& value, const char* name) const {
  if (decoded_ == nullptr || name == nullptr) return;
  zqtc::string text(get_allocator());
  if (const std::int32_t result = readAttribute(name, text); result != vaultcore::VC_OK) {
    raiseRuntimeError("Unable to retreive attribute '$$': $$", result, name);
  }
  value = text;
}

void Certificate::getAttribute(Buffer& value, const char* name) const {
  if (decoded_ == nullptr || name == nullptr) return;
  zqtc::string text(get_allocator());
  if (const std::int32_t result = readAttribute(name, text); result != vaultcore::VC_OK) {
    raiseRuntimeError("Unable to retreive attribute $$: $$", result, name);
  }
  value.resize(text.size(), false, false);
  if (!text.empty()) std::memcpy(value.data(), text.data(), text.size());
  value.setSizeUsed(text.size());
}

PublicKey::Handle Certificate::getPublicKey() const {
  if (decoded_ == nullptr) return PublicKey::Handle();
  try {
    return PublicKey::Handle::adopt(zqtc::new_object<Vaultcore::PublicKey>(
        get_allocator(), *this, decoded_, library_, get_allocator()));
  } catch (const zqtc::bad_alloc& e) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error) << "Out of memory: " << e.what();
    e.caught();
    return PublicKey::Handle();
  }
}

void Certificate::getEncoded(Buffer& der) const {
  if (decoded_ == nullptr) return;
  der.clear(false);
  auto encodeCert =
      library_.function<vaultcore::tessansecu_encode_cert_fn>(Entry::tessansecu_encode_cert);
  if (encodeCert == nullptr) return;
  std::uint32_t length = 0;
  encodeCert(decoded_, vaultcore::VC_CERT_FORMAT_DER, nullptr, &length);  // tells the length
  if (length == 0) return;
  der.resize(length, false, false);
  if (encodeCert(decoded_, vaultcore::VC_CERT_FORMAT_DER, der.data(), &length) ==
      vaultcore::VC_OK) {
    der.setSizeUsed(length);
  } else {
    der.clear(false);
  }
}

void Certificate::getEncodedBase64(zqtc::string& text) const {
  DynamicBuffer der(get_allocator());
  getEncoded(der);
  Primitive::Base64::encode(std::as_const(der).data(), der.size(), text);
  der.clear(true);
}

}  // namespace Crypto::X509::Vaultcore
