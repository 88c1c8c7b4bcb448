// The key administration of client-side encryption against the test
// server, as an application sets it off through the exported interface:
// one server for the suite (its SQLite file in a directory of its own, so
// that a test can read every byte it wrote), connections with a key store
// each, and OpenSSL as the independent reference for what the server was
// given: the key store's private keys unwrap the server's key copies, and
// deterministic cipher texts are made again with EVP.
#pragma once

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/orvex/impl/client_runtime/client_runtime.h"
#include "interfaces/orvex/impl/connection/testing/test_server_system.h"
#include "interfaces/orvex/impl/keystore/testing/store_fixture.h"
#include "interfaces/orvex/impl/physicalconnection/testing/test_server_session.h"
#include "interfaces/orvex/keystore/key_store.h"
#include "interfaces/orvex/orvex.h"
#include "testing_support/temporary_directory.h"

namespace ORVEX::testing {

constexpr char kGrantee[] = "grantee";
constexpr char kGranteePassword[] = "grantee-password";

// One row of a procedure's result, each column as its bytes.
using Row = std::vector<Bytes>;

class KeyServerFixture : public StoreFixture {
 protected:
  static void SetUpTestSuite() {
    // The server keeps its SQLite file in a directory below TMPDIR.
    serverFiles_ = new testing_support::TemporaryDirectory("keyadmin-server");
    const char* previous = std::getenv("TMPDIR");
    previousTmp_ = previous != nullptr ? previous : "";
    ::setenv("TMPDIR", serverFiles_->file("").c_str(), 1);
    // The sessions are told which columns are encrypted on the client.
    system_ = new TestServerSystem({"a,master"},
                                   {"--reply-option", "ClientSideColumnEncryptionVersion:INT:1"});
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
    ORVEX_SKIP_UNLESS(testServerMissing("system.py"));
    ASSERT_TRUE(system_->started()) << system_->output();
  }
  void TearDown() override {
    for (ORVEX_Connection* c : connections_) environment_.releaseConnection(c);
  }

  ORVEX_Connection* connect(const std::string& store, const char* storePassword,
                            const char* user = kSystemUser, const char* password = kSystemPassword,
                            const std::vector<std::pair<std::string, std::string>>& properties = {}) {
    ORVEX_Connection* c = environment_.createConnection();
    connections_.push_back(c);
    ORVEX_ConnectProperties props;
    props.setProperty("CLIENTSIDE_ENCRYPTION_KEYSTORE_FILENAME", store.c_str());
    props.setProperty("CLIENTSIDE_ENCRYPTION_KEYSTORE_PASSWORD", storePassword);
    for (const auto& [name, value] : properties) props.setProperty(name.c_str(), value.c_str());
    EXPECT_EQ(c->connect(system_->hostList({"a"}).c_str(), "", user, password, props), ORVEX_OK)
        << c->error().getErrorText();
    return c;
  }
  // The statement's result code; the texts of all its errors, a line each,
  // in `text`.
  static ORVEX_Retcode run(ORVEX_Connection& c, const std::string& sql, std::string* text = nullptr) {
    ORVEX_Statement* s = c.createStatement();
    const ORVEX_Retcode rc = s->execute(sql.c_str(), ORVEX_StringEncodingType::UTF8);
    if (text != nullptr) {
      text->clear();
      ORVEX_ErrorHndl error = s->error();
      do {
        *text += error.getErrorText();
        *text += '\n';
      } while (error.nextError() == ORVEX_OK);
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
  // Key pair `id` of one key store put into another (made with
  // `toPassword` when it is not there yet).
  static void copyKeyPair(const std::string& from, const char* fromPassword, const std::string& to,
                          const char* toPassword, const Bytes& id) {
    std::unique_ptr<KeyStore> source(createKeyStore());
    source->setFileName(from.c_str());
    ASSERT_EQ(source->open(fromPassword, false), 0);
    KeyRecordHandle record;
    ASSERT_EQ(source->getKey(id.data(), record, zqtc::allocator::get_default()), 0);
    source->close();
    std::unique_ptr<KeyStore> target(createKeyStore());
    target->setFileName(to.c_str());
    ASSERT_EQ(target->open(toPassword, true), 0);
    ASSERT_EQ(target->storeKey(id.data(), record), 0);
    target->close();
  }
  // The id of the latest version of key pair `name` (a quoted literal).
  static Bytes latestKeyPairId(ORVEX_Connection& c, const std::string& literal) {
    const std::vector<Row> found =
        rows(c, "CALL SYS.CLIENTSIDE_ENCRYPTION_PUBLIC_KEYVALUE_DEV('DUMMY'," + literal + ", ?)", 2);
    return found.size() == 1 ? found[0][0] : Bytes{};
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
  // The cipher text of a value under deterministic encryption, as OpenSSL
  // makes it: the IV is the first 16 bytes of SHA-256 over key and
  // plaintext, then the CBC cipher text with PKCS #7 padding.
  static Bytes deterministicCipherText(const Bytes& key, const Bytes& plain, bool aria) {
    unsigned char digest[32];
    Bytes both(key);
    both.insert(both.end(), plain.begin(), plain.end());
    SHA256(both.data(), both.size(), digest);
    Bytes out(digest, digest + 16);
    out.resize(16 + plain.size() + 16);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int first = 0;
    int last = 0;
    EVP_EncryptInit_ex(context, aria ? EVP_aria_256_cbc() : EVP_aes_256_cbc(), nullptr, key.data(), digest);
    EVP_EncryptUpdate(context, out.data() + 16, &first, plain.data(), static_cast<int>(plain.size()));
    EVP_EncryptFinal_ex(context, out.data() + 16 + first, &last);
    EVP_CIPHER_CTX_free(context);
    out.resize(16 + static_cast<std::size_t>(first + last));
    return out;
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

  static inline TestServerSystem* system_ = nullptr;
  static inline testing_support::TemporaryDirectory* serverFiles_ = nullptr;
  static inline std::string previousTmp_;
  ClientRuntime runtime_{physicalConnectionTestSetup()};
  ORVEX_Environment environment_{&runtime_};
  std::vector<ORVEX_Connection*> connections_;
};

}  // namespace ORVEX::testing
