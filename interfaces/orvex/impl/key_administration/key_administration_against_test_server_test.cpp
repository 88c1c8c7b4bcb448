// The key operations of client-side encryption as an application sets
// them off, against the test server through the exported interface: key
// pairs made on the client (their private key in the key store, their
// public key on the server), column keys wrapped for them and unwrapped
// again by OpenSSL with the key store's private key, a grant to another
// user's key pair that unwraps the key from the server's copy, a grant no
// local key pair can serve, a refused key pair that leaves the key store as
// it was, a wrong key store password, and drops; columns encrypted on the
// client of each type, written through parameters and read back (NULL,
// empty and boundary values) with equality searches of deterministic
// encryption, their cipher text checked against OpenSSL's EVP with the
// key and IV. After each session the server's SQLite files hold no
// plaintext column key, no private key and no plaintext value.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/key_administration/testing/key_server_fixture.h"

namespace ORVEX {
namespace {

using testing::Bytes;
using testing::kGrantee;
using testing::kGranteePassword;
using testing::Row;

class KeyAdministrationAgainstTheServer : public testing::KeyServerFixture {};

TEST_F(KeyAdministrationAgainstTheServer, KeysAreMadeOnTheClientAndReachTheServerOnlyWrapped) {
  ORVEX_Connection* c = connect(path("owner.dat"), "Owner-Store1");
  // A name with a double quote, lower case and a character beyond ASCII
  // travels quoted and unchanged.
  ASSERT_EQ(run(*c, "CREATE CLIENTSIDE ENCRYPTION KEYPAIR \"kp \"\"one\"\" \xC3\xBC\" ALGORITHM 'RSA-OAEP-2048'"),
            ORVEX_OK)
      << c->error().getErrorText();
  const std::vector<Row> keyPair =
      rows(*c, "CALL SYS.CLIENTSIDE_ENCRYPTION_PUBLIC_KEYVALUE_DEV('DUMMY','kp \"one\" \xC3\xBC', ?)", 2);
  ASSERT_EQ(keyPair.size(), 1u);
  const Bytes keyPairId = keyPair[0][0];
  ASSERT_EQ(keyPairId.size(), 16u);
  const Bytes privateKey = privateKeyOf(path("owner.dat"), "Owner-Store1", keyPairId);
  ASSERT_FALSE(privateKey.empty());
  // The server's public key is the public half of the key store's pair.
  const std::string publicPem = text(keyPair[0][1]);
  EXPECT_EQ(publicPem.rfind("-----BEGIN PUBLIC KEY-----\n", 0), 0u) << publicPem;
  EXPECT_EQ(derOf(publicPem), publicDerOf(privateKey));

  ASSERT_EQ(run(*c, "CREATE CLIENTSIDE ENCRYPTION COLUMN KEY CALDER.\"ck one\" ALGORITHM 'AES-256-CBC' "
                    "ENCRYPTED WITH KEYPAIR \"kp \"\"one\"\" \xC3\xBC\""),
            ORVEX_OK)
      << c->error().getErrorText();
  const std::vector<Row> copies =
      rows(*c, "CALL SYS.CLIENTSIDE_ENCRYPTION_COLUMN_KEYS_DEV( 'DUMMY','CALDER','ck one',?)", 5);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(text(copies[0][1]), "ck one");
  EXPECT_EQ(copies[0][2].size(), 16u);
  EXPECT_EQ(copies[0][4], keyPairId);
  ASSERT_EQ(copies[0][3].size(), 256u);
  const Bytes columnKey = unwrap(privateKey, copies[0][3]);
  ASSERT_EQ(columnKey.size(), 32u);

  ASSERT_TRUE(serverFilesHold(copies[0][3])) << "the server's files are where the test looks";
  EXPECT_FALSE(serverFilesHold(columnKey));
  EXPECT_FALSE(serverFilesHold(privateKey));

  EXPECT_EQ(run(*c, "DROP CLIENTSIDE ENCRYPTION COLUMN KEY CALDER.\"ck one\""), ORVEX_OK)
      << c->error().getErrorText();
  EXPECT_EQ(run(*c, "DROP CLIENTSIDE ENCRYPTION KEYPAIR \"kp \"\"one\"\" \xC3\xBC\""), ORVEX_OK)
      << c->error().getErrorText();
  EXPECT_TRUE(privateKeyOf(path("owner.dat"), "Owner-Store1", keyPairId).empty());
}

TEST_F(KeyAdministrationAgainstTheServer, AGrantUnwrapsTheServersCopyForAnotherUsersKeyPair) {
  {
    ORVEX_Connection* owner = connect(path("owner.dat"), "Owner-Store1");
    ASSERT_EQ(run(*owner, "CREATE CLIENTSIDE ENCRYPTION KEYPAIR KP_OWNER ALGORITHM 'RSA-OAEP-2048'"), ORVEX_OK)
        << owner->error().getErrorText();
    ASSERT_EQ(run(*owner, "CREATE CLIENTSIDE ENCRYPTION COLUMN KEY CALDER.CK_SHARED ALGORITHM 'ARIA-256-CBC' "
                          "ENCRYPTED WITH KEYPAIR KP_OWNER"),
              ORVEX_OK)
        << owner->error().getErrorText();
  }
  // The grantee's own key pair, in a key store of its own under another
  // password: the key cache then no longer serves the owner's column key.
  ORVEX_Connection* grantee = connect(path("grantee.dat"), "Grantee-Store2", kGrantee, kGranteePassword);
  ASSERT_EQ(run(*grantee, "CREATE CLIENTSIDE ENCRYPTION KEYPAIR KP_GRANTEE ALGORITHM 'RSA-OAEP-2048'"), ORVEX_OK)
      << grantee->error().getErrorText();
  // Without a grant the grantee holds no copy.
  EXPECT_TRUE(rows(*grantee, "CALL SYS.CLIENTSIDE_ENCRYPTION_COLUMN_KEYS_DEV( 'DUMMY','CALDER','CK_SHARED',?)", 5)
                  .empty());

  ORVEX_Connection* owner = connect(path("owner.dat"), "Owner-Store1");
  ASSERT_EQ(run(*owner, "ALTER CLIENTSIDE ENCRYPTION COLUMN KEY CALDER.CK_SHARED ADD KEYCOPY ENCRYPTED WITH "
                        "KEYPAIR KP_GRANTEE"),
            ORVEX_OK)
      << owner->error().getErrorText();
  const std::vector<Row> ownerCopy =
      rows(*owner, "CALL SYS.CLIENTSIDE_ENCRYPTION_COLUMN_KEYS_DEV( 'DUMMY','CALDER','CK_SHARED',?)", 5);
  ASSERT_EQ(ownerCopy.size(), 1u);
  const Bytes key = unwrap(privateKeyOf(path("owner.dat"), "Owner-Store1", ownerCopy[0][4]), ownerCopy[0][3]);
  ASSERT_EQ(key.size(), 32u);

  const std::vector<Row> granteeCopy =
      rows(*grantee, "CALL SYS.CLIENTSIDE_ENCRYPTION_COLUMN_KEYS_DEV( 'DUMMY','CALDER','CK_SHARED',?)", 5);
  ASSERT_EQ(granteeCopy.size(), 1u);
  EXPECT_EQ(granteeCopy[0][2], ownerCopy[0][2]);
  EXPECT_NE(granteeCopy[0][3], ownerCopy[0][3]);
  EXPECT_EQ(unwrap(privateKeyOf(path("grantee.dat"), "Grantee-Store2", granteeCopy[0][4]), granteeCopy[0][3]), key);
  EXPECT_FALSE(serverFilesHold(key));
}

TEST_F(KeyAdministrationAgainstTheServer, AGrantNoLocalKeyPairServesSendsNothing) {
  {
    ORVEX_Connection* c = connect(path("owner.dat"), "Owner-Store1");
    ASSERT_EQ(run(*c, "CREATE CLIENTSIDE ENCRYPTION KEYPAIR KP_LOST ALGORITHM 'RSA-OAEP-2048'"), ORVEX_OK);
    ASSERT_EQ(run(*c, "CREATE CLIENTSIDE ENCRYPTION KEYPAIR KP_OTHER ALGORITHM 'RSA-OAEP-2048'"), ORVEX_OK);
    ASSERT_EQ(run(*c, "CREATE CLIENTSIDE ENCRYPTION COLUMN KEY CALDER.CK_LOST ALGORITHM 'AES-256-CBC' "
                      "ENCRYPTED WITH KEYPAIR KP_LOST"),
              ORVEX_OK);
  }
  // The same user from a key store without those key pairs.
  ORVEX_Connection* c = connect(path("empty.dat"), "Empty-Store3");
  std::string error;
  EXPECT_EQ(run(*c, "ALTER CLIENTSIDE ENCRYPTION COLUMN KEY CALDER.CK_LOST ADD KEYCOPY ENCRYPTED WITH KEYPAIR "
                    "KP_OTHER",
                &error),
            ORVEX_NOT_OK);
  EXPECT_NE(error.find("could not be retrieved from the server. No local client keypairs have access to this "
                       "key."),
            std::string::npos)
      << error;
  EXPECT_EQ(rows(*c, "CALL SYS.CLIENTSIDE_ENCRYPTION_COLUMN_KEYS_DEV( 'DUMMY','CALDER','CK_LOST',?)", 5).size(), 1u);
}

TEST_F(KeyAdministrationAgainstTheServer, ARefusedOrUnstorableKeyPairLeavesTheKeyStoreAsItWas) {
  ORVEX_Connection* c = connect(path("owner.dat"), "Owner-Store1");
  ASSERT_EQ(run(*c, "CREATE CLIENTSIDE ENCRYPTION KEYPAIR KP_TWICE ALGORITHM 'RSA-OAEP-2048'"), ORVEX_OK)
      << c->error().getErrorText();
  EXPECT_EQ(keyCount(path("owner.dat"), "Owner-Store1"), 1u);
  // Names of key pairs are unique on the server: the second is refused
  // when the client registers it, and the key store forgets it again.
  std::string refused;
  EXPECT_NE(run(*c, "CREATE CLIENTSIDE ENCRYPTION KEYPAIR KP_TWICE ALGORITHM 'RSA-OAEP-2048'", &refused),
            ORVEX_OK);
  EXPECT_EQ(keyCount(path("owner.dat"), "Owner-Store1"), 1u);

  // A wrong key store password: nothing is made, nothing registered.
  ORVEX_Connection* wrong = connect(path("owner.dat"), "Not-The-Pass4");
  std::string error;
  EXPECT_EQ(run(*wrong, "CREATE CLIENTSIDE ENCRYPTION KEYPAIR KP_NEVER ALGORITHM 'RSA-OAEP-2048'", &error),
            ORVEX_NOT_OK);
  EXPECT_NE(error.find("Keystore"), std::string::npos) << error;
  EXPECT_EQ(run(*wrong, "CALL SYS.CLIENTSIDE_ENCRYPTION_PUBLIC_KEYVALUE_DEV('DUMMY','KP_NEVER', ?)", &error),
            ORVEX_NOT_OK);
  EXPECT_EQ(keyCount(path("owner.dat"), "Owner-Store1"), 1u);
}

// One column type with the host type its values are bound and read in, and
// values (nullopt: NULL) that must come back as they went, and the bytes
// the client encrypts for each value that is not NULL (none given: the
// bound bytes themselves).
struct ValueCase {
  const char* type;
  ORVEX_HostType host;
  std::vector<std::optional<Bytes>> values;
  std::vector<Bytes> plain = {};
};

Bytes le(std::int64_t v, std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i));
  return b;
}
Bytes bytesOf(const std::string& t) { return Bytes(t.begin(), t.end()); }
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes doubleOf(double d) {
  Bytes b(8);
  std::memcpy(b.data(), &d, 8);
  return b;
}

