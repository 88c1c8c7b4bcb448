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

// One text of the library (a name part, a DNS name) into `text`; false
// when the library has none.
template <class Getter>
bool readText(Getter get, zqtc::string& text) {
  char local[256];
  std::uint32_t length = sizeof local - 1;
  std::int32_t result = get(local, &length);
  if (result == vaultcore::VC_OK) {
    text.assign(local, length);
    return true;
  }
  if (result != vaultcore::VC_E_BUFFER_TOO_SMALL || length > 65536) return false;
  text.resize(length + 1);
  result = get(text.begin(), &length);
  if (result != vaultcore::VC_OK) return false;
  text.resize(length);
  return true;
}

}  // namespace

Principal::Handle Certificate::name(bool issuer) const {
  auto get = library_.function<vaultcore::tessansecu_dn_get_fn>(
      issuer ? Entry::tessansecu_dn_get_issuer : Entry::tessansecu_dn_get_subject);
  if (get == nullptr || decoded_ == nullptr) return Principal::Handle();
  zqtc::string text(get_allocator());
  zqtc::string commonName(get_allocator());
  if (!readText([&](char* out, std::uint32_t* length) {
        return get(decoded_, vaultcore::VC_DN_TEXT, out, length);
      }, text)) {
    return Principal::Handle();
  }
  const bool hasCommonName = readText(
      [&](char* out, std::uint32_t* length) {
        return get(decoded_, vaultcore::VC_DN_COMMON_NAME, out, length);
      },
      commonName);
  return Principal::create(Provider::Type::Vaultcore, text.c_str(),
                           hasCommonName ? std::optional<std::string_view>(
                                               std::in_place, commonName.data(), commonName.size())
                                         : std::nullopt,
                           get_allocator());
}

void Certificate::getDNSNames(zqtc::vector<zqtc::string>& names) const {
  names.clear();
  auto get = library_.function<vaultcore::tessansecu_cert_from_list_fn>(
      Entry::tessansecu_cert_from_list);
  if (get == nullptr || decoded_ == nullptr) return;
  zqtc::string name(get_allocator());
  for (std::uint32_t i = 0;
       readText([&](char* out, std::uint32_t* length) { return get(decoded_, i, out, length); },
                name);
       ++i) {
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

void Certificate::getAttribute(zqtc::string& value, const char* name) const {
  if (decoded_ == nullptr || name == nullptr) return;
  auto get = library_.function<vaultcore::tessansecu_cert_get_attribute_fn>(
      Entry::tessansecu_cert_get_attribute);
  if (get == nullptr) Provider::VaultcoreLib::throwNotAvailable();
  zqtc::string text(get_allocator());
  std::int32_t result = vaultcore::VC_OK;
  if (!readText(
          [&](char* out, std::uint32_t* length) {
            return result = get(decoded_, name, static_cast<std::uint32_t>(std::strlen(name)), out,
                                length);
          },
          text)) {
    if (result == vaultcore::VC_E_NOMEM) {
      zqtc::bad_alloc e(__FILE__, __LINE__, "certificate attribute");
      zqtc::raise_exception(e);
    }
    zqtc::runtime_error e(__FILE__, __LINE__, "Unable to retreive attribute '$$': $$");
    zqtc::raise_exception(e);
  }
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
      << "Got attribute " << name << ", value=" << text.c_str();
  value = text;
}

void Certificate::getAttribute(Buffer& value, const char* name) const {
  if (decoded_ == nullptr || name == nullptr) return;
  zqtc::string text(get_allocator());
  getAttribute(text, name);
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

void Certificate::getBase64Encoded(zqtc::string& text) const {
  DynamicBuffer der(get_allocator());
  getEncoded(der);
  Primitive::Base64::encode(std::as_const(der).data(), der.size(), text);
  der.clear(true);
}

}  // namespace Crypto::X509::Vaultcore
