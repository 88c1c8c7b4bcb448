// Crypto::X509::CertificateStore: a named store of certificates and keys of
// one provider (a key-store file of the outside library, a system store), a
// counted object handed out through zqtc::smartptr_handle.
//
// CertificateStore::createInstance builds a store by the maker of its
// provider type, kept in a process-wide table like the TLS contexts'
// (ssl/context_factory.h): the TLS code installs the makers of its stores;
// a provider type without one has no stores here.
#pragma once

#include "crypto/shared/provider/provider_types.h"
#include "zqt/base/allocated_refcounted.h"
#include "zqt/base/smartptr_handle.h"

namespace Crypto::X509 {

class CertificateStore : public zqtc::allocated_refcounted {
 public:
  using Handle = zqtc::smartptr_handle<CertificateStore>;

  explicit CertificateStore(zqtc::allocator& a) noexcept : allocated_refcounted(a) {}

  // Makes the store usable (opens its file or system store); raises on
  // failure.
  virtual void open() = 0;

  // A new store of `provider` type for the store `name`, on `a`, not yet
  // opened. Writes "ENTER CertificateStore::createInstance (type=<type>,
  // store=<name>)" at debug level of TRACE_CRYPTO. Without a maker for the
  // type: zqtc::runtime_error "not implemented".
  static Handle createInstance(Provider::Type provider, const char* name, zqtc::allocator& a);
};

// Builds a store of one provider type for `name` on `a` and hands out its
// first reference; raises on failure.
using CertificateStoreMaker = CertificateStore* (*)(const char* name, zqtc::allocator& a);

// The maker of `provider`'s stores, or null; and replacing it (null: none),
// returning the one before. Types other than MSCrypto and Vaultcore have no
// maker (the result is null). Any thread; a replacement is seen by the next
// createInstance.
CertificateStoreMaker getCertificateStoreMaker(Provider::Type provider) noexcept;
CertificateStoreMaker setCertificateStoreMaker(Provider::Type provider,
                                               CertificateStoreMaker maker) noexcept;

}  // namespace Crypto::X509
