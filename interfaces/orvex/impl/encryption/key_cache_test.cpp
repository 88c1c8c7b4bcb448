#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "interfaces/orvex/impl/encryption/key_cache.h"
#include "interfaces/orvex/impl/encryption/key_generator.h"
#include "interfaces/orvex/impl/encryption/testing/encryption_fixture.h"
#include "interfaces/orvex/keystore/key_store.h"

namespace ORVEX::ClientEncryption {
namespace {

constexpr const char* P1 = "Cache2026one";
constexpr const char* P2 = "Cache2026two";

class KeyCacheTest : public testing::EncryptionFixture {
 protected:
  KeyCacheTest() : store_(createKeyStore()), cache_(*store_) { cache_.setKeyStoreFileName(path().c_str()); }
  UUIDHandle newId() {
    UUIDHandle id;
    UUIDGenerator::generateUUID(id, zqtc::allocator::get_default(), item_);
    return id;
  }
  CipherKeyHandle columnKey() { return KeyGenerator::generateSymmetricKey(1, zqtc::allocator::get_default(), item_); }
  std::unique_ptr<KeyStore> store_;
  ClientEncryptionKeyCache cache_;
};

TEST_F(KeyCacheTest, PasswordsDecideWhoIsServedFromTheCache) {
  EXPECT_EQ(cache_.checkKeystorePassword(nullptr, item_), 1);
  EXPECT_EQ(item_.lastText(), "A password is required to open or create the key store. Opening of the Keystore failed.");
  EXPECT_EQ(cache_.checkKeystorePassword(P1, item_), 0);  // creates the store, remembers nothing
  const UUIDHandle id = newId();
  cache_.storeColumnEncryptionKeyInfo(id, columnKey(), 1, P1);
  EXPECT_FALSE(cache_.getColumnEncryptionKeyInfo(id, P1));

  EXPECT_EQ(cache_.dropColumnEncryptionKeyInfo(newId(), P1, item_), 0);  // remembers P1
  cache_.storeColumnEncryptionKeyInfo(id, columnKey(), 1, P1);
  const ColumnEncryptionKeyInfoHandle first = cache_.getColumnEncryptionKeyInfo(id, P1);
  ASSERT_TRUE(first);
  cache_.storeColumnEncryptionKeyInfo(id, columnKey(), 3, P1);
  EXPECT_EQ(cache_.getColumnEncryptionKeyInfo(id, P1).get(), first.get());  // the first record stays
  EXPECT_FALSE(cache_.getColumnEncryptionKeyInfo(id, P2));

  EXPECT_EQ(cache_.checkKeystorePassword(P2, item_), 1);
  EXPECT_EQ(item_.lastText(), "The key store password provided is incorrect. Opening of the Keystore failed.");
  EXPECT_TRUE(cache_.getColumnEncryptionKeyInfo(id, P1));  // a wrong password changes nothing
  EXPECT_EQ(cache_.dropColumnEncryptionKeyInfo(id, P1, item_), 0);
  EXPECT_FALSE(cache_.getColumnEncryptionKeyInfo(id, P1));
  EXPECT_TRUE(first);  // a handed-out record stays usable
  EXPECT_EQ(first->algorithm, 1);
}

TEST_F(KeyCacheTest, KeyPairsThroughTheKeyStore) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  item_.databaseName_ = "DB7";
  bool ok = false;
  EXPECT_TRUE(cache_.getClientKeyPairIDs(P1, item_, ok).empty());
  EXPECT_TRUE(ok);
  const UUIDHandle id = newId();
  RSAKeyPairHandle pair = KeyGenerator::generateAsymmetricKeypair(2, a, item_);
  ASSERT_TRUE(pair);
  EXPECT_EQ(cache_.storeClientKeypairInfo(id, "pair one", pair, 2, P1, item_), 0) << item_.lastText();
  EXPECT_EQ(cache_.storeClientKeypairInfo(id, "pair one", pair, 2, P1, item_), 1);
  EXPECT_EQ(item_.lastText(), "Storing of Key with UUID '" + std::string(id->toString().c_str()) +
                                  "' in the Keystore Failed. A Key with that UUID already exists.");
  const std::vector<UUIDHandle> ids = cache_.getClientKeyPairIDs(P1, item_, ok);
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(ids[0]->getLow(), id->getLow());

