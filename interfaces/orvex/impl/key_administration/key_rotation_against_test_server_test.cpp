// Key rotation and column re-encryption as an application sets them off
// against the test server: a new key pair version that gets a copy of
// every column key its older version opens (and a key store that holds
// only the new version reads the values), a new column key version copied
// for every holder, a grant of all versions at once, and the values of a
// column encrypted again under the new version through the client, in
// batches. OpenSSL unwraps every copy the server was given with the key
// store's private keys and makes the deterministic cipher texts again;
// the server's files hold no plaintext key or value afterwards.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/key_administration/testing/key_server_fixture.h"

namespace ORVEX {
namespace {

using testing::Bytes;
using testing::kGrantee;
using testing::kGranteePassword;
using testing::Row;

class KeyRotationAgainstTheServer : public testing::KeyServerFixture {
 protected:
  // The copies of column key CALDER.`key` (a literal) the session's user
  // holds: (CEK ID, encrypted CEK, CKP ID) each.
  static std::vector<Row> copiesOf(ORVEX_Connection& c, const std::string& literal) {
    std::vector<Row> out;
    for (const Row& row : rows(c, "CALL SYS.CLIENTSIDE_ENCRYPTION_COLUMN_KEYS_DEV( 'DUMMY','CALDER'," + literal + ",?)", 5)) {
      out.push_back({row[2], row[3], row[4]});
    }
    return out;
  }
  // The plaintext column key of the copy of version `cekId` for key pair
  // `keyPairId`, unwrapped by OpenSSL with the key store's private key.
  static Bytes keyOf(const std::vector<Row>& copies, const Bytes& cekId, const Bytes& keyPairId,
                     const std::string& store, const char* password) {
    for (const Row& copy : copies) {
      if (copy[0] == cekId && copy[2] == keyPairId) return unwrap(privateKeyOf(store, password, keyPairId), copy[1]);
    }
    return {};
  }
  // The texts of column V of `table`, by ID; "NULL" for a NULL.
  static std::vector<std::string> values(ORVEX_Connection& c, const std::string& table) {
    std::vector<std::string> out;
    ORVEX_Statement* s = c.createStatement();
    EXPECT_EQ(s->execute(("SELECT V FROM " + table + " ORDER BY ID").c_str()), ORVEX_OK) << s->error().getErrorText();
    if (ORVEX_ResultSet* r = s->getResultSet()) {
      while (r->next() == ORVEX_OK) {
        char text[128] = {};
        std::int64_t length = 0;
        EXPECT_EQ(r->getObject(1, ORVEX_HOSTTYPE_UTF8, text, &length, sizeof text, false), ORVEX_OK)
            << r->error().getErrorText();
        out.push_back(length < 0 ? "NULL" : std::string(text, static_cast<std::size_t>(length)));
      }
    }
    c.releaseStatement(s);
    return out;
  }
  static void insertTexts(ORVEX_Connection& c, const std::string& table, const std::vector<std::string>& texts) {
    ORVEX_PreparedStatement* insert = c.createPreparedStatement();
    ASSERT_EQ(insert->prepare(("INSERT INTO " + table + " VALUES (?, ?)").c_str(), ORVEX_StringEncodingType::UTF8),
              ORVEX_OK)
        << insert->error().getErrorText();
    for (std::size_t i = 0; i < texts.size(); ++i) {
      std::int32_t id = static_cast<std::int32_t>(i);
      std::int64_t idLength = 4;
      std::string value = texts[i];
      std::int64_t length = value == "NULL" ? -1 : static_cast<std::int64_t>(value.size());
      ASSERT_EQ(insert->bindParameter(1, ORVEX_HOSTTYPE_INT4, &id, &idLength, 4), ORVEX_OK);
      ASSERT_EQ(insert->bindParameter(2, ORVEX_HOSTTYPE_UTF8, value.data(), &length,
                                      static_cast<std::int64_t>(value.size()), false),
                ORVEX_OK);
      ASSERT_EQ(insert->execute(), ORVEX_OK) << insert->error().getErrorText();
    }
    c.releaseStatement(insert);
  }
};

TEST_F(KeyRotationAgainstTheServer, ANewKeyPairVersionGetsACopyOfEveryColumnKeyItsOlderVersionOpens) {
  const std::string owner = path("owner.dat");
  ORVEX_Connection* c = connect(owner, "Owner-Store1");
  ASSERT_EQ(run(*c, "CREATE CLIENTSIDE ENCRYPTION KEYPAIR KP_ROT ALGORITHM 'RSA-OAEP-2048'"), ORVEX_OK);
  // Names with a quote and a character beyond ASCII travel as they are in
  // the copies the rotation sends.
  const std::vector<std::string> keys = {"'CK_ONE'", "'ck ''two'' \xC3\xBC'"};
  ASSERT_EQ(run(*c, "CREATE CLIENTSIDE ENCRYPTION COLUMN KEY CALDER.CK_ONE ALGORITHM 'AES-256-CBC' "
                    "ENCRYPTED WITH KEYPAIR KP_ROT"),
            ORVEX_OK);
  ASSERT_EQ(run(*c, "CREATE CLIENTSIDE ENCRYPTION COLUMN KEY CALDER.\"ck 'two' \xC3\xBC\" ALGORITHM 'ARIA-256-CBC' "
                    "ENCRYPTED WITH KEYPAIR KP_ROT"),
            ORVEX_OK);
  ASSERT_EQ(run(*c, "CREATE TABLE ROTATED (ID INT PRIMARY KEY, V NVARCHAR(40))"), ORVEX_OK);
  ASSERT_EQ(run(*c, "ALTER TABLE ROTATED ALTER (V CLIENTSIDE ENCRYPTION ON WITH CALDER.CK_ONE)"), ORVEX_OK);
  insertTexts(*c, "ROTATED", {"the value of a rotated key pair", "NULL"});
  ASSERT_EQ(c->commit(), ORVEX_OK);
  const Bytes first = latestKeyPairId(*c, "'KP_ROT'");
  ASSERT_EQ(first.size(), 16u);

  c->setAutoCommit(true);
  ASSERT_EQ(run(*c, "ALTER CLIENTSIDE ENCRYPTION KEYPAIR KP_ROT ADD NEW VERSION"), ORVEX_OK)
      << c->error().getErrorText();
  const Bytes second = latestKeyPairId(*c, "'KP_ROT'");
  ASSERT_EQ(second.size(), 16u);
  EXPECT_NE(second, first);
  EXPECT_TRUE(c->getAutoCommit());
  for (const std::string& key : keys) {
    SCOPED_TRACE(key);
    const std::vector<Row> copies = copiesOf(*c, key);
    ASSERT_EQ(copies.size(), 2u);
    const Bytes cekId = copies[0][0];
    EXPECT_EQ(copies[1][0], cekId);
    const Bytes plain = keyOf(copies, cekId, first, owner, "Owner-Store1");
    ASSERT_EQ(plain.size(), 32u);
    EXPECT_EQ(keyOf(copies, cekId, second, owner, "Owner-Store1"), plain);
    EXPECT_FALSE(serverFilesHold(plain));
  }
  EXPECT_FALSE(serverFilesHold(privateKeyOf(owner, "Owner-Store1", second)));

  // A key store with the new version alone reads the values through the
  // new version's copy.
  copyKeyPair(owner, "Owner-Store1", path("rotated.dat"), "Rotated-Store6", second);
  ORVEX_Connection* rotated = connect(path("rotated.dat"), "Rotated-Store6");
  EXPECT_EQ(values(*rotated, "ROTATED"), (std::vector<std::string>{"the value of a rotated key pair", "NULL"}));
  EXPECT_FALSE(serverFilesHold(testing::Bytes{'r', 'o', 't', 'a', 't', 'e', 'd', ' ', 'k', 'e', 'y', ' '}));

  // The latest version must be in the key store: from another, nothing is
  // made and nothing sent.
  ORVEX_Connection* other = connect(path("other.dat"), "Other-Store7");
  std::string error;
  EXPECT_EQ(run(*other, "ALTER CLIENTSIDE ENCRYPTION KEYPAIR KP_ROT ADD NEW VERSION", &error), ORVEX_NOT_OK);
  EXPECT_NE(error.find("Failed to create a new Client Keypair version. Latest version of the client keypair not "
                       "found in the local keystore"),
            std::string::npos)
      << error;
  EXPECT_EQ(latestKeyPairId(*other, "'KP_ROT'"), second);
  EXPECT_EQ(keyCount(path("other.dat"), "Other-Store7"), 0u);
}

TEST_F(KeyRotationAgainstTheServer, ANewColumnKeyVersionIsGrantedWholeAndTheColumnIsEncryptedAgainUnderIt) {
  const std::string owner = path("owner.dat");
  const std::string grantee = path("grantee.dat");
  {
    ORVEX_Connection* g = connect(grantee, "Grantee-Store2", kGrantee, kGranteePassword);
    ASSERT_EQ(run(*g, "CREATE CLIENTSIDE ENCRYPTION KEYPAIR KP_HOLDER ALGORITHM 'RSA-OAEP-2048'"), ORVEX_OK);
  }
  // Batches of 10 rows: the 26 rows move in three passes.
  ORVEX_Connection* c =
      connect(owner, "Owner-Store1", testing::kSystemUser, testing::kSystemPassword,
              {{"CLIENTSIDE_ENCRYPTION_ALTER_TABLE_BATCHSIZE", "10"}});
  ASSERT_EQ(run(*c, "CREATE CLIENTSIDE ENCRYPTION KEYPAIR KP_ADMIN ALGORITHM 'RSA-OAEP-2048'"), ORVEX_OK);
  ASSERT_EQ(run(*c, "CREATE CLIENTSIDE ENCRYPTION KEYPAIR KP_LATER ALGORITHM 'RSA-OAEP-2048'"), ORVEX_OK);
  ASSERT_EQ(run(*c, "CREATE CLIENTSIDE ENCRYPTION COLUMN KEY CALDER.CK_VER ALGORITHM 'AES-256-CBC' "
                    "ENCRYPTED WITH KEYPAIR KP_ADMIN"),
            ORVEX_OK);
  ASSERT_EQ(run(*c, "ALTER CLIENTSIDE ENCRYPTION COLUMN KEY CALDER.CK_VER ADD KEYCOPY ENCRYPTED WITH KEYPAIR "
                    "KP_HOLDER"),
            ORVEX_OK);
  ASSERT_EQ(run(*c, "CREATE TABLE VERSIONED (ID INT PRIMARY KEY, V NVARCHAR(40))"), ORVEX_OK);
  ASSERT_EQ(run(*c, "ALTER TABLE VERSIONED ALTER (V CLIENTSIDE ENCRYPTION ON WITH CALDER.CK_VER RANDOM)"),
            ORVEX_OK);
  std::vector<std::string> texts;
  for (int i = 0; i < 25; ++i) texts.push_back("versioned secret number " + std::to_string(100 + i));
  texts.push_back("NULL");
  insertTexts(*c, "VERSIONED", texts);
  ASSERT_EQ(c->commit(), ORVEX_OK);
  const Bytes admin = latestKeyPairId(*c, "'KP_ADMIN'");
  const Bytes later = latestKeyPairId(*c, "'KP_LATER'");

  ASSERT_EQ(run(*c, "ALTER CLIENTSIDE ENCRYPTION COLUMN KEY CALDER.CK_VER ADD NEW VERSION"), ORVEX_OK)
      << c->error().getErrorText();
  std::vector<Row> copies = copiesOf(*c, "'CK_VER'");
  ASSERT_EQ(copies.size(), 2u);  // a version each, for KP_ADMIN
  const Bytes v2 = copies[0][0];  // the latest first
  const Bytes v1 = copies[1][0];
  ASSERT_NE(v1, v2);
  const Bytes k1 = keyOf(copies, v1, admin, owner, "Owner-Store1");
  const Bytes k2 = keyOf(copies, v2, admin, owner, "Owner-Store1");
  ASSERT_EQ(k1.size(), 32u);
  ASSERT_EQ(k2.size(), 32u);
  EXPECT_NE(k1, k2);
  // The holder of a version got its copy of the new one.
  {
    ORVEX_Connection* g = connect(grantee, "Grantee-Store2", kGrantee, kGranteePassword);
    const std::vector<Row> held = copiesOf(*g, "'CK_VER'");
    ASSERT_EQ(held.size(), 2u);
    const Bytes holder = latestKeyPairId(*g, "'KP_HOLDER'");
    EXPECT_EQ(keyOf(held, v2, holder, grantee, "Grantee-Store2"), k2);
    EXPECT_EQ(keyOf(held, v1, holder, grantee, "Grantee-Store2"), k1);
  }

  // A grant of a key with two versions: a copy of each, unwrapped from
  // KP_ADMIN's and wrapped for KP_LATER.
  c = connect(owner, "Owner-Store1", testing::kSystemUser, testing::kSystemPassword,
              {{"CLIENTSIDE_ENCRYPTION_ALTER_TABLE_BATCHSIZE", "10"}});
  ASSERT_EQ(run(*c, "ALTER CLIENTSIDE ENCRYPTION COLUMN KEY CALDER.CK_VER ADD KEYCOPY ENCRYPTED WITH KEYPAIR "
                    "KP_LATER"),
            ORVEX_OK)
      << c->error().getErrorText();
  copies = copiesOf(*c, "'CK_VER'");
  ASSERT_EQ(copies.size(), 4u);
  EXPECT_EQ(keyOf(copies, v1, later, owner, "Owner-Store1"), k1);
  EXPECT_EQ(keyOf(copies, v2, later, owner, "Owner-Store1"), k2);

  // The column encrypted again: under the new version, deterministic now.
  ASSERT_EQ(c->setTransactionIsolation(3), ORVEX_OK);
  c->setAutoCommit(true);
  ASSERT_EQ(run(*c, "ALTER TABLE VERSIONED ALTER (V CLIENTSIDE ENCRYPTION ON WITH CALDER.CK_VER DETERMINISTIC)"),
            ORVEX_OK)
      << c->error().getErrorText();
  EXPECT_EQ(c->getTransactionIsolation(), 3);
  EXPECT_TRUE(c->getAutoCommit());
  EXPECT_EQ(values(*c, "VERSIONED"), texts);
  for (const std::string& t : texts) {
    if (t == "NULL") continue;
    const Bytes plain(t.begin(), t.end());
    EXPECT_TRUE(serverFilesHold(deterministicCipherText(k2, plain, false))) << t;
    EXPECT_FALSE(serverFilesHold(plain)) << t;
  }
  // The holder reads them with his copy of the new version.
  ORVEX_Connection* g = connect(grantee, "Grantee-Store2", kGrantee, kGranteePassword);
  EXPECT_EQ(values(*g, "VERSIONED"), texts);
  for (const Bytes& key : {k1, k2}) EXPECT_FALSE(serverFilesHold(key));
  for (const Bytes& id : {admin, later}) EXPECT_FALSE(serverFilesHold(privateKeyOf(owner, "Owner-Store1", id)));
}

}  // namespace
}  // namespace ORVEX
