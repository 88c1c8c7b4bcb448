// The Windows-style provider's public keys: signatures the openssl command
// made checked over data given in pieces, the algorithm and length of RSA,
// DSA and EC keys, and the hash types the keys refuse.
#include "crypto/shared/x509/mscrypto_public_key.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "crypto/shared/common/crypto_allocator.h"
#include "crypto/shared/common/testing/raised_message.h"
#include "crypto/shared/common/testing/trace_capture.h"
#include "crypto/shared/provider/mscrypto/mscrypto_api.h"
#include "crypto/shared/tls/testing/certificate_files.h"
#include "crypto/shared/x509/mscrypto_certificate.h"
#include "testing_support/temporary_directory.h"
#include "zqt/base/stdexcept.h"

namespace Crypto::X509::MSCrypto {
namespace {

using Crypto::testing::CertificateFiles;
using Crypto::testing::raisedMessage;

class MSCryptoPublicKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!files().ok()) GTEST_SKIP() << "openssl could not make the certificates";
    ASSERT_TRUE(table().load());
  }
  static const CertificateFiles& files() { return CertificateFiles::get(); }
  static Provider::MSCryptoAPI& table() { return Provider::MSCryptoAPI::getInstance(); }
  // The public key of the set's certificate `name`, as the provider makes
  // it; the certificate is gone when the key is handed out.
  static PublicKey::Handle keyOf(const std::string& name) {
    const std::string der = CertificateFiles::text(files().der(name));
    CryptoApi::CertificateHandle context = nullptr;
    EXPECT_TRUE(table().entries().createCertificateContext(
        der.data(), static_cast<std::uint32_t>(der.size()), context));
    return Certificate::Handle::adopt(zqtc::new_object<Certificate>(Crypto::getAllocator(), context,
                                                                    table(),
                                                                    Crypto::getAllocator()))
        ->getPublicKey();
  }
};

TEST_F(MSCryptoPublicKeys, SignaturesOfTheOpensslCommandVerify) {
  testing_support::TemporaryDirectory work("calder-mscrypto-key");
  const std::string data = "the bytes to sign\n";
  std::ofstream(work.file("data"), std::ios::binary) << data;
  const PublicKey::Handle key = keyOf("good");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->getKeyClass(), 0);
  EXPECT_EQ(key->getAlgorithm(), Key::RSA);
  EXPECT_EQ(key->getKeyLength(), 2048u);
  struct HashCase {
    Provider::HashType hash;
    const char* option;
  };
  for (const HashCase& c :
       {HashCase{Provider::HashType::MD5, "-md5"}, HashCase{Provider::HashType::SHA1, "-sha1"},
        HashCase{Provider::HashType::SHA256, "-sha256"}}) {
    ASSERT_EQ(std::system(("cd '" + work.path() + "' && openssl dgst " + c.option + " -sign '" +
                           files().key("good") + "' -out signature data")
                              .c_str()),
              0);
    const std::string signature = CertificateFiles::text(work.file("signature"));
    const auto verifies = [&](const std::string& signed_) {
      PublicKey::HashContext* context = nullptr;
      key->createHashContext(context, c.hash);
      EXPECT_NE(context, nullptr);
      key->updateHash(context, signed_.data(), 5);
      key->updateHash(context, signed_.data() + 5, signed_.size() - 5);
      const bool verified = key->verifyHash(context, signature.data(), signature.size());
      key->releaseHashContext(context);
      EXPECT_EQ(context, nullptr);
      return verified;
    };
    EXPECT_TRUE(verifies(data)) << c.option;
    EXPECT_FALSE(verifies("The bytes to sign\n")) << c.option;
  }
  // SHA-384 is no hash of this provider; 3 names a DSA signature.
  Crypto::testing::TraceCapture trace;
  PublicKey::HashContext* context = nullptr;
  key->createHashContext(context, Provider::HashType::SHA384);
  EXPECT_EQ(context, nullptr);
  EXPECT_TRUE(trace.contains(Diagnose::TraceTopic::Error, "Unknown Hash Type!"));
  EXPECT_NE(raisedMessage<zqtc::runtime_error>([&] {
              key->createHashContext(context, static_cast<Provider::HashType>(3));
            }).find("DSA signatures currently not supported."),
            std::string::npos);
  EXPECT_FALSE(key->verifyHash(nullptr, "x", 1));
}

TEST_F(MSCryptoPublicKeys, KeysTellTheirAlgorithm) {
  const PublicKey::Handle dsa = keyOf("dsa");
  EXPECT_EQ(dsa->getAlgorithm(), Key::DSA);
  EXPECT_EQ(dsa->getKeyLength(), 1024u);
  // The algorithms are RSA and DSA: an EC key is none of them.
  const PublicKey::Handle ec = keyOf("ec");
  EXPECT_NE(raisedMessage<zqtc::runtime_error>([&] {
              ec->getAlgorithm();
            }).find("Crypto Type Not Known!"),
            std::string::npos);
  EXPECT_EQ(ec->getKeyLength(), 256u);
}

}  // namespace
}  // namespace Crypto::X509::MSCrypto