  // A cache of its own reads the pair from the store: the same PEM texts.
  ClientEncryptionKeyCache other(*store_);
  const ClientKeypairInfoHandle read = other.getClientKeypairInfo(id, P1, item_);
  ASSERT_TRUE(read) << item_.lastText();
  EXPECT_EQ(read->algorithm, 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(read->keyPair->getPrivateKey()), read->keyPair->getPrivateKeyLength()),
            std::string(reinterpret_cast<const char*>(pair->getPrivateKey()), pair->getPrivateKeyLength()));
  EXPECT_EQ(other.getClientKeypairInfo(id, P1, item_).get(), read.get());  // served from the cache
  KeyRecordHandle record;
  std::uint8_t bytes[16];
  id->toBytes(bytes);
  ASSERT_EQ(store_->open(P1, false), 0);
  ASSERT_EQ(store_->getKey(bytes, record, a), 0);
  EXPECT_STREQ(record->getName().c_str(), "pair one");
  EXPECT_STREQ(record->getDatabaseName().c_str(), "DB7");
  store_->close();

  EXPECT_EQ(other.dropClientKeypairInfo(id, P1, item_), 0);
  EXPECT_EQ(other.dropClientKeypairInfo(id, P1, item_), 0);  // not in the store: still 0
  EXPECT_FALSE(other.getClientKeypairInfo(id, P1, item_));
  EXPECT_EQ(item_.lastText(), "Key not found in key store. Failed to retrive a key with UUID '" +
                                  std::string(id->toString().c_str()) + "' from the keystore.");
}

// The store of a cache under test, which another writer changes once,
// after the first listing made while the store is not held (a held store
// keeps every other process's write waiting until its release): the
// writer drops the first key pair and adds two.
class WrittenBetweenListings final : public KeyStore {
 public:
  WrittenBetweenListings(KeyStore& inner, ClientEncryptionKeyCache& writer, UUIDHandle first)
      : inner_(inner), writer_(writer), first_(std::move(first)) {}
  std::int32_t open(const char* password, bool create) override { return inner_.open(password, create); }
  std::int32_t close() override { return inner_.close(); }
  std::int32_t storeKey(const std::uint8_t* id, KeyRecordHandle record) override {
    return inner_.storeKey(id, std::move(record));
  }
  std::int32_t storeKeyValues(const std::uint8_t* id, const char* name, const char* databaseName, std::int32_t type,
                              std::int32_t algorithm, const void* value, std::size_t valueLength,
                              const void* publicValue, std::size_t publicValueLength) override {
    return inner_.storeKeyValues(id, name, databaseName, type, algorithm, value, valueLength, publicValue,
                                 publicValueLength);
  }
  std::int32_t removeKey(const std::uint8_t* id) override { return inner_.removeKey(id); }
  bool containsKey(const std::uint8_t* id) override { return inner_.containsKey(id); }
  std::int32_t findKeyByName(std::uint8_t* id, const char* name, const char* database) override {
    return inner_.findKeyByName(id, name, database);
  }
  std::int32_t getKeyIDs(std::uint8_t** ids, std::size_t* count, const char* name, const char* database,
                         zqtc::allocator& allocator) override {
    return inner_.getKeyIDs(ids, count, name, database, allocator);
  }
  std::int32_t listKeyIDs(std::uint8_t* ids, std::size_t* count, const char* name, const char* database) override {
    const std::int32_t result = inner_.listKeyIDs(ids, count, name, database);
    if (holds_ == 0 && !written_) write();
    return result;
  }
  std::int32_t getKey(const std::uint8_t* id, KeyRecordHandle& record, zqtc::allocator& allocator) override {
    return inner_.getKey(id, record, allocator);
  }
  bool setFileName(const char* path) override { return inner_.setFileName(path); }
  const char* getErrorText() override { return inner_.getErrorText(); }
  std::int32_t hold() override {
    const std::int32_t result = inner_.hold();
    if (result == 0) ++holds_;
    return result;
  }
  void release() noexcept override {
    --holds_;
    inner_.release();
  }

