// ClientEncryptionKeyCache: the process's one cache of client-side
// encryption key material: the column keys connections created or
// unwrapped, the client key pairs read from or written to the key store,
// and the one key store object through which every key pair reaches the
// key store file.
//
// Rules:
// * One mutex serialises every operation, the key store's open, work and
//   close included (the cache mutex before the key store file's lock).
// * The key store is never kept open: each operation that needs it opens it
//   with the caller's password and closes it before it returns. A
//   successful open proves the password; the last password that opened it
//   is remembered, and cached keys go only to callers presenting that
//   password. The maps only grow, except through the two drop operations;
//   an insertion never replaces an entry.
// * Results are 0, or 1 after a runtime error (SQL code -10429) was
//   recorded on the caller's item. Handles handed out stay usable after an
//   entry is dropped.
// * The password is the caller's connect property
//   CLIENTSIDE_ENCRYPTION_KEYSTORE_PASSWORD as UTF-8 text, null when unset.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "basisclient/synchronization/mutex.h"
#include "interfaces/orvex/impl/encryption/keys.h"

namespace ORVEX {
class KeyStore;
}

namespace ORVEX::ClientEncryption {

class EncryptionItem;

class ColumnEncryptionKeyInfo final : public zqtc::allocated_refcounted {
 public:
  ColumnEncryptionKeyInfo(zqtc::allocator& a, std::int32_t number, CipherKeyHandle columnKey, UUIDHandle id) noexcept
      : allocated_refcounted(a), algorithm(number), key(static_cast<CipherKeyHandle&&>(columnKey)),
        keyId(static_cast<UUIDHandle&&>(id)) {}
  const std::int32_t algorithm;
  const CipherKeyHandle key;
  const UUIDHandle keyId;
};

class ClientKeypairInfo final : public zqtc::allocated_refcounted {
 public:
  ClientKeypairInfo(zqtc::allocator& a, std::int32_t number, UUIDHandle id, RSAKeyPairHandle pair) noexcept
      : allocated_refcounted(a), algorithm(number), keyId(static_cast<UUIDHandle&&>(id)),
        keyPair(static_cast<RSAKeyPairHandle&&>(pair)) {}
  const std::int32_t algorithm;
  const UUIDHandle keyId;
  const RSAKeyPairHandle keyPair;
};

using ColumnEncryptionKeyInfoHandle = zqtc::smartptr_handle<ColumnEncryptionKeyInfo>;
using ClientKeypairInfoHandle = zqtc::smartptr_handle<ClientKeypairInfo>;

class ClientEncryptionKeyCache {
 public:
  // The process's cache, made on first use with its key store object.
  static ClientEncryptionKeyCache& getInstance();
  // A cache of its own over `store` (not owned), for tests.
  explicit ClientEncryptionKeyCache(KeyStore& store) noexcept : store_(&store) {}
  ClientEncryptionKeyCache(const ClientEncryptionKeyCache&) = delete;
  ClientEncryptionKeyCache& operator=(const ClientEncryptionKeyCache&) = delete;

  // The key store file from the next open on (null: the default).
  void setKeyStoreFileName(const char* fileName);

  std::int32_t checkKeystorePassword(const char* password, const EncryptionItem& item);
  ColumnEncryptionKeyInfoHandle getColumnEncryptionKeyInfo(UUIDHandle keyId, const char* password);
  void storeColumnEncryptionKeyInfo(UUIDHandle keyId, CipherKeyHandle key, std::int32_t algorithm,
                                    const char* password);
  std::int32_t dropColumnEncryptionKeyInfo(UUIDHandle keyId, const char* password, const EncryptionItem& item);
  // One id per key of the store, in the store's order; `ok` false (nothing
  // returned) after an error.
  std::vector<UUIDHandle> getClientKeyPairIDs(const char* password, const EncryptionItem& item, bool& ok);
  ClientKeypairInfoHandle getClientKeypairInfo(UUIDHandle keyId, const char* password, const EncryptionItem& item);
  std::int32_t storeClientKeypairInfo(UUIDHandle keyId, const char* keyPairName, RSAKeyPairHandle keyPair,
                                      std::int32_t algorithm, const char* password, const EncryptionItem& item);
  std::int32_t dropClientKeypairInfo(UUIDHandle keyId, const char* password, const EncryptionItem& item);

  // The runtime error of a key store result (0 records nothing and gives 0,
  // anything else gives 1); `text` is the message's last part.
  std::int32_t defaultKSErrorHandler(std::int32_t result, const EncryptionItem& item, const char* text);

 private:
  // Opens the key store with `password` (creation allowed): its result.
  std::int32_t open(const char* password);
  bool samePassword(const char* password) const noexcept;
  void remember(const char* password);

  KeyStore* store_;  // not owned
  std::map<std::string, ColumnEncryptionKeyInfoHandle> columnKeys_;
  std::map<std::string, ClientKeypairInfoHandle> keyPairs_;
  bool passwordSet_ = false;
  std::string password_;  // the password that last opened the store
  Synchronization::Mutex mutex_;
};

}  // namespace ORVEX::ClientEncryption
