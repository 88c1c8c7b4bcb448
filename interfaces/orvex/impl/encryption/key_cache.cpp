#include "interfaces/orvex/impl/encryption/key_cache.h"

#include <cstring>

#include "crypto/shared/common/wipe_memory.h"
#include "interfaces/orvex/impl/encryption/algorithms.h"
#include "interfaces/orvex/impl/encryption/encryption_item.h"
#include "interfaces/orvex/impl/encryption/key_generator.h"
#include "interfaces/orvex/impl/error_codes/runtime_error_table.h"
#include "interfaces/orvex/keystore/key_store.h"
#include "interfaces/orvex/keystore/object_store.h"
#include "interfaces/orvex/keystore/store_hold.h"
#include "zqt/base/bad_alloc.h"

namespace ORVEX::ClientEncryption {
namespace {

namespace K = KeyStoreResult;
namespace R = ObjectStoreResult;

constexpr const char* OPEN_FAILED_TEXT = "Opening of the Keystore failed.";

// Holds the mutex for a scope.
class Locked {
 public:
  explicit Locked(Synchronization::Mutex& mutex) noexcept : mutex_(mutex) { mutex_.lock(); }
  ~Locked() { mutex_.unlock(); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  Synchronization::Mutex& mutex_;
};

// Closes the key store on every way out of an operation that opened it.
class Opened {
 public:
  explicit Opened(KeyStore& store) noexcept : store_(store) {}
  ~Opened() { store_.close(); }
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;

