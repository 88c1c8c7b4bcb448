#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "crypto/shared/primitive/base64.h"
#include "interfaces/orvex/impl/encryption/cipher_factory.h"
#include "interfaces/orvex/impl/encryption/key_generator.h"
#include "interfaces/orvex/impl/encryption/testing/encryption_fixture.h"
#include "zqt/base/exception.h"

namespace ORVEX::ClientEncryption {
namespace {

using testing::Bytes;

class KeyGeneratorTest : public testing::EncryptionFixture {
 protected:
  std::string runOpenssl(const std::string& arguments) {
    const std::string command = "openssl " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char chunk[512];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
    status_ = pclose(pipe);
    return out;
  }
  void write(const std::string& file, const std::string& text) {
    std::ofstream(path(file), std::ios::binary) << text;
  }
  std::string read(const std::string& file) {
    std::ifstream in(path(file), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  int status_ = 0;
};

TEST_F(KeyGeneratorTest, AGeneratedPairIsPemThatOpensslReadsAndOaepThatItDecrypts) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  RSAKeyPairHandle pair = KeyGenerator::generateAsymmetricKeypair(2, a, item_);
  ASSERT_TRUE(pair) << item_.lastText();
  const std::string publicPem(reinterpret_cast<const char*>(pair->getPublicKey()), pair->getPublicKeyLength());
  const std::string privatePem(reinterpret_cast<const char*>(pair->getPrivateKey()), pair->getPrivateKeyLength());
  EXPECT_EQ(publicPem.rfind("-----BEGIN PUBLIC KEY-----\n", 0), 0u);
  EXPECT_EQ(publicPem.substr(publicPem.size() - 26), "\n-----END PUBLIC KEY-----\n");
  EXPECT_EQ(std::count(publicPem.begin(), publicPem.end(), '\n'), 3);  // the base64 on one line
  EXPECT_EQ(std::count(privatePem.begin(), privatePem.end(), '\n'), 3);
  write("private.pem", privatePem);
  write("public.pem", publicPem);
  runOpenssl("pkey -in " + path("private.pem") + " -pubout -out " + path("derived.pem"));
  ASSERT_EQ(status_, 0);
  runOpenssl("pkey -pubin -in " + path("public.pem") + " -out " + path("public-openssl.pem"));
  ASSERT_EQ(status_, 0);
  EXPECT_EQ(read("derived.pem"), read("public-openssl.pem"));  // one pair
  EXPECT_NE(runOpenssl("pkey -in " + path("private.pem") + " -text -noout").find("2048 bit"), std::string::npos);

  // RSA-OAEP with the public key alone; OpenSSL decrypts it with the private key.
  KeyPairHandle publicOnly = KeyPairHandle::adopt(zqtc::new_object<RSAKeyPair>(
      a, a, copyBytes(a, publicPem.data(), publicPem.size()), publicPem.size()));
  ColumnCipherHandle encrypting = createAsymmetricCipher(publicOnly, 2, CIPHER_MODE_ENCRYPT, item_);
  ASSERT_TRUE(encrypting) << item_.lastText();
  const Bytes secret = randomBytes(32, 99);
  std::size_t n = 0;
  Conversion::OwnedBytes wrapped = encrypting->process(secret.data(), secret.size(), n);
  ASSERT_EQ(n, 256u);
  {
    std::ofstream out(path("wrapped.bin"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(wrapped.data()), 256);
  }
  runOpenssl("pkeyutl -decrypt -inkey " + path("private.pem") + " -pkeyopt rsa_padding_mode:oaep -in " +
             path("wrapped.bin") + " -out " + path("unwrapped.bin"));
  ASSERT_EQ(status_, 0);
  const std::string unwrapped = read("unwrapped.bin");
  EXPECT_EQ(Bytes(unwrapped.begin(), unwrapped.end()), secret);
  // And the pair decrypts it again.
  ColumnCipherHandle decrypting = createAsymmetricCipher(KeyPairHandle(pair.get()), 2, CIPHER_MODE_DECRYPT, item_);
  ASSERT_TRUE(decrypting);
  Conversion::OwnedBytes back = decrypting->process(wrapped.data(), 256, n);
  EXPECT_EQ(Bytes(back.data(), back.data() + n), secret);
  try {
    const Bytes tooLong(7621, 1);
    encrypting->process(tooLong.data(), tooLong.size(), n);
    ADD_FAILURE() << "no exception";
  } catch (const zqtc::exception& e) {
    e.set_handled();
    EXPECT_EQ(e.error_code(), 200609);
  }
  EXPECT_EQ(KeyGenerator::generateAsymmetricKeypair(1, a, item_).get(), nullptr);
  EXPECT_EQ(item_.lastText(), "Unknown key algorithm specified.");
}

TEST_F(KeyGeneratorTest, PemTextsAndBackToBytes) {
  const Bytes der = randomBytes(300, 5);
  std::size_t length = 0;
  Conversion::OwnedBytes pem = KeyGenerator::createEncodedKey(2, der.data(), der.size(), length, item_, 2);
  ASSERT_NE(pem.data(), nullptr);
  const std::string text(reinterpret_cast<const char*>(pem.data()), length);
  EXPECT_EQ(pem.data()[length], 0);
  zqtc::string base64;
  Crypto::Primitive::Base64::encode(der.data(), der.size(), base64);
  EXPECT_EQ(text, "-----BEGIN PUBLIC KEY-----\n" + std::string(base64.c_str()) + "\n-----END PUBLIC KEY-----\n");

  auto raw = [&](const std::string& pemText, std::size_t given, std::int32_t part) {
    std::size_t n = 99;
    Conversion::OwnedBytes bytes =
        KeyGenerator::getRawKeyBytesFromPemEncodedKey(2, pemText.data(), given, n, item_, part);
    return bytes.data() == nullptr ? Bytes() : Bytes(bytes.data(), bytes.data() + n);
  };
  EXPECT_EQ(raw(text, text.size(), 2), der);
  std::string folded = "-----BEGIN PUBLIC KEY-----\r\n";
  for (std::size_t i = 0; i < base64.size(); i += 64) folded += std::string(base64.c_str()).substr(i, 64) + "\r\n\t ";
  folded += "-----END PUBLIC KEY-----\r\n";
  EXPECT_EQ(raw(folded, folded.size(), 2), der);
  struct Bad {
    std::string text;
    std::size_t length;
    std::int32_t part;
  };
  for (const Bad& bad : {Bad{text, text.size(), 1},                // the other markers stay
                         Bad{text, text.size() - 1, 2},            // cut after the END marker
                         Bad{"-----BEGIN PUBLIC KEY-----\nQUJD\nRA==x-----END PUBLIC KEY-----\n", 63, 2}}) {
    EXPECT_EQ(raw(bad.text, bad.length, bad.part), Bytes());
    EXPECT_EQ(item_.lastText(), "Unknown key algorithm specified.");
  }
  EXPECT_EQ(raw(text, text.size(), 3), Bytes());
  EXPECT_EQ(item_.lastText(), "Creation of Client Keypair Failed. Check that the tessancrypto library is in the library path.");

  Conversion::OwnedBytes plain = KeyGenerator::createEncodedKey(1, der.data(), 32, length, item_, 0);
  Crypto::Primitive::Base64::encode(der.data(), 32, base64);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(plain.data()), length), base64.c_str());
  EXPECT_EQ(KeyGenerator::createEncodedKey(9, der.data(), 32, length, item_, 0).data(), nullptr);
  EXPECT_EQ(length, 0u);

  zqtc::allocator& a = zqtc::allocator::get_default();
  for (std::int32_t algorithm : {1, 3}) {
    CipherKeyHandle key = KeyGenerator::generateSymmetricKey(algorithm, a, item_);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->getKeyLength(), 32u);
  }
  EXPECT_FALSE(KeyGenerator::generateSymmetricKey(2, a, item_));
  EXPECT_EQ(item_.lastText(), "Unknown key algorithm specified.");
}

}  // namespace
}  // namespace ORVEX::ClientEncryption
