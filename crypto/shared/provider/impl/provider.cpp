// The defaults of the provider base class: the in-house hash contexts and
// the texts and store operations a provider without a library answers.
#include "crypto/shared/provider/provider.h"

#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/primitive/md5.h"
#include "crypto/shared/primitive/sha1.h"
#include "crypto/shared/primitive/sha256.h"

namespace Crypto::Provider {
namespace {

// The in-house hash object behind a base-class hash context.
Primitive::MAC* hashOf(HashContext context) noexcept {
  return reinterpret_cast<Primitive::MAC*>(context);
}

template <class Hash>
HashContext newHash(zqtc::allocator& a) {
  Primitive::MAC* hash = zqtc::new_object<Hash>(a);
  hash->init();
  return reinterpret_cast<HashContext>(hash);
}

}  // namespace

Provider::~Provider() = default;

const char* Provider::getLibraryVersion() const { return nullptr; }
const char* Provider::getFipsKernelVersion() const { return nullptr; }
const char* Provider::getLastErrorText() const { return nullptr; }
void Provider::releaseCertificateStore() {}

void Provider::initHash(HashContext& context, HashType type) {
  switch (type) {
    case HashType::MD5:
      context = newHash<Primitive::MD5>(allocator_);
      return;
    case HashType::SHA1:
      context = newHash<Primitive::SHA1>(allocator_);
      return;
    case HashType::SHA256:
      context = newHash<Primitive::SHA256>(allocator_);
      return;
    case HashType::SHA384:
    case HashType::SHA512:
      break;
  }
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error) << "Unknown Hash Type";
  context = nullptr;
}

void Provider::updateHash(HashContext context, const void* data, std::size_t length) {
  if (context == nullptr) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Warning)
        << "Wrong Parameters: Context is NULL";
    return;
  }
  hashOf(context)->update(data, length);
}

void Provider::finalHash(HashContext context, void* output, std::size_t outputLength) {
  if (context == nullptr || output == nullptr || outputLength == 0) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Warning) << "Wrong Parameters";
    return;
  }
  hashOf(context)->final(output, outputLength);
}

void Provider::releaseHash(HashContext& context) {
  if (context == nullptr) return;
  Primitive::MAC* hash = hashOf(context);
  void* complete = dynamic_cast<void*>(hash);
  hash->~MAC();
  zqtc::allocator::deallocate(allocator_, complete);
  context = nullptr;
}

std::size_t Provider::getHashLength(HashContext context) const {
  return context != nullptr ? hashOf(context)->getLength() : 0;
}

}  // namespace Crypto::Provider