TEST_F(KeyAdministrationAgainstTheServer, EncryptedColumnsOfEachTypeTravelEncryptedAndReadBack) {
  {
    ORVEX_Connection* reader = connect(path("reader.dat"), "Reader-Store5", kGrantee, kGranteePassword);
    ASSERT_EQ(run(*reader, "CREATE CLIENTSIDE ENCRYPTION KEYPAIR KP_READER ALGORITHM 'RSA-OAEP-2048'"), ORVEX_OK);
  }
  ORVEX_Connection* c = connect(path("owner.dat"), "Owner-Store1");
  ASSERT_EQ(run(*c, "CREATE CLIENTSIDE ENCRYPTION KEYPAIR KP_VALUES ALGORITHM 'RSA-OAEP-2048'"), ORVEX_OK);
  ASSERT_EQ(run(*c, "CREATE CLIENTSIDE ENCRYPTION COLUMN KEY CALDER.CK_AES ALGORITHM 'AES-256-CBC' "
                    "ENCRYPTED WITH KEYPAIR KP_VALUES"),
            ORVEX_OK);
  ASSERT_EQ(run(*c, "CREATE CLIENTSIDE ENCRYPTION COLUMN KEY CALDER.CK_ARIA ALGORITHM 'ARIA-256-CBC' "
                    "ENCRYPTED WITH KEYPAIR KP_VALUES"),
            ORVEX_OK);
  const std::vector<Row> ariaCopy =
      rows(*c, "CALL SYS.CLIENTSIDE_ENCRYPTION_COLUMN_KEYS_DEV( 'DUMMY','CALDER','CK_ARIA',?)", 5);
  ASSERT_EQ(ariaCopy.size(), 1u);
  const Bytes ariaKey = unwrap(privateKeyOf(path("owner.dat"), "Owner-Store1", ariaCopy[0][4]), ariaCopy[0][3]);
  ASSERT_EQ(ariaKey.size(), 32u);
  const std::vector<ValueCase> cases = {
      {"INT", ORVEX_HOSTTYPE_INT4, {le(INT32_MIN, 4), le(INT32_MAX, 4), le(0, 4), std::nullopt}},
      {"BIGINT", ORVEX_HOSTTYPE_INT8, {le(INT64_MIN, 8), le(INT64_MAX, 8), std::nullopt}},
      {"SMALLINT", ORVEX_HOSTTYPE_INT2, {le(INT16_MIN, 2), le(INT16_MAX, 2), std::nullopt}},
      {"TINYINT", ORVEX_HOSTTYPE_UINT1, {le(0, 1), le(255, 1), std::nullopt}},
      {"DOUBLE", ORVEX_HOSTTYPE_DOUBLE, {doubleOf(-1.5), doubleOf(1.7976931348623157e308), std::nullopt}},
      {"NVARCHAR(40)", ORVEX_HOSTTYPE_UTF8,
       {bytesOf(""), bytesOf("secret value \xC3\xBC\xE2\x82\xAC"), bytesOf(std::string(40, 'z')), std::nullopt}},
      {"VARBINARY(40)", ORVEX_HOSTTYPE_BINARY, {Bytes{}, Bytes{0, 255, 16, 0}, Bytes{255, 1}, Bytes(40, 0xA5), std::nullopt}},
      // A decimal128: the coefficient in the low 64 bits, the exponent
      // biased by 6176 from bit 49 of the high word, the sign in bit 63.
      {"DECIMAL(10,2)", ORVEX_HOSTTYPE_ASCII, {bytesOf("-123.45"), bytesOf("0.01"), std::nullopt},
       {le(12345, 8) + le(static_cast<std::int64_t>(0xB03C000000000000), 8), le(1, 8) + le(6174LL << 49, 8)}},
      // FALSE 0, TRUE 2.
      {"BOOLEAN", ORVEX_HOSTTYPE_INT4, {le(1, 4), le(0, 4), std::nullopt}, {Bytes{2}, Bytes{0}}},
      // Days from 0001-01-01 (1; the Julian calendar before 1582-10-15),
      // seconds of the day plus 1, seconds since 0001-01-01 00:00:00 plus 1,
      // ten-millionths of a second since then plus 1.
      {"DAYDATE", ORVEX_HOSTTYPE_ASCII, {bytesOf("0001-01-01"), bytesOf("2024-02-29"), bytesOf("9999-12-31"), std::nullopt},
       {le(1, 4), le(738947, 4), le(3652061, 4)}},
      {"SECONDTIME", ORVEX_HOSTTYPE_ASCII, {bytesOf("00:00:00"), bytesOf("23:59:59"), std::nullopt},
       {le(1, 4), le(86400, 4)}},
      {"SECONDDATE", ORVEX_HOSTTYPE_ASCII, {bytesOf("2024-02-29 23:59:59"), std::nullopt}, {le(63845020800, 8)}},
      {"LONGDATE", ORVEX_HOSTTYPE_ASCII, {bytesOf("2024-02-29 23:59:59.123456700"), std::nullopt},
       {le(638450207991234568, 8)}},
  };
  const char* modes[] = {"RANDOM", "DETERMINISTIC"};
  const char* keys[] = {"CK_AES", "CK_ARIA"};
  int table = 0;
  for (const ValueCase& k : cases) {
    for (int m = 0; m < 2; ++m) {
      const std::string name = "ENC" + std::to_string(++table);
      SCOPED_TRACE(std::string(k.type) + " " + modes[m] + " " + keys[m]);
      ASSERT_EQ(run(*c, "CREATE TABLE " + name + " (ID INT PRIMARY KEY, V " + k.type + ")"), ORVEX_OK);
      ASSERT_EQ(run(*c, "ALTER TABLE " + name + " ALTER (V CLIENTSIDE ENCRYPTION ON WITH CALDER." + keys[m] +
                            " " + modes[m] + ")"),
                ORVEX_OK);
      ORVEX_PreparedStatement* insert = c->createPreparedStatement();
      ASSERT_EQ(insert->prepare(("INSERT INTO " + name + " VALUES (?, ?)").c_str(), ORVEX_StringEncodingType::UTF8),
                ORVEX_OK)
          << insert->error().getErrorText();
      for (std::size_t i = 0; i < k.values.size(); ++i) {
        std::int32_t id = static_cast<std::int32_t>(i);
        std::int64_t idLength = 4;
        Bytes value = k.values[i].value_or(Bytes(1));
        std::int64_t length = k.values[i] ? static_cast<std::int64_t>(value.size()) : -1;
        ASSERT_EQ(insert->bindParameter(1, ORVEX_HOSTTYPE_INT4, &id, &idLength, 4), ORVEX_OK);
        std::uint8_t none = 0;  // an empty value still has an address
        ASSERT_EQ(insert->bindParameter(2, k.host, value.empty() ? &none : value.data(), &length,
                                        static_cast<std::int64_t>(value.size()), false),
                  ORVEX_OK);
        ASSERT_EQ(insert->execute(), ORVEX_OK) << insert->error().getErrorText();
      }
      c->releaseStatement(insert);
      ASSERT_EQ(c->commit(), ORVEX_OK);

      ORVEX_Statement* select = c->createStatement();
      ASSERT_EQ(select->execute(("SELECT V FROM " + name + " ORDER BY ID").c_str()), ORVEX_OK)
          << select->error().getErrorText();
      ORVEX_ResultSet* rows = select->getResultSet();
      ASSERT_NE(rows, nullptr);
      for (const std::optional<Bytes>& expected : k.values) {
        ASSERT_EQ(rows->next(), ORVEX_OK) << rows->error().getErrorText();
        Bytes back(64);
        std::int64_t length = 0;
        ASSERT_EQ(rows->getObject(1, k.host, back.data(), &length, static_cast<std::int64_t>(back.size()), false),
                  ORVEX_OK)
            << rows->error().getErrorText();
        if (!expected) {
          EXPECT_EQ(length, -1);
          continue;
        }
        ASSERT_GE(length, 0);
        back.resize(static_cast<std::size_t>(length));
        EXPECT_EQ(back, *expected);
        // Long enough not to turn up in a file by chance.
        if (expected->size() >= 12) {
          EXPECT_FALSE(serverFilesHold(*expected));
        }
      }
      EXPECT_EQ(rows->next(), ORVEX_NO_DATA_FOUND);
      c->releaseStatement(select);
      if (m == 0) continue;

      // Deterministic encryption: the server stores OpenSSL's cipher text of
      // the value, and an equality search finds the row by its cipher text.
      ORVEX_PreparedStatement* search = c->createPreparedStatement();
      ASSERT_EQ(search->prepare(("SELECT ID FROM " + name + " WHERE V = ?").c_str(), ORVEX_StringEncodingType::UTF8),
                ORVEX_OK)
          << search->error().getErrorText();
      for (std::size_t i = 0; i < k.values.size(); ++i) {
        if (!k.values[i]) continue;
        Bytes value = *k.values[i];
        const Bytes& plain = k.plain.empty() ? value : k.plain[i];
        if (!plain.empty()) {
          EXPECT_TRUE(serverFilesHold(deterministicCipherText(ariaKey, plain, true))) << i;
        }
        std::int64_t length = static_cast<std::int64_t>(value.size());
        std::uint8_t none = 0;
        ASSERT_EQ(search->bindParameter(1, k.host, value.empty() ? &none : value.data(), &length, length, false),
                  ORVEX_OK);
        ASSERT_EQ(search->execute(), ORVEX_OK) << search->error().getErrorText();
        ORVEX_ResultSet* found = search->getResultSet();
        ASSERT_NE(found, nullptr);
        ASSERT_EQ(found->next(), ORVEX_OK);
        std::int32_t id = -1;
        std::int64_t idLength = 0;
        ASSERT_EQ(found->getObject(1, ORVEX_HOSTTYPE_INT4, &id, &idLength, 4, false), ORVEX_OK);
        EXPECT_EQ(id, static_cast<std::int32_t>(i));
        EXPECT_EQ(found->next(), ORVEX_NO_DATA_FOUND);
      }
      c->releaseStatement(search);
    }
  }

  // Another user reads the values once a copy of the key was granted to
  // his key pair, and not before.
  const std::string read = "SELECT V FROM ENC1 ORDER BY ID";
  {
    ORVEX_Connection* reader = connect(path("reader.dat"), "Reader-Store5", kGrantee, kGranteePassword);
    std::string error;
    EXPECT_EQ(run(*reader, read, &error), ORVEX_NOT_OK);
    EXPECT_NE(error.find("could not be retrieved from the server"), std::string::npos) << error;
  }
  {
    ORVEX_Connection* owner = connect(path("owner.dat"), "Owner-Store1");
    ASSERT_EQ(run(*owner, "ALTER CLIENTSIDE ENCRYPTION COLUMN KEY CALDER.CK_AES ADD KEYCOPY ENCRYPTED WITH "
                          "KEYPAIR KP_READER"),
              ORVEX_OK);
  }
  ORVEX_Connection* reader = connect(path("reader.dat"), "Reader-Store5", kGrantee, kGranteePassword);
  ORVEX_Statement* select = reader->createStatement();
  ASSERT_EQ(select->execute(read.c_str()), ORVEX_OK) << select->error().getErrorText();
  ORVEX_ResultSet* values = select->getResultSet();
  ASSERT_NE(values, nullptr);
  for (const std::int64_t expected : {std::int64_t{INT32_MIN}, std::int64_t{INT32_MAX}, std::int64_t{0}, std::int64_t{-1}}) {
    ASSERT_EQ(values->next(), ORVEX_OK);
    std::int32_t value = 0;
    std::int64_t length = 0;
    ASSERT_EQ(values->getObject(1, ORVEX_HOSTTYPE_INT4, &value, &length, 4, false), ORVEX_OK);
    if (expected == -1) {
      EXPECT_EQ(length, -1);  // the NULL
    } else {
      EXPECT_EQ(value, expected);
    }
  }
  reader->releaseStatement(select);
}

}  // namespace
}  // namespace ORVEX
