// The key operations of client-side encryption as an application sets
// them off, against the test server through the exported interface: key
// pairs made on the client (their private key in the key store, their
// public key on the server), column keys wrapped for them and unwrapped
// again by OpenSSL with the key store's private key, a grant to another
// user's key pair that unwraps the key from the server's copy, a grant no
// local key pair can serve, a refused key pair that leaves the key store as
// it was, a wrong key store password, and drops. After each session the
// server's SQLite files hold no plaintext column key and no private key.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/client_runtime/client_runtime.h"
#include "interfaces/orvex/impl/connection/testing/test_server_system.h"
#include "interfaces/orvex/impl/keystore/key_store.h"
#include "interfaces/orvex/impl/physicalconnection/testing/test_server_session.h"
#include "interfaces/orvex/impl/keystore/testing/store_fixture.h"
#include "interfaces/orvex/orvex.h"
#include "platform/testing/temporary_directory_and_umask.h"

namespace ORVEX {
namespace {

using testing::Bytes;
using testing::kSystemPassword;
using testing::kSystemUser;
using testing::TestServerSystem;

constexpr char kGrantee[] = "grantee";
constexpr char kGranteePassword[] = "grantee-password";

// One row of a procedure's result, each column as its bytes.
using Row = std::vector<Bytes>;

class KeyAdministrationAgainstTheServer : public testing::StoreFixture {
 protected:
  static void SetUpTestSuite() {
    // The server keeps its SQLite file in a directory below TMPDIR.
    serverFiles_ = new platform::TemporaryDirectory("keyadmin-server");
    const char* previous = std::getenv("TMPDIR");
    previousTmp_ = previous != nullptr ? previous : "";
    ::setenv("TMPDIR", serverFiles_->file("").c_str(), 1);
    system_ = new TestServerSystem({"a,master"});
    system_->addUser(kGrantee, kGranteePassword);
  }
  static void TearDownTestSuite() {
    delete system_;
    system_ = nullptr;
    if (previousTmp_.empty()) ::unsetenv("TMPDIR"); else ::setenv("TMPDIR", previousTmp_.c_str(), 1);
    delete serverFiles_;
    serverFiles_ = nullptr;
  }
  void SetUp() override {
    ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
    ASSERT_TRUE(system_->started()) << system_->output();
  }
  void TearDown() override {
    for (ORVEX_Connection* c : connections_) environment_.releaseConnection(c);
  }

  ORVEX_Connection* connect(const std::string& store, const char* storePassword,
                            const char* user = kSystemUser, const char* password = kSystemPassword) {
    ORVEX_Connection* c = environment_.createConnection();
    connections_.push_back(c);
    ORVEX_ConnectProperties props;
    props.setProperty("CLIENTSIDE_ENCRYPTION_KEYSTORE_FILENAME", store.c_str());
    props.setProperty("CLIENTSIDE_ENCRYPTION_KEYSTORE_PASSWORD", storePassword);
    EXPECT_EQ(c->connect(system_->hostList({"a"}).c_str(), "", user, password, props), ORVEX_OK)
        << c->error().getErrorText();
    return c;
  }
  // The statement's result code; its error text in `text`.
  static ORVEX_Retcode run(ORVEX_Connection& c, const std::string& sql, std::string* text = nullptr) {
    ORVEX_Statement* s = c.createStatement();
    const ORVEX_Retcode rc = s->execute(sql.c_str(), ORVEX_StringEncodingType::UTF8);
    if (text != nullptr) {
      *text = s->error().getErrorText();
    } else if (rc != ORVEX_OK) {
      ADD_FAILURE() << sql << ": " << s->error().getErrorText();
    }
    c.releaseStatement(s);
    return rc;
  }
  // Every row of a query, columns read as bytes (ids, keys) or text.
  static std::vector<Row> rows(ORVEX_Connection& c, const std::string& sql, std::size_t columns) {
    std::vector<Row> out;
    ORVEX_Statement* s = c.createStatement();
    EXPECT_EQ(s->execute(sql.c_str(), ORVEX_StringEncodingType::UTF8), ORVEX_OK)
        << sql << ": " << s->error().getErrorText();
    if (ORVEX_ResultSet* r = s->getResultSet()) {
      while (r->next() == ORVEX_OK) {
        Row row;
        for (std::size_t i = 1; i <= columns; ++i) {
          Bytes value(8192);
          std::int64_t length = 0;
          EXPECT_EQ(r->getObject(static_cast<int>(i), ORVEX_HOSTTYPE_BINARY, value.data(), &length,
                                 static_cast<std::int64_t>(value.size()), false),
                    ORVEX_OK);
          value.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
          row.push_back(value);
        }
        out.push_back(row);
      }
    }
    c.releaseStatement(s);
    return out;
  }
  static std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