 private:
  KeyStore& store_;
};

std::string idText(const UUIDHandle& id) { return id ? std::string(id->toString().c_str()) : std::string(); }

void wipe(std::string& text) noexcept {
  if (!text.empty()) Crypto::wipeMemory(text.data(), text.size());
  text.clear();
}

}  // namespace

ClientEncryptionKeyCache& ClientEncryptionKeyCache::getInstance() {
  static KeyStore* store = createKeyStore();
  static ClientEncryptionKeyCache* cache = new ClientEncryptionKeyCache(*store);
  return *cache;
}

void ClientEncryptionKeyCache::setKeyStoreFileName(const char* fileName) {
  Locked locked(mutex_);
  store_->setFileName(fileName);
}

std::int32_t ClientEncryptionKeyCache::open(const char* password) {
  return store_->open(password == nullptr ? "" : password, true);
}

bool ClientEncryptionKeyCache::samePassword(const char* password) const noexcept {
  return passwordSet_ && password != nullptr && password_ == password;
}

void ClientEncryptionKeyCache::remember(const char* password) {
  if (samePassword(password)) return;
  wipe(password_);
  passwordSet_ = false;
  if (password == nullptr) return;
  password_.assign(password);
  passwordSet_ = true;
}

std::int32_t ClientEncryptionKeyCache::defaultKSErrorHandler(std::int32_t result, const EncryptionItem& item,
                                                             const char* text) {
  if (result == 0) return 0;
  const char* t = text == nullptr ? "" : text;
  switch (result) {
    case R::NOT_FOUND:
    case K::NOT_FOUND:
      item.setRuntimeError(RuntimeError::KEY_NOT_IN_KEY_STORE, t);
      break;
    case R::READ_FAILED:
      item.setRuntimeError(RuntimeError::KEY_STORE_READ_FAILED, t);
      break;
    case R::WRITE_FAILED:
      item.setRuntimeError(RuntimeError::KEY_STORE_WRITE_FAILED, t);
      break;
    case R::OPEN_FAILED:
    case K::OPEN_FAILED: {
      const char* fileError = store_->getErrorText();
      item.setRuntimeError(RuntimeError::KEY_STORE_OPEN_FAILED, fileError == nullptr ? "" : fileError, t);
      break;
    }
    case R::INVALID_STORE:
    case R::HMAC_MISMATCH:
    case K::INVALID_RECORD:
    case K::FIELD_MISSING:
      item.setRuntimeError(RuntimeError::KEY_STORE_CORRUPT, result, t);
      break;
    case R::WRONG_PASSWORD:
    case R::PASSWORD_NOT_EXPECTED:
      item.setRuntimeError(RuntimeError::KEY_STORE_WRONG_PASSWORD, t);
      break;
    case R::PASSWORD_REQUIRED:
    case K::PASSWORD_REQUIRED:
      item.setRuntimeError(RuntimeError::KEY_STORE_PASSWORD_REQUIRED, t);
      break;
    case R::NO_CRYPTO_PROVIDER:
      item.setRuntimeError(RuntimeError::CRYPTO_PROVIDER_NOT_LOADED);
      break;
    case R::UNSUPPORTED_VERSION:
      item.setRuntimeError(RuntimeError::KEY_STORE_UNKNOWN_VERSION, t);
      break;
    case R::WEAK_PASSWORD:
      item.setRuntimeError(RuntimeError::KEY_STORE_WEAK_PASSWORD, t);
      break;
    case R::NOT_OWNED:
      item.setRuntimeError(RuntimeError::KEY_STORE_NOT_OWNED, t);
      break;
    default:
      item.setRuntimeError(RuntimeError::KEY_STORE_UNEXPECTED_ERROR, result, t);
  }
  return 1;
}

std::int32_t ClientEncryptionKeyCache::checkKeystorePassword(const char* password, const EncryptionItem& item) {
  Locked locked(mutex_);
  const std::int32_t result = open(password);
  if (result == 0) {
    store_->close();
    return 0;
  }
  return defaultKSErrorHandler(result, item, OPEN_FAILED_TEXT);
}

ColumnEncryptionKeyInfoHandle ClientEncryptionKeyCache::getColumnEncryptionKeyInfo(UUIDHandle keyId,
                                                                                   const char* password) {
  Locked locked(mutex_);
  if (!samePassword(password)) return {};
  const auto found = columnKeys_.find(idText(keyId));
  return found == columnKeys_.end() ? ColumnEncryptionKeyInfoHandle() : found->second;
}

void ClientEncryptionKeyCache::storeColumnEncryptionKeyInfo(UUIDHandle keyId, CipherKeyHandle key,
                                                            std::int32_t algorithm, const char* password) {
  Locked locked(mutex_);
  if (!samePassword(password)) return;
  const std::string text = idText(keyId);
  if (columnKeys_.count(text) != 0) return;
  zqtc::allocator& a = zqtc::allocator::get_default();
  columnKeys_.emplace(text, ColumnEncryptionKeyInfoHandle::adopt(zqtc::new_object<ColumnEncryptionKeyInfo>(
                                a, a, algorithm, static_cast<CipherKeyHandle&&>(key), static_cast<UUIDHandle&&>(keyId))));
}

std::int32_t ClientEncryptionKeyCache::dropColumnEncryptionKeyInfo(UUIDHandle keyId, const char* password,
                                                                   const EncryptionItem& item) {
  Locked locked(mutex_);
  const std::int32_t result = open(password);
  if (result != 0) return defaultKSErrorHandler(result, item, OPEN_FAILED_TEXT);
  Opened opened(*store_);
  remember(password);
  columnKeys_.erase(idText(keyId));
  return 0;
}

std::vector<UUIDHandle> ClientEncryptionKeyCache::getClientKeyPairIDs(const char* password,
                                                                      const EncryptionItem& item, bool& ok) {
  ok = false;
  Locked locked(mutex_);
  const std::int32_t result = open(password);
  if (result != 0) {
    defaultKSErrorHandler(result, item, OPEN_FAILED_TEXT);
    return {};
  }
  Opened opened(*store_);
  remember(password);
  // The count and the ids it sizes are read under one hold of the store,
  // so that another process's write between them cannot give a list of
  // neither state.
  const StoreHold<KeyStore> held(*store_);
  if (held.result() != 0) return {};
  try {
    std::size_t count = 0;
    if (store_->listKeyIDs(nullptr, &count, nullptr, nullptr) != 0) return {};
    std::vector<std::uint8_t> ids(count * 16 + 1);
    if (store_->listKeyIDs(ids.data(), &count, nullptr, nullptr) != 0) return {};
    std::vector<UUIDHandle> out;
    zqtc::allocator& a = zqtc::allocator::get_default();
    for (std::size_t i = 0; i < count; ++i) {
      out.push_back(UUIDHandle::adopt(zqtc::new_object<UUID>(a, ids.data() + 16 * i, a)));
    }
    ok = true;
    return out;
  } catch (const zqtc::bad_alloc& e) {
    e.set_handled();
    item.error().addMemoryAllocationFailed(16);
    return {};
  }
}

ClientKeypairInfoHandle ClientEncryptionKeyCache::getClientKeypairInfo(UUIDHandle keyId, const char* password,
                                                                       const EncryptionItem& item) {
  Locked locked(mutex_);
  const std::string text = idText(keyId);
  if (samePassword(password)) {
    const auto found = keyPairs_.find(text);
    if (found != keyPairs_.end()) return found->second;
  }
  const std::int32_t result = open(password);
  if (result != 0) {
    defaultKSErrorHandler(result, item, OPEN_FAILED_TEXT);
    return {};
  }
  Opened opened(*store_);
  remember(password);
  try {
    std::uint8_t id[16];
    keyId->toBytes(id);
    KeyRecordHandle record;
    zqtc::allocator& a = zqtc::allocator::get_default();
    const std::int32_t read = store_->getKey(id, record, a);
    if (read != 0) {
      const std::string message = "Failed to retrive a key with UUID '" + text + "' from the keystore.";
      defaultKSErrorHandler(read, item, message.c_str());
      return {};
    }
    const std::int32_t algorithm = getAlgorithmFromKeyStore(record->getAlgorithm());
    std::size_t publicLength = 0;
    std::size_t privateLength = 0;
    Conversion::OwnedBytes publicText = KeyGenerator::createEncodedKey(
        ALGORITHM_RSA_OAEP_2048, record->getPublicValue().data(), record->getPublicValue().size(), publicLength,
        item, KEY_PART_PUBLIC);
    if (publicText.data() == nullptr || publicLength == 0) return {};
    Conversion::OwnedBytes privateText = KeyGenerator::createEncodedKey(
        ALGORITHM_RSA_OAEP_2048, record->getPrivateValue().data(), record->getPrivateValue().size(), privateLength,
        item, KEY_PART_PRIVATE);
    if (privateText.data() == nullptr || privateLength == 0) return {};
    RSAKeyPairHandle pair = RSAKeyPairHandle::adopt(zqtc::new_object<RSAKeyPair>(
        a, a, copyBytes(a, publicText.data(), publicLength), publicLength, copyBytes(a, privateText.data(), privateLength),
        privateLength));
    Crypto::wipeMemory(privateText.block(), privateLength);
    ClientKeypairInfoHandle info = ClientKeypairInfoHandle::adopt(
        zqtc::new_object<ClientKeypairInfo>(a, a, algorithm, static_cast<UUIDHandle&&>(keyId), pair));
    keyPairs_.emplace(text, info);
    return info;
  } catch (const zqtc::bad_alloc& e) {
    e.set_handled();
    item.error().addMemoryAllocationFailed(16);
    return {};
  }
}

std::int32_t ClientEncryptionKeyCache::storeClientKeypairInfo(UUIDHandle keyId, const char* keyPairName,
                                                              RSAKeyPairHandle keyPair, std::int32_t algorithm,
                                                              const char* password, const EncryptionItem& item) {
  Locked locked(mutex_);
  const std::int32_t result = open(password);
  if (result != 0) return defaultKSErrorHandler(result, item, OPEN_FAILED_TEXT);
  Opened opened(*store_);
  if (password != nullptr && !samePassword(password)) remember(password);
  const std::string text = idText(keyId);
  zqtc::allocator& a = zqtc::allocator::get_default();
  if (keyPairs_.count(text) == 0) {
    keyPairs_.emplace(text, ClientKeypairInfoHandle::adopt(
                                zqtc::new_object<ClientKeypairInfo>(a, a, algorithm, keyId, keyPair)));
  }
  std::size_t publicLength = 0;
  std::size_t privateLength = 0;
  Conversion::OwnedBytes publicBytes = KeyGenerator::getRawKeyBytesFromPemEncodedKey(
      ALGORITHM_RSA_OAEP_2048, reinterpret_cast<const char*>(keyPair->getPublicKey()),
      keyPair->getPublicKeyLength() + 1, publicLength, item, KEY_PART_PUBLIC);
  Conversion::OwnedBytes privateBytes =
      publicBytes.data() != nullptr && publicLength > 0 && keyPair->getPrivateKey() != nullptr
          ? KeyGenerator::getRawKeyBytesFromPemEncodedKey(
                ALGORITHM_RSA_OAEP_2048, reinterpret_cast<const char*>(keyPair->getPrivateKey()),
                keyPair->getPrivateKeyLength() + 1, privateLength, item, KEY_PART_PRIVATE)
          : Conversion::OwnedBytes();
  struct WipePrivate {
    Conversion::OwnedBytes& bytes;
    std::size_t length;
    ~WipePrivate() {
      if (bytes.block() != nullptr) Crypto::wipeMemory(bytes.block(), length);
    }
  } wipePrivate{privateBytes, privateLength};
  if (publicLength == 0 || privateLength == 0) {
    item.setRuntimeError(RuntimeError::KEY_STORING_FAILED, text.c_str());
    return 1;
  }
  std::uint8_t id[16];
  keyId->toBytes(id);
  const std::int32_t stored = store_->storeKeyValues(id, keyPairName == nullptr ? "" : keyPairName,
                                                     item.databaseName(), KEY_TYPE_KEY_PAIR,
                                                     getKeyStoreAlgorithm(algorithm), privateBytes.data(),
                                                     privateLength, publicBytes.data(), publicLength);
  if (stored == 0) return 0;
  if (stored == K::ALREADY_EXISTS) {
    item.setRuntimeError(RuntimeError::KEY_ALREADY_EXISTS, text.c_str());
    return 1;
  }
  const std::string message = "Storing of key with UUID '" + text + "' in the key store failed.";
  defaultKSErrorHandler(stored, item, message.c_str());
  return 1;
}

std::int32_t ClientEncryptionKeyCache::dropClientKeypairInfo(UUIDHandle keyId, const char* password,
                                                             const EncryptionItem& item) {
  Locked locked(mutex_);
  const std::int32_t result = open(password);
  if (result != 0) return defaultKSErrorHandler(result, item, OPEN_FAILED_TEXT);
  Opened opened(*store_);
  remember(password);
  const std::string text = idText(keyId);
  keyPairs_.erase(text);
  std::uint8_t id[16];
  keyId->toBytes(id);
  const std::int32_t removed = store_->removeKey(id);
  if (removed == 0 || removed == K::NOT_FOUND) return 0;
  const std::string message = "Removal of key with UUID '" + text + "' from the key store failed.";
  defaultKSErrorHandler(removed, item, message.c_str());
  return 1;
}

}  // namespace ORVEX::ClientEncryption
