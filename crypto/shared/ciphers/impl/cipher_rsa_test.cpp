// The RSA-OAEP cipher on both providers: round trips with keys of its own
// and of the `openssl` command, the exported blob with its zero byte, and
// every failure translated into its code with the provider's exception as
// the cause.
#include "crypto/shared/ciphers/cipher_rsa.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "crypto/shared/common/exception.h"
#include "crypto/shared/provider/testing/openssl_references.h"
#include "crypto/shared/provider/testing/real_providers.h"
#include "testing_support/temporary_directory.h"
#include "zqt/base/stdexcept.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace Crypto {
namespace {

using Provider::testing::Bytes;
using Provider::testing::readFile;
using Provider::testing::runCommand;
using Provider::testing::writeFile;

// The code of the exception `call` raises and the message of its cause.
template <class Call>
std::pair<std::int32_t, std::string> failure(Call call) {
  try {
    call();
  } catch (const Crypto::Exception& e) {
    const zqtc::exception cause(e.record()->next());
    return {e.error_code(), cause.has_record() ? zqtc::testing::rendered(cause) : ""};
  }
  return {0, "(nothing raised)"};
}

std::string contentOf(const Buffer& b) {
  return std::string(reinterpret_cast<const char*>(std::as_const(b).data()), b.size());
}

class RsaCipher : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testing_support::TemporaryDirectory("cipher-rsa");
    runCommand("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out " +
               folder_->file("k.pem"));
    runCommand("openssl pkey -in " + folder_->file("k.pem") + " -pubout -out " +
               folder_->file("pub.pem"));
  }
  static void TearDownTestSuite() { delete folder_; }
  static std::string pem(const char* name) {
    const Bytes b = readFile(folder_->file(name));
    return std::string(b.begin(), b.end());
  }

  static testing_support::TemporaryDirectory* folder_;
  Provider::testing::RealVaultcoreProvider vaultcore_;
  Provider::testing::RealMSCryptoProvider mscrypto_;
};

testing_support::TemporaryDirectory* RsaCipher::folder_ = nullptr;

TEST_F(RsaCipher, RoundTripsWithTheCommandsKey) {
  CipherRSA publicOnly(*vaultcore_);
  publicOnly.importPublicKey(zqtc::string(pem("pub.pem").c_str()));
  CipherRSA pair(*vaultcore_);
  pair.importPrivateKey(zqtc::string(pem("k.pem").c_str()));
  const ReferenceBuffer plain("a column key of thirty-two bytes");
  DynamicBuffer cipher;
  publicOnly.encrypt(plain, cipher);
  EXPECT_EQ(cipher.size(), 256u);
  DynamicBuffer back;
  pair.decrypt(cipher, back);
  EXPECT_EQ(contentOf(back), contentOf(plain));
  // The command decrypts ours.
  writeFile(folder_->file("c.bin"),
            Bytes(std::as_const(cipher).data(), std::as_const(cipher).data() + cipher.size()));
  EXPECT_EQ(runCommand("openssl pkeyutl -decrypt -pkeyopt rsa_padding_mode:oaep -inkey " +
                       folder_->file("k.pem") + " -in " + folder_->file("c.bin")),
            contentOf(plain));
  // A public key alone cannot decrypt.
  const auto [code, cause] = failure([&] { publicOnly.decrypt(cipher, back); });
  EXPECT_EQ(code, 301142);
  EXPECT_NE(cause.find("rsaDecrypt:Initialization of the decryption context failed"),
            std::string::npos)
      << cause;
}

TEST_F(RsaCipher, GeneratedKeysExportWithAZeroByte) {
  CipherRSA c(*vaultcore_);
  c.generateKeyPair(2048);
  DynamicBuffer publicKey;
  c.exportPublicKey(2, publicKey);
  ASSERT_GT(publicKey.size(), 1u);
  EXPECT_EQ(*std::as_const(publicKey).at(publicKey.size() - 1), 0);
  const Bytes der(std::as_const(publicKey).data(),
                  std::as_const(publicKey).data() + publicKey.size() - 1);
  writeFile(folder_->file("gen.der"), der);
  EXPECT_EQ(
      runCommand("openssl pkey -pubin -inform DER -noout -text -in " + folder_->file("gen.der"))
          .find("Public-Key: (2048 bit)"),
      0u);
  DynamicBuffer privateKey;
  c.exportPrivateKey(3, privateKey);
  const std::string text = contentOf(privateKey);
  EXPECT_EQ(text.find("-----BEGIN PRIVATE KEY-----"), 0u);
  EXPECT_EQ(text.back(), '\0');
  // The exported key imports again and works.
  CipherRSA again(*vaultcore_);
  again.importPrivateKey(zqtc::string(text.c_str()));
  DynamicBuffer sealed;
  DynamicBuffer opened;
  const ReferenceBuffer secret("secret");
  c.encrypt(secret, sealed);
  again.decrypt(sealed, opened);
  EXPECT_EQ(contentOf(opened), "secret");
  EXPECT_GE(c.getKeySize(), der.size());
}

TEST_F(RsaCipher, FailuresCarryTheirCodes) {
  CipherRSA c(*vaultcore_);
  const std::string notAKey = "this is no key at all";
  EXPECT_EQ(failure([&] { c.importPrivateKey(zqtc::string(notAKey.c_str())); }).first, 301174);
  EXPECT_EQ(failure([&] { c.importPublicKey(zqtc::string(notAKey.c_str())); }).first, 301173);
  // A private key and the public key of another pair do not validate.
  CipherRSA mixed(*vaultcore_);
  mixed.importPrivateKey(zqtc::string(pem("k.pem").c_str()));
  CipherRSA other(*vaultcore_);
  other.generateKeyPair(2048);
  DynamicBuffer otherPublic;
  other.exportPublicKey(3, otherPublic);
  EXPECT_EQ(failure([&] { mixed.importPublicKey(otherPublic); }).first, 301175);
}

TEST_F(RsaCipher, TheWindowsStyleProviderHasNoRsa) {
  CipherRSA c(*mscrypto_);
  DynamicBuffer out;
  const ReferenceBuffer in("x");
  struct Case {
    std::int32_t code;
    std::function<void()> call;
  };
  const Case cases[] = {
      {301141, [&] { c.encrypt(in, out); }},         {301142, [&] { c.decrypt(in, out); }},
      {301170, [&] { c.generateKeyPair(2048); }},    {301171, [&] { c.exportPublicKey(2, out); }},
      {301172, [&] { c.exportPrivateKey(2, out); }}, {301173, [&] { c.importPublicKey(in); }},
      {301174, [&] { c.importPrivateKey("k", 1); }},
  };
  for (const Case& k : cases) {
    const auto [code, cause] = failure(k.call);
    EXPECT_EQ(code, k.code);
    EXPECT_EQ(cause, "not implemented") << k.code;
  }
  try {
    c.getKeySize();
    ADD_FAILURE() << "no exception";
  } catch (const zqtc::runtime_error& e) {
    EXPECT_EQ(zqtc::testing::rendered(e), "not implemented");
  }
}

}  // namespace
}  // namespace Crypto