 private:
  void write() {
    written_ = true;
    zqtc::allocator& a = zqtc::allocator::get_default();
    testing::ItemDouble item;
    ASSERT_EQ(writer_.dropClientKeypairInfo(first_, P1, item), 0) << item.lastText();
    for (const char* name : {"second", "third"}) {
      UUIDHandle id;
      UUIDGenerator::generateUUID(id, a, item);
      RSAKeyPairHandle pair = KeyGenerator::generateAsymmetricKeypair(2, a, item);
      ASSERT_EQ(writer_.storeClientKeypairInfo(id, name, pair, 2, P1, item), 0) << item.lastText();
    }
  }
  KeyStore& inner_;
  ClientEncryptionKeyCache& writer_;
  UUIDHandle first_;
  int holds_ = 0;
  bool written_ = false;
};

TEST_F(KeyCacheTest, KeyPairIdsComeFromOneStateOfTheStoreWhateverAnotherWriterDoes) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  // The ids of the store's key pairs, as 32 hexadecimal digits each.
  const auto storeState = [&] {
    std::unique_ptr<KeyStore> reader(createKeyStore());
    EXPECT_TRUE(reader->setFileName(path().c_str()));
    EXPECT_EQ(reader->open(P1, false), 0);
    std::uint8_t* ids = nullptr;
    std::size_t count = 0;
    EXPECT_EQ(reader->getKeyIDs(&ids, &count, nullptr, nullptr, a), 0);
    reader->close();
    std::vector<std::string> out;
    for (std::size_t i = 0; i < count; ++i) {
      out.emplace_back(UUID(ids + 16 * i, a).toHexString().c_str());
    }
    zqtc::allocator::deallocate(a, ids);
    return out;
  };
  const UUIDHandle first = newId();
  for (const UUIDHandle& id : {first, newId()}) {
    RSAKeyPairHandle pair = KeyGenerator::generateAsymmetricKeypair(2, a, item_);
    ASSERT_EQ(cache_.storeClientKeypairInfo(id, "first", pair, 2, P1, item_), 0) << item_.lastText();
  }
  const std::vector<std::string> before = storeState();
  std::unique_ptr<KeyStore> writerStore(createKeyStore());
  ClientEncryptionKeyCache writer(*writerStore);
  writer.setKeyStoreFileName(path().c_str());
  std::unique_ptr<KeyStore> innerStore(createKeyStore());
  WrittenBetweenListings store(*innerStore, writer, first);
  ClientEncryptionKeyCache listing(store);
  listing.setKeyStoreFileName(path().c_str());

  bool ok = false;
  std::vector<std::string> listed;
  for (const UUIDHandle& id : listing.getClientKeyPairIDs(P1, item_, ok)) {
    listed.emplace_back(id->toHexString().c_str());
  }
  ASSERT_TRUE(ok);
  const std::vector<std::string> after = storeState();
  EXPECT_TRUE(listed == before || listed == after)
      << "listed " << ::testing::PrintToString(listed) << "\nbefore " << ::testing::PrintToString(before)
      << "\nafter " << ::testing::PrintToString(after);
}

TEST_F(KeyCacheTest, StoreResultsBecomeTheirRuntimeErrors) {
  struct Case {
    std::int32_t result;
    const char* text;
  };
  for (const Case& c : {Case{1003, "Key not found in key store. t"}, Case{1005, "Failed key store file read. t"},
                        Case{1008, "Key store file is invalid or corrupt (1008). t"},
                        Case{1011, "The key store password provided is incorrect. t"},
                        Case{1012, "Failed to load the crypto provider."},
                        Case{1019, "Key store file is not owned by the current user. t"},
                        Case{1017, "An unexpected key store error occured (1017). t"}}) {
    EXPECT_EQ(cache_.defaultKSErrorHandler(c.result, item_, "t"), 1);
    EXPECT_EQ(item_.lastText(), c.text);
    EXPECT_EQ(item_.lastCode(), -10429);
  }
  EXPECT_EQ(cache_.defaultKSErrorHandler(0, item_, "t"), 0);
}

}  // namespace
}  // namespace ORVEX::ClientEncryption
