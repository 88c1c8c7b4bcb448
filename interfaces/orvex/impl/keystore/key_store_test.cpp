#include <gtest/gtest.h>

#include <cstring>
#include <array>
#include <memory>
#include <string>

#include "interfaces/orvex/impl/keystore/key_pattern.h"
#include "interfaces/orvex/impl/keystore/testing/store_fixture.h"
#include "interfaces/orvex/keystore/key_id.h"
#include "interfaces/orvex/keystore/key_record.h"
#include "interfaces/orvex/keystore/key_store.h"
#include "interfaces/orvex/keystore/object_store.h"

namespace ORVEX {
namespace {

namespace K = KeyStoreResult;
using testing::Bytes;

constexpr const char* KEY_STORE_PASSWORD = "Winter2026q";

TEST(KeyIdTest, TextIsLowerCaseGroupsAndReadsEitherCase) {
  std::uint8_t id[16];
  for (int i = 0; i < 16; ++i) id[i] = static_cast<std::uint8_t>(i);
  char text[37];
  EXPECT_FALSE(formatKeyId(text, 36, id, 16));
  EXPECT_FALSE(formatKeyId(text, 37, id, 15));
  ASSERT_TRUE(formatKeyId(text, 37, id, 16));
  EXPECT_STREQ(text, "00010203-0405-0607-0809-0a0b0c0d0e0f");
  std::uint8_t back[16] = {};
  std::size_t size = 16;
  ASSERT_TRUE(parseKeyId(back, &size, "00010203-0405-0607-0809-0A0B0C0D0E0F", 36));
  EXPECT_EQ(std::memcmp(back, id, 16), 0);
  for (const char* bad : {"00010203-0405-0607-0809-0a0b0c0d0e0", "00010203-0405-0607-0809-0a0b0c0d0e0g",
                          "000102030-405-0607-0809-0a0b0c0d0e0f", "00010203+0405-0607-0809-0a0b0c0d0e0f"}) {
    size = 16;
    EXPECT_FALSE(parseKeyId(back, &size, bad, std::strlen(bad))) << bad;
  }
  size = 15;
  EXPECT_FALSE(parseKeyId(back, &size, text, 36));
  std::uint8_t out[2];
  std::size_t written = 0;
  EXPECT_FALSE(decodeHex("abc", 3, out, 2, &written));
  EXPECT_FALSE(decodeHex("abcdef", 6, out, 2, &written));
  EXPECT_TRUE(decodeHex("aBcD", 4, out, 2, &written));
  EXPECT_EQ(written, 2u);
  EXPECT_EQ(out[1], 0xCD);
}

TEST(KeyPatternTest, WildcardsEscapesAndCase) {
  struct Case {
    const char* pattern;
    const char* value;
    bool matches;
  };
  for (const Case& c : {Case{"*", "", true}, Case{"*", "*", true}, Case{"*", "a*b", true},
                        Case{"a\\*", "a*", true}, Case{"a\\*", "ab", false}, Case{"a\\*", "a\\*", false},
                        Case{"a\\b", "a\\b", true}, Case{"a?c", "abc", true}, Case{"a?c", "ac", false},
                        Case{"A*", "abc", false}, Case{"*c", "abc", true}, Case{"a*c*e", "abcxxe", true},
                        Case{"a*c*e", "abxe", false}, Case{"\\?", "?", true}, Case{"\\?", "x", false},
                        Case{"", "", true}, Case{"", "a", false}, Case{"**", "xyz", true}}) {
    EXPECT_EQ(matchesPattern(c.pattern, c.value, std::strlen(c.value)), c.matches)
        << c.pattern << " on " << c.value;
  }
}

TEST(KeyRecordTest, EncodingAndItsDamage) {
  Crypto::DynamicBuffer record;
  encodeKeyRecord(record, "key one", nullptr, 1, 1, "\x01\x02", 2, "\x03", 1);
  const std::string expected = std::string("\x04\0\0\0Name\x07\0\0\0key one", 19) +
                               std::string("\x04\0\0\0Type\x07\0\0\0KeyPair", 19) +
                               std::string("\x09\0\0\0Algorithm\x0d\0\0\0RSA-OAEP-2048", 30) +
                               std::string("\x05\0\0\0Value\x02\0\0\0\x01\x02", 15) +
                               std::string("\x0b\0\0\0PublicValue\x01\0\0\0\x03", 20) + std::string(4, '\0');
  ASSERT_EQ(std::string(reinterpret_cast<const char*>(record.data()), record.size()), expected);
  zqtc::allocator& a = zqtc::allocator::get_default();
  KeyRecord decoded(a);
  decoded.add_ref();
  EXPECT_EQ(decodeKeyRecord(record.data(), record.size(), decoded), K::OK);
  EXPECT_STREQ(decoded.getName().c_str(), "key one");
  EXPECT_EQ(decoded.getType(), 1);
  EXPECT_EQ(decoded.getAlgorithm(), 1);
  EXPECT_EQ(decoded.getPrivateValue().size(), 2u);
  EXPECT_EQ(decoded.getPublicValue().size(), 1u);
  // Every shorter record is cut inside a field (2005) or, when cut right
  // after a whole field, lacks its end mark (2005) or a required field.
  for (std::size_t n = 0; n + 4 < record.size(); ++n) {
    KeyRecord cut(a);
    cut.add_ref();
    EXPECT_EQ(decodeKeyRecord(record.data(), n, cut), K::INVALID_RECORD) << n;
  }
  encodeKeyRecord(record, nullptr, "db", 0, 0, "v", 1, nullptr, 0);
  KeyRecord unknown(a);
  unknown.add_ref();
  EXPECT_EQ(decodeKeyRecord(record.data(), record.size(), unknown), K::OK);
  EXPECT_EQ(unknown.getType(), 0);
  EXPECT_STREQ(unknown.getDatabaseName().c_str(), "db");
  const std::string noType = std::string("\x05\0\0\0Value\x01\0\0\0v", 14) + std::string(4, '\0');
  EXPECT_EQ(decodeKeyRecord(reinterpret_cast<const std::uint8_t*>(noType.data()), noType.size(), unknown),
            K::FIELD_MISSING);
  const std::string longType = std::string("\x04\0\0\0Type\x80\0\0\0", 12) + std::string(128, 'x') +
                               std::string(4, '\0');
  EXPECT_EQ(decodeKeyRecord(reinterpret_cast<const std::uint8_t*>(longType.data()), longType.size(), unknown),
            K::VALUE_TOO_LONG);
  // A name with a zero byte in it was never written by the encoder, which
  // takes names as texts: decoded, it would change when written again.
  for (const char* field : {"Name", "DatabaseName"}) {
    const std::string name(field);
    const std::string zeroInName = std::string(1, static_cast<char>(name.size())) +
                                   std::string(3, '\0') + name + std::string("\x03\0\0\0a\0b", 7) +
                                   std::string("\x05\0\0\0Value\x01\0\0\0v", 14) +
                                   std::string(4, '\0');
    KeyRecord zero(a);
    zero.add_ref();
    EXPECT_EQ(decodeKeyRecord(reinterpret_cast<const std::uint8_t*>(zeroInName.data()),
                              zeroInName.size(), zero),
              K::INVALID_RECORD)
        << field;
  }
  std::string many;
  for (int i = 0; i < 63; ++i) many += std::string("\x01\0\0\0x\0\0\0\0", 9);
  EXPECT_EQ(decodeKeyRecord(reinterpret_cast<const std::uint8_t*>(many.data()), many.size(), unknown),
            K::INVALID_RECORD);
}

class KeyStoreTest : public testing::StoreFixture {
 protected:
  KeyStoreTest() : store_(createKeyStore()) { store_->setFileName(path().c_str()); }
  static std::array<std::uint8_t, 16> id(std::uint8_t n) {
    std::array<std::uint8_t, 16> bytes{};
    bytes[15] = n;
    return bytes;
  }
  std::int32_t add(std::uint8_t n, const char* name, const char* database = nullptr) {
    return store_->storeKeyValues(id(n).data(), name, database, 1, 1, "private", 7, "public", 6);
  }
  std::unique_ptr<KeyStore> store_;
};

TEST_F(KeyStoreTest, OpeningAsksForAPasswordWhereOneIsNeeded) {
  EXPECT_EQ(store_->open(nullptr, true), K::PASSWORD_REQUIRED);
  EXPECT_EQ(store_->open("", true), K::PASSWORD_REQUIRED);
  EXPECT_EQ(store_->open(KEY_STORE_PASSWORD, false), K::OPEN_FAILED);
  EXPECT_EQ(add(1, "x"), K::NOT_OPEN);
  ASSERT_EQ(store_->open(KEY_STORE_PASSWORD, true), K::OK);
  EXPECT_EQ(store_->open(KEY_STORE_PASSWORD, true), K::ALREADY_OPEN);
  store_->close();
  EXPECT_EQ(store_->open(nullptr, false), ObjectStoreResult::PASSWORD_REQUIRED);
  EXPECT_EQ(store_->open("Winter2026r", false), ObjectStoreResult::WRONG_PASSWORD);
  EXPECT_EQ(store_->open(KEY_STORE_PASSWORD, false), K::OK);
}

TEST_F(KeyStoreTest, KeysByIdAndByNamePattern) {
  ASSERT_EQ(store_->open(KEY_STORE_PASSWORD, true), K::OK);
  std::uint8_t* ids = reinterpret_cast<std::uint8_t*>(1);
  std::size_t count = 5;
  EXPECT_EQ(store_->getKeyIDs(&ids, &count, nullptr, nullptr, zqtc::allocator::get_default()), K::OK);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(ids, reinterpret_cast<std::uint8_t*>(1));

  ASSERT_EQ(add(1, "alpha", "DB1"), K::OK);
  ASSERT_EQ(add(2, "a*b"), K::OK);
  ASSERT_EQ(add(3, nullptr), K::OK);
  ASSERT_EQ(add(4, "*"), K::OK);
  EXPECT_EQ(add(1, "other"), K::ALREADY_EXISTS);
  EXPECT_EQ(store_->storeKeyValues(id(9).data(), "x", nullptr, 0, 1, "v", 1, nullptr, 0), K::BAD_ARGUMENT);
  EXPECT_EQ(store_->storeKeyValues(id(9).data(), "x", nullptr, 1, 1, "v", 0, nullptr, 0), K::BAD_ARGUMENT);

  auto matching = [&](const char* name, const char* database) {
    std::size_t n = 0;
    EXPECT_EQ(store_->listKeyIDs(nullptr, &n, name, database), K::OK);
    std::string found;
    std::uint8_t buffer[16 * 8];
    EXPECT_EQ(store_->listKeyIDs(buffer, &n, name, database), K::OK);
    for (std::size_t i = 0; i < n; ++i) found += std::to_string(buffer[16 * i + 15]);
    return found;
  };
  EXPECT_EQ(matching(nullptr, nullptr), "1234");
  EXPECT_EQ(matching("*", nullptr), "124");  // a key without a name matches no pattern
  EXPECT_EQ(matching("a\\*b", nullptr), "2");
  EXPECT_EQ(matching("\\*", nullptr), "4");
  EXPECT_EQ(matching("*", "DB?"), "1");
  EXPECT_EQ(matching("nothing", nullptr), "");
  std::uint8_t found[16];
  EXPECT_EQ(store_->findKeyByName(found, "a?b", nullptr), K::OK);
  EXPECT_EQ(found[15], 2);
  EXPECT_EQ(store_->findKeyByName(found, "zzz", nullptr), K::NOT_FOUND);

  KeyRecordHandle record;
  ASSERT_EQ(store_->getKey(id(1).data(), record, zqtc::allocator::get_default()), K::OK);
  EXPECT_STREQ(record->getIdText(), "00000000-0000-0000-0000-000000000001");
  EXPECT_STREQ(record->getName().c_str(), "alpha");
  EXPECT_STREQ(record->getDatabaseName().c_str(), "DB1");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record->getPrivateValue().data()), 7), "private");
  EXPECT_EQ(store_->getKey(id(7).data(), record, zqtc::allocator::get_default()), K::NOT_FOUND);

  EXPECT_TRUE(store_->containsKey(id(2).data()));
  EXPECT_EQ(store_->removeKey(id(2).data()), K::OK);
  EXPECT_EQ(store_->removeKey(id(2).data()), K::NOT_FOUND);
  EXPECT_FALSE(store_->containsKey(id(2).data()));
  store_->close();

  // A record stored through storeKey comes back the same.
  ASSERT_EQ(store_->open(KEY_STORE_PASSWORD, false), K::OK);
  KeyRecordHandle copy = KeyRecordHandle::adopt(
      zqtc::new_object<KeyRecord>(zqtc::allocator::get_default(), zqtc::allocator::get_default()));
  ASSERT_TRUE(copy->setIdFromText("00000000-0000-0000-0000-0000000000AA", 36));
  EXPECT_STREQ(copy->getIdText(), "00000000-0000-0000-0000-0000000000aa");
  copy->setName("copy", 4);
  copy->setType(1);
  copy->setAlgorithm(1);
  copy->setPrivateValue("p", 1);
  ASSERT_EQ(store_->storeKey(copy->getId(), copy), K::OK);
  EXPECT_EQ(matching("copy", nullptr), "170");
}

