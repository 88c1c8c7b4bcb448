#include <gtest/gtest.h>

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