  // The private key of key pair `id` in key store `store` (PKCS #8 DER, as
  // the key store keeps it); empty when the store has no such key.
  static Bytes privateKeyOf(const std::string& store, const char* password, const Bytes& id) {
    std::unique_ptr<KeyStore> keys(createKeyStore());
    keys->setFileName(store.c_str());
    EXPECT_EQ(keys->open(password, false), 0);
    KeyRecordHandle record;
    Bytes der;
    if (keys->getKey(id.data(), record, zqtc::allocator::get_default()) == 0 && record) {
      const Crypto::Buffer& v = record->getPrivateValue();
      der.assign(v.data(), v.data() + v.size());
    }
    keys->close();
    return der;
  }
  static EVP_PKEY* keyOf(const Bytes& der) {
    const unsigned char* at = der.data();
    return d2i_AutoPrivateKey(nullptr, &at, static_cast<long>(der.size()));
  }
  static std::size_t keyCount(const std::string& store, const char* password) {
    std::unique_ptr<KeyStore> keys(createKeyStore());
    keys->setFileName(store.c_str());
    if (keys->open(password, true) != 0) return 0;
    std::size_t count = 0;
    keys->listKeyIDs(nullptr, &count, nullptr, nullptr);
    keys->close();
    return count;
  }
  // OpenSSL's RSA-OAEP decryption of `wrapped` with the private key.
  static Bytes unwrap(const Bytes& privateKey, const Bytes& wrapped) {
    EVP_PKEY* key = keyOf(privateKey);
    Bytes out;
    if (key == nullptr) return out;
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(key, nullptr);
    std::size_t length = 512;
    out.resize(length);
    if (EVP_PKEY_decrypt_init(context) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_OAEP_PADDING) != 1 ||
        EVP_PKEY_decrypt(context, out.data(), &length, wrapped.data(), wrapped.size()) != 1) {
      length = 0;
    }
    out.resize(length);
    EVP_PKEY_CTX_free(context);
    EVP_PKEY_free(key);
    return out;
  }
  // The SubjectPublicKeyInfo DER of the public half of a private key.
  static Bytes publicDerOf(const Bytes& privateKey) {
    EVP_PKEY* key = keyOf(privateKey);
    Bytes der;
    if (key == nullptr) return der;
    unsigned char* out = nullptr;
    const int n = i2d_PUBKEY(key, &out);
    if (n > 0) der.assign(out, out + n);
    OPENSSL_free(out);
    EVP_PKEY_free(key);
    return der;
  }
  // Whether any file the server wrote holds `needle`.
  static bool serverFilesHold(const Bytes& needle) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(serverFiles_->file(""))) {
      if (!entry.is_regular_file()) continue;
      const Bytes content = readFile(entry.path().string());
      if (std::search(content.begin(), content.end(), needle.begin(), needle.end()) != content.end()) {
        return true;
      }
    }
    return false;
  }
  // The DER bytes of a PEM text's body.
  static Bytes derOf(const std::string& pem) {
    BIO* in = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long length = 0;
    Bytes der;
    if (PEM_read_bio(in, &name, &header, &data, &length) == 1) der.assign(data, data + length);
    OPENSSL_free(name);
    OPENSSL_free(header);
    OPENSSL_free(data);
    BIO_free(in);
    return der;
  }

  static TestServerSystem* system_;
  static platform::TemporaryDirectory* serverFiles_;
  static std::string previousTmp_;
  ClientRuntime runtime_{testing::physicalConnectionTestSetup()};
  ORVEX_Environment environment_{&runtime_};
  std::vector<ORVEX_Connection*> connections_;
};

TestServerSystem* KeyAdministrationAgainstTheServer::system_ = nullptr;
platform::TemporaryDirectory* KeyAdministrationAgainstTheServer::serverFiles_ = nullptr;
std::string KeyAdministrationAgainstTheServer::previousTmp_;

TEST_F(KeyAdministrationAgainstTheServer, KeysAreMadeOnTheClientAndReachTheServerOnlyWrapped) {
  ORVEX_Connection* c = connect(path("owner.dat"), "Owner-Store1");
  // A name with a double quote and lower case travels quoted.
  ASSERT_EQ(run(*c, "CREATE CLIENTSIDE ENCRYPTION KEYPAIR \"kp \"\"one\"\"\" ALGORITHM 'RSA-OAEP-2048'"),
            ORVEX_OK)
      << c->error().getErrorText();
  const std::vector<Row> keyPair =
      rows(*c, "CALL SYS.CLIENTSIDE_ENCRYPTION_PUBLIC_KEYVALUE_DEV('DUMMY','kp \"one\"', ?)", 2);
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
                    "ENCRYPTED WITH KEYPAIR \"kp \"\"one\"\"\""),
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
  EXPECT_EQ(run(*c, "DROP CLIENTSIDE ENCRYPTION KEYPAIR \"kp \"\"one\"\"\""), ORVEX_OK)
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

}  // namespace
}  // namespace ORVEX