// While another process holds the store, a walk over the keys fails with
// the lock's error: it never reports no keys, or no match, for a store it
// could not read. A key store's hold keeps that other process's walks out
// in turn.
TEST_F(KeyStoreTest, AWalkThatCannotHaveTheLockFailsAndNeverFindsNothing) {
  const testing::ShortLockWait wait;
  EXPECT_EQ(store_->hold(), K::NOT_OPEN);
  ASSERT_EQ(store_->open(KEY_STORE_PASSWORD, true), K::OK);
  ASSERT_EQ(add(1, "alpha"), K::OK);
  std::unique_ptr<KeyStore> other(createKeyStore());
  other->setFileName(path().c_str());
  ASSERT_EQ(other->open(KEY_STORE_PASSWORD, false), K::OK);
  ASSERT_EQ(other->hold(), K::OK);
  std::size_t count = 7;
  EXPECT_EQ(store_->listKeyIDs(nullptr, &count, nullptr, nullptr), ObjectStoreResult::READ_FAILED);
  std::uint8_t* ids = nullptr;
  EXPECT_EQ(store_->getKeyIDs(&ids, &count, nullptr, nullptr, zqtc::allocator::get_default()),
            ObjectStoreResult::READ_FAILED);
  EXPECT_EQ(ids, nullptr);
  std::uint8_t found[16];
  EXPECT_EQ(store_->findKeyByName(found, "alpha", nullptr), ObjectStoreResult::READ_FAILED);
  EXPECT_EQ(add(2, "beta"), ObjectStoreResult::READ_FAILED);
  EXPECT_STREQ(store_->getErrorText(), testing::LOCK_TIMED_OUT);
  // The holder's own walks run inside its hold.
  EXPECT_EQ(other->findKeyByName(found, "alpha", nullptr), K::OK);
  other->release();
  EXPECT_EQ(store_->listKeyIDs(nullptr, &count, nullptr, nullptr), K::OK);
  EXPECT_EQ(count, 1u);
  ASSERT_EQ(store_->hold(), K::OK);
  EXPECT_EQ(other->listKeyIDs(nullptr, &count, nullptr, nullptr), ObjectStoreResult::READ_FAILED);
  store_->release();
  EXPECT_EQ(other->listKeyIDs(nullptr, &count, nullptr, nullptr), K::OK);
}

}  // namespace
}  // namespace ORVEX
