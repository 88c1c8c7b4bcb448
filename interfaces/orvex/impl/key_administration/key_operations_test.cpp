// The key operations without a server: ids that are no key id are refused
// before a byte of them is read, and the pieces of their SQL texts
// (quoted names, Base64 key copies) beside independent references.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/connection/testing/recording_statement_connection.h"
#include "interfaces/orvex/impl/encryption/key_cache.h"
#include "interfaces/orvex/impl/key_administration/key_operations.h"
#include "interfaces/orvex/impl/key_administration/key_sql_texts.h"
#include "interfaces/orvex/impl/keystore/testing/store_fixture.h"
#include "interfaces/orvex/keystore/key_store.h"

namespace ORVEX::KeyAdministration {
namespace {

using Session::KeyAdministration;

class KeyOperationsTest : public ORVEX::testing::StoreFixture {
 protected:
  KeyOperationsTest() : store_(createKeyStore()), cache_(*store_) { store_->setFileName(path().c_str()); }

  Session::testing::RecordingStatementConnection connection_;
  class Quiet : public ConnectionItem {
   public:
    ErrorTraceRuntime* getErrorTraceRuntime() const noexcept override { return nullptr; }
  } item_;
  Error error_{zqtc::allocator::get_default()};
  std::unique_ptr<KeyStore> store_;
  ClientEncryption::ClientEncryptionKeyCache cache_;
};

TEST_F(KeyOperationsTest, IdsShorterThanAKeyIdAreRefusedUnread) {
  const Session::KeyAdministrationCall call{connection_.roles(), "Store-Pass1", "", item_, error_};
  KeyOperations operations(call, cache_);
  zqtc::allocator& a = zqtc::allocator::get_default();
  for (const KeyAdministration action :
       {KeyAdministration::DropClientKeypair, KeyAdministration::DropColumnEncryptionKey,
        KeyAdministration::CreateColumnEncryptionKey, KeyAdministration::GrantAccessColumnEncryptionKey}) {
    SCOPED_TRACE(Session::keyAdministrationName(action));
    Session::KeyAdministrationRequest request(a);
    request.action = action;
    for (EncodedString* text : {&request.schemaName, &request.keyName, &request.keyPairName, &request.algorithm,
                                &request.publicKey}) {
      text->set("X", 1, ORVEX_StringEncodingType::CESU8);
    }
    // Three bytes each: reading a 16-byte key id from them would run past.
    request.keyId.assign(3, 0xAB);
    request.keyPairId.assign(3, 0xCD);
    EXPECT_EQ(operations.administer(request), ORVEX_NOT_OK);
    EXPECT_EQ(error_.getErrorCount(), 0u);
  }
  EXPECT_TRUE(connection_.requests.empty());
}

TEST_F(KeyOperationsTest, NamesAreQuotedAndKeyCopiesAreBase64AsOpensslWritesThem) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  const struct {
    const char* name;
    char quote;
    const char* quoted;
  } names[] = {
      {"kp", '"', "\"kp\""},
      {"a\"b\"\"", '"', "\"a\"\"b\"\"\"\"\""},
      {"O'Brien", '\'', "'O''Brien'"},
      {"O'Brien", '"', "\"O'Brien\""},
      {"", '"', "\"\""},
      {"k\xC3\xBC", '"', "\"k\xC3\xBC\""},
  };
  for (const auto& n : names) {
    const EncodedString text(n.name, ORVEX_StringEncodingType::CESU8, a);
    EXPECT_STREQ(quoteWith(text, n.quote).c_str(), n.quoted) << n.name;
  }
  for (const std::size_t length : {1u, 2u, 3u, 47u, 48u, 49u, 256u}) {
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    std::string reference(4 * ((length + 2) / 3) + 1, '\0');
    reference.resize(static_cast<std::size_t>(
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(reference.data()), bytes.data(), static_cast<int>(length))));
    zqtc::string out("prefix:", a);
    base64Encode(bytes.data(), length, out);
    EXPECT_EQ(std::string(out.c_str()), "prefix:" + reference) << length;
  }
  zqtc::string out(a);
  EXPECT_THROW(base64Encode(nullptr, 4, out), zqtc::exception);
  const std::uint8_t one = 1;
  EXPECT_THROW(base64Encode(&one, 0, out), zqtc::exception);
}

TEST_F(KeyOperationsTest, TransformTextsQuoteEveryNameAndJoinTheirPieces) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  const auto entry = [&a](const char* read, const char* receive, const char* done) {
    Session::ColumnTransformationEntry e(a);
    e.first.set(read, static_cast<std::int64_t>(std::strlen(read)), ORVEX_StringEncodingType::CESU8);
    e.second.set(receive, static_cast<std::int64_t>(std::strlen(receive)), ORVEX_StringEncodingType::CESU8);
    e.third.set(done, static_cast<std::int64_t>(std::strlen(done)), ORVEX_StringEncodingType::CESU8);
    return e;
  };
  const auto names = [&a](std::initializer_list<const char*> list) {
    zqtc::vector<EncodedString> out(a);
    for (const char* n : list) out.push_back(EncodedString(n, ORVEX_StringEncodingType::CESU8, a));
    return out;
  };
  const zqtc::string schema("\"S\"", a);
  const zqtc::string table("\"T\"", a);
  const struct {
    std::vector<std::array<const char*, 3>> columns;
    std::initializer_list<const char*> keys;
    const char* select;
    const char* update;
  } cases[] = {
      {{{"C", "C_ENC", "C_DONE"}},
       {"ID"},
       "SELECT TOP 10000 \"C\", \"ID\" FROM \"S\".\"T\" WHERE \"C_DONE\" IS NULL OR \"C_DONE\" <> TRUE",
       "UPDATE \"S\".\"T\" SET \"C_ENC\" = ?, \"C_DONE\" = TRUE WHERE \"ID\" = ?"},
      {{{"A", "A2", "A_D"}, {"b\"", "B2", "B_D"}},
       {"K1", "K2"},
       "SELECT TOP 10000 \"A\", \"b\"\"\", \"K1\", \"K2\" FROM \"S\".\"T\" WHERE \"A_D\" IS NULL OR \"A_D\" <> TRUE OR "
       "\"B_D\" IS NULL OR \"B_D\" <> TRUE",
       "UPDATE \"S\".\"T\" SET \"A2\" = ?, \"A_D\" = TRUE, \"B2\" = ?, \"B_D\" = TRUE WHERE \"K1\" = ? AND \"K2\" = ?"},
  };
  for (const auto& c : cases) {
    zqtc::vector<Session::ColumnTransformationEntry> columns(a);
    for (const auto& col : c.columns) columns.push_back(entry(col[0], col[1], col[2]));
    const zqtc::vector<EncodedString> keys = names(c.keys);
    zqtc::string select(a);
    KeyOperations::buildTransformSelect(select, schema, table, columns, keys, 10000);
    EXPECT_STREQ(select.c_str(), c.select);
    zqtc::string update(a);
    KeyOperations::buildTransformUpdate(update, schema, table, columns, keys);
    EXPECT_STREQ(update.c_str(), c.update);
  }
}

}  // namespace
}  // namespace ORVEX::KeyAdministration
