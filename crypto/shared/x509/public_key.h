// Crypto::X509::Key and Crypto::X509::PublicKey: the public key of a
// certificate (Certificate::getPublicKey), a counted object. A signature is
// checked in three steps: a hash context of one hash type, data added to it,
// the final check of the signature over the data; the caller owns the
// context from createHashContext to releaseHashContext and uses it on one
// thread.
#pragma once

#include <cstdint>

#include "crypto/shared/provider/provider_types.h"
#include "zqt/base/allocated_refcounted.h"
#include "zqt/base/smartptr_handle.h"

namespace Crypto::X509 {

class Key : public zqtc::allocated_refcounted {
 public:
  enum Algorithm : std::int32_t { RSA = 0, DSA = 1 };

  explicit Key(zqtc::allocator& a) noexcept : allocated_refcounted(a) {}

  // 0: every key here is a public key.
  virtual std::int32_t getKeyClass() const { return 0; }
  virtual Algorithm getAlgorithm() const = 0;
  // The key's length in bits.
  virtual std::uint32_t getKeyLength() const = 0;
};

class PublicKey : public Key {
 public:
  using Handle = zqtc::smartptr_handle<PublicKey>;
  // What a key keeps of one signature check; each kind of key derives its
  // own and frees it in releaseHashContext.
  struct HashContext {
    virtual ~HashContext() = default;
  };

  explicit PublicKey(zqtc::allocator& a) noexcept : Key(a) {}

  // Sets `context` to a new context for `hash`, or to null when none can
  // be made.
  virtual void createHashContext(HashContext*& context, Provider::HashType hash) = 0;
  // Adds `length` bytes of `data`; nothing without a context or data.
  virtual void updateHash(HashContext* context, const void* data, std::uint64_t length) = 0;
  // Whether `signature` is this key's signature over the data added.
  virtual bool verifyHash(HashContext* context, const void* signature, std::uint64_t length) = 0;
  // Frees the context and clears `context`; nothing when it is null.
  virtual void releaseHashContext(HashContext*& context) = 0;
};

}  // namespace Crypto::X509
