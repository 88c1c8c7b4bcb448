#include "crypto/shared/x509/mscrypto_public_key.h"

#include <algorithm>

#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/provider/mscrypto/mscrypto_api.h"
#include "crypto/shared/x509/mscrypto_certificate.h"
#include "zqt/base/stdexcept.h"

namespace Crypto::X509::MSCrypto {
namespace {

[[noreturn]] void refuse(const char* text) {
  zqtc::runtime_error e(__FILE__, __LINE__, text);
  zqtc::raise_exception(e);
}

// A hash of the layer, destroyed with the context.
struct LayerHash final : X509::PublicKey::HashContext {
  LayerHash(CryptoApi::HashHandle h, const Provider::MSCryptoAPI& t) noexcept : hash(h), table(t) {}
  ~LayerHash() override { table.entries().destroyHash(hash); }
  LayerHash(const LayerHash&) = delete;
  LayerHash& operator=(const LayerHash&) = delete;
  CryptoApi::HashHandle hash;
  const Provider::MSCryptoAPI& table;
};

LayerHash* layerHash(X509::PublicKey::HashContext* context) noexcept {
  return static_cast<LayerHash*>(context);
}

}  // namespace

PublicKey::PublicKey(const Certificate& certificate, const Provider::MSCryptoAPI& table,
                     zqtc::allocator& a)
    : X509::PublicKey(a), table_(table) {
  const CryptoApi::CertificateHandle context = certificate.getNativeHandle();
  if (context == nullptr) refuse("No certificate provided");
  const CryptoApi::FunctionSet& f = table_.entries();
  CryptoApi::ProviderHandle provider = nullptr;
  if (f.acquireContext == nullptr || !f.acquireContext(provider, CryptoApi::ProviderKind::Full)) {
    refuse("Cannot acquire security context for the container");
  }
  CryptoApi::PublicKeyHandle key = nullptr;
  if (f.importPublicKey(provider, context, key)) {
    provider_ = provider;
    key_ = key;
  } else {
    f.releaseContext(provider);
  }
}

PublicKey::~PublicKey() {
  if (key_ != nullptr) table_.entries().destroyPublicKey(key_);
  if (provider_ != nullptr) table_.entries().releaseContext(provider_);
}

PublicKey::Algorithm PublicKey::getAlgorithm() const {
  std::uint32_t algorithm = 0;
  if (key_ == nullptr || !table_.entries().publicKeyAlgorithm(key_, algorithm)) {
    refuse("Crypto type could not be determined!");
  }
  switch (algorithm) {
    case CryptoApi::ALGORITHM_DSS_SIGN:
    case CryptoApi::ALGORITHM_DH_STORE_AND_FORWARD:
      return DSA;
    case CryptoApi::ALGORITHM_RSA_SIGN:
    case CryptoApi::ALGORITHM_RSA_KEY_EXCHANGE:
      return RSA;
    default:
      refuse("Crypto Type Not Known!");
  }
}

std::uint32_t PublicKey::getKeyLength() const {
  std::uint32_t bits = 0;
  if (key_ == nullptr || !table_.entries().publicKeyLength(key_, bits)) {
    refuse("Key length could not be determined!");
  }
  return bits;
}

void PublicKey::createHashContext(HashContext*& context, Provider::HashType hash) {
  context = nullptr;
  std::uint32_t algorithm = 0;
  switch (static_cast<std::int32_t>(hash)) {
    case 0:
      algorithm = CryptoApi::ALGORITHM_MD5;
      break;
    case 1:
      algorithm = CryptoApi::ALGORITHM_SHA1;
      break;
    case 2:
      algorithm = CryptoApi::ALGORITHM_SHA256;
      break;
    case 3:
      refuse("DSA signatures currently not supported.");
    default:
      DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error) << "Unknown Hash Type!";
      return;
  }
  const CryptoApi::FunctionSet& f = table_.entries();
  CryptoApi::HashHandle made = nullptr;
  if (provider_ == nullptr || !f.createHash(provider_, algorithm, made)) return;
  try {
    context = zqtc::new_object<LayerHash>(get_allocator(), made, table_);
  } catch (...) {
    f.destroyHash(made);
    throw;
  }
}

void PublicKey::updateHash(HashContext* context, const void* data, std::uint64_t length) {
  if (context == nullptr || data == nullptr || length == 0) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Warning) << "Wrong Parameters!";
    return;
  }
  // The layer takes 32-bit lengths: longer data goes in pieces.
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (length > 0) {
    const std::uint32_t piece =
        length > 0x80000000u ? 0x80000000u : static_cast<std::uint32_t>(length);
    if (!table_.entries().hashData(layerHash(context)->hash, bytes, piece)) {
      DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error) << "Error during Update!";
      return;
    }
    bytes += piece;
    length -= piece;
  }
}

bool PublicKey::verifyHash(HashContext* context, const void* signature, std::uint64_t length) {
  if (context == nullptr || signature == nullptr || length == 0 || length > 0xFFFFFFFFu) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Warning)
        << "Wrong Parameters during validation of signature!";
    return false;
  }
  zqtc::string reversed(get_allocator());
  try {
    reversed.assign(static_cast<const char*>(signature), static_cast<std::size_t>(length));
  } catch (const zqtc::exception& e) {
    e.caught();
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error)
        << "Out-of-memory error during validation of signature!";
    return false;
  }
  std::reverse(reversed.begin(), reversed.end());
  const CryptoApi::FunctionSet& f = table_.entries();
  if (key_ != nullptr && f.verifySignature(layerHash(context)->hash,
                                           reinterpret_cast<const std::uint8_t*>(reversed.data()),
                                           static_cast<std::uint32_t>(reversed.size()), key_)) {
    return true;
  }
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error)
      << "Error during validation of signature:" << static_cast<std::uint32_t>(f.lastError());
  return false;
}

void PublicKey::releaseHashContext(HashContext*& context) {
  if (context == nullptr) return;
  LayerHash* record = layerHash(context);
  record->~LayerHash();
  zqtc::allocator::deallocate(get_allocator(), record);
  context = nullptr;
}

}  // namespace Crypto::X509::MSCrypto
