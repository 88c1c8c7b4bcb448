// RSA and certificate parsing of the Vaultcore provider against the
// `openssl` command: keys we generate are read by `openssl pkey` and
// `openssl rsa`, keys it generates are imported here; PKCS #1 v1.5
// signatures equal `openssl dgst -sign` byte for byte and verify both ways;
// OAEP round trips through `openssl pkeyutl`; DER certificates it makes
// parse with both providers and a corrupted one fails cleanly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/shared/common/buffer.h"
#include "crypto/shared/common/testing/raised_message.h"
#include "crypto/shared/common/testing/trace_capture.h"
#include "crypto/shared/common/testing/wipe_checking_allocator.h"
#include "crypto/shared/primitive/testing/hex_and_openssl_references.h"
#include "crypto/shared/provider/testing/openssl_references.h"
#include "crypto/shared/provider/testing/real_providers.h"
#include "crypto/shared/provider/mscrypto/mscrypto_api.h"
#include "crypto/shared/provider/vaultcore/vaultcore_lib.h"
#include "crypto/shared/x509/certificate.h"
#include "crypto/shared/x509/mscrypto_certificate.h"
#include "crypto/shared/x509/vaultcore_certificate.h"
#include "testing_support/temporary_directory.h"
#include "testing_support/hex_text.h"
#include "zqt/base/stdexcept.h"

namespace Crypto::Provider {
namespace {

using Crypto::testing::raisedMessage;
using Crypto::testing::TraceCapture;
using testing::Bytes;
using testing::readFile;
using testing::runCommand;
using testing::writeFile;
using testing_support::lowerHex;

Bytes exportKey(Provider& p, RSAContext& c, bool privateKey, std::int32_t format) {
  Bytes out(8192);
  std::uint64_t length = out.size();
  privateKey ? p.rsaExportPrivateKey(c, format, out.data(), length)
             : p.rsaExportPublicKey(c, format, out.data(), length);
  out.resize(length);
  return out;
}

Bytes sign(Provider& p, RSAContext& c, HashType hash, const Bytes& data) {
  Bytes out(512);
  std::uint64_t length = out.size();
  p.rsaSign(c, hash, data.data(), data.size(), out.data(), length);
  out.resize(length);
  return out;
}

Bytes oaep(Provider& p, RSAContext& c, bool encrypt, const Bytes& data) {
  Bytes out(512);
  std::uint64_t length = out.size();
  encrypt ? p.rsaEncrypt(c, data.data(), data.size(), out.data(), length)
          : p.rsaDecrypt(c, data.data(), data.size(), out.data(), length);
  out.resize(length);
  return out;
}

void importKey(Provider& p, RSAContext& c, bool privateKey, const Bytes& blob) {
  privateKey ? p.rsaImportPrivateKey(c, blob.data(), static_cast<std::uint32_t>(blob.size()))
             : p.rsaImportPublicKey(c, blob.data(), static_cast<std::uint32_t>(blob.size()));
}

// One key pair made by the `openssl` command for the whole file.
class OpensslKey : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testing_support::TemporaryDirectory("vaultcore-rsa");
    runCommand("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out " +
               file("k.pem"));
    runCommand("openssl pkey -in " + file("k.pem") + " -pubout -out " + file("pub.pem"));
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  static std::string file(const std::string& name) { return folder_->file(name); }

  static testing_support::TemporaryDirectory* folder_;
  testing::RealVaultcoreProvider provider_;
};

testing_support::TemporaryDirectory* OpensslKey::folder_ = nullptr;

TEST_F(OpensslKey, SignaturesEqualOpensslsAndVerifyBothWays) {
  RSAContext context = nullptr;
  importKey(*provider_, context, true, readFile(file("k.pem")));
  importKey(*provider_, context, false, readFile(file("pub.pem")));
  // Importing the public key after the private one drops the private key.
  RSAContext signer = nullptr;
  importKey(*provider_, signer, true, readFile(file("k.pem")));
  const Bytes data = Primitive::testing::bytesOf("The data that is signed, in full.");
  writeFile(file("data.bin"), data);
  struct Hash {
    HashType type;
    const char* option;
  };
  for (const Hash& h : {Hash{HashType::SHA256, "-sha256"}, Hash{HashType::SHA1, "-sha1"},
                        Hash{HashType::SHA384, "-sha384"}, Hash{HashType::SHA512, "-sha512"},
                        Hash{HashType::MD5, "-md5"}}) {
    SCOPED_TRACE(h.option);
    const Bytes ours = sign(*provider_, signer, h.type, data);
    runCommand(std::string("openssl dgst ") + h.option + " -sign " + file("k.pem") + " -out " +
               file("sig.bin") + " " + file("data.bin"));
    const Bytes theirs = readFile(file("sig.bin"));
    EXPECT_EQ(lowerHex(ours), lowerHex(theirs));
    writeFile(file("ours.bin"), ours);
    EXPECT_EQ(runCommand(std::string("openssl dgst ") + h.option + " -verify " + file("pub.pem") +
                         " -signature " + file("ours.bin") + " " + file("data.bin")),
              "Verified OK\n");
    EXPECT_TRUE(provider_->rsaVerify(context, h.type, data.data(), data.size(), theirs.data(),
                                     theirs.size()));
    Bytes wrong = theirs;
    wrong[10] ^= 1;
    EXPECT_FALSE(provider_->rsaVerify(context, h.type, data.data(), data.size(), wrong.data(),
                                      wrong.size()));
    EXPECT_FALSE(provider_->rsaVerify(context, h.type, data.data(), data.size() - 1, theirs.data(),
                                      theirs.size()));
  }
  ASSERT_NE(context, nullptr);
  provider_->cleanupRSA(context);
  provider_->cleanupRSA(signer);
}

TEST_F(OpensslKey, OaepRoundTripsThroughOpenssl) {
  RSAContext publicOnly = nullptr;
  importKey(*provider_, publicOnly, false, readFile(file("pub.pem")));
  RSAContext privateOnly = nullptr;
  importKey(*provider_, privateOnly, true, readFile(file("k.pem")));
  for (std::size_t length : {0u, 1u, 44u, 214u}) {  // 214: the most OAEP with SHA-1 takes
    SCOPED_TRACE(length);
    const Bytes plain(length, static_cast<std::uint8_t>(length));
    const Bytes cipher = oaep(*provider_, publicOnly, true, plain);
    EXPECT_EQ(cipher.size(), 256u);
    writeFile(file("c.bin"), cipher);
    EXPECT_EQ(readFile(file("c.bin")), cipher);
    const std::string decrypted =
        runCommand("openssl pkeyutl -decrypt -inkey " + file("k.pem") +
                   " -pkeyopt rsa_padding_mode:oaep -in " + file("c.bin"));
    EXPECT_EQ(Bytes(decrypted.begin(), decrypted.end()), plain);
    writeFile(file("p.bin"), plain);
    runCommand("openssl pkeyutl -encrypt -pubin -inkey " + file("pub.pem") +
               " -pkeyopt rsa_padding_mode:oaep -in " + file("p.bin") + " -out " + file("c2.bin"));
    EXPECT_EQ(oaep(*provider_, privateOnly, false, readFile(file("c2.bin"))), plain);
  }
  // One byte too many for the key.
  const Bytes tooLong(215, 1);
  EXPECT_NE(raisedMessage<zqtc::runtime_error>([&] {
              oaep(*provider_, publicOnly, true, tooLong);
            }).find("rsaEncrypt:Error during rsa encrypt"),
            std::string::npos);
  EXPECT_EQ(publicOnly, nullptr);  // a failed operation destroys the context
  provider_->cleanupRSA(privateOnly);
}

TEST_F(OpensslKey, GeneratedKeysAreReadByOpenssl) {
  RSAContext context = nullptr;
  provider_->rsaGenerateKeyPair(context, 2048);
  const Bytes publicDer = exportKey(*provider_, context, false, 2);
  writeFile(file("gen-pub.der"), publicDer);
  struct Blob {
    bool privateKey;
    std::int32_t format;
    std::string read;  // the command that turns the blob into the public key's DER
  };
  const std::vector<Blob> blobs = {
      {true, 1, "openssl rsa -inform DER -pubout -outform DER -in "},
      {true, 2, "openssl pkey -inform DER -pubout -outform DER -in "},
      {true, 3, "openssl pkey -inform PEM -pubout -outform DER -in "},
      {false, 1, "openssl rsa -RSAPublicKey_in -inform DER -pubout -outform DER -in "},
      {false, 2, "openssl pkey -pubin -inform DER -outform DER -in "},
      {false, 3, "openssl pkey -pubin -inform PEM -outform DER -in "},
  };
  const std::uint64_t publicSize = provider_->rsaGetPublicKeySize(context);
  const std::uint64_t privateSize = provider_->rsaGetPrivateKeySize(context);
  for (const Blob& b : blobs) {
    SCOPED_TRACE(std::to_string(b.privateKey) + " " + std::to_string(b.format));
    const Bytes blob = exportKey(*provider_, context, b.privateKey, b.format);
    // The reported size holds every blob of the key.
    EXPECT_LE(blob.size(), b.privateKey ? privateSize : publicSize);
    writeFile(file("blob"), blob);
    const std::string der = runCommand(b.read + file("blob"));
    EXPECT_EQ(Bytes(der.begin(), der.end()), publicDer);
    // Each format is imported again.
    RSAContext again = nullptr;
    importKey(*provider_, again, b.privateKey, blob);
    EXPECT_EQ(exportKey(*provider_, again, b.privateKey, 2),
              exportKey(*provider_, context, b.privateKey, 2));
    provider_->cleanupRSA(again);
  }
  EXPECT_EQ(runCommand("openssl pkey -pubin -inform DER -noout -text -in " + file("gen-pub.der"))
                .find("Public-Key: (2048 bit)"),
            0u);
  // A format the library does not know.
  EXPECT_NE(raisedMessage<zqtc::runtime_error>([&] {
              exportKey(*provider_, context, false, 4);
            }).find("VCXPublicKey_exportToBlob failed"),
            std::string::npos);
  EXPECT_EQ(context, nullptr);
}

TEST(VaultcoreRsa, KeysAndContextsEdges) {
  testing::RealVaultcoreProvider provider;
  RSAContext pair = nullptr;
  provider->rsaGenerateKeyPair(pair, 2048);
  const Bytes privateBlob = exportKey(*provider, pair, true, 2);
  const Bytes publicBlob = exportKey(*provider, pair, false, 2);
  // A public key into a context with only a private key keeps the private
  // key; a second public key drops it.
  RSAContext c = nullptr;
  importKey(*provider, c, true, privateBlob);
  importKey(*provider, c, false, publicBlob);
  EXPECT_GT(provider->rsaGetPrivateKeySize(c), 0u);
  provider->rsaValidateKeyPair(c);  // they belong together
  importKey(*provider, c, false, publicBlob);
  EXPECT_EQ(provider->rsaGetPrivateKeySize(c), 0u);
  provider->rsaValidateKeyPair(c);  // only a public key: no test
  // Signing needs the private key.
  const Bytes data(10, 1);
  EXPECT_EQ(raisedMessage<zqtc::runtime_error>([&] { sign(*provider, c, HashType::SHA256, data); }),
            "rsaSign: No private key loaded (context->pPrivateKey is NULL)");
  RSAContext none = nullptr;
  EXPECT_EQ(
      raisedMessage<zqtc::runtime_error>([&] { sign(*provider, none, HashType::SHA256, data); }),
      "rsaSign: No private key loaded (ctx is NULL)");
  provider->cleanupRSA(c);
  // A hash change builds a new parameter and context.
  {
    TraceCapture trace(Diagnose::TraceTopic::Debug);
    const Bytes s256 = sign(*provider, pair, HashType::SHA256, data);
    const Bytes s1 = sign(*provider, pair, HashType::SHA1, data);
    EXPECT_TRUE(trace.contains(Diagnose::TraceTopic::Debug,
                               "rsaSign: Hash algorithm changed ('SHA256' => 'SHA1'); free current "
                               "signature context"));
    EXPECT_TRUE(provider->rsaVerify(pair, HashType::SHA256, data.data(), data.size(), s256.data(),
                                    s256.size()));
    EXPECT_TRUE(
        provider->rsaVerify(pair, HashType::SHA1, data.data(), data.size(), s1.data(), s1.size()));
    EXPECT_TRUE(provider->rsaVerify(pair, HashType::SHA256, data.data(), data.size(), s256.data(),
                                    s256.size()));
  }
  EXPECT_EQ(raisedMessage<zqtc::runtime_error>(
                [&] { sign(*provider, pair, static_cast<HashType>(3), data); }),
            "Unsupported hash algorithm");
  EXPECT_EQ(pair, nullptr);
  // Keys that do not belong together.
  RSAContext other = nullptr;
  provider->rsaGenerateKeyPair(other, 2048);
  RSAContext mixed = nullptr;
  importKey(*provider, mixed, true, privateBlob);
  importKey(*provider, mixed, false, exportKey(*provider, other, false, 2));
  EXPECT_NE(raisedMessage<zqtc::runtime_error>([&] { provider->rsaValidateKeyPair(mixed); }),
            "(nothing raised)");
  EXPECT_EQ(mixed, nullptr);
  provider->cleanupRSA(other);
  // Blobs that are no keys.
  RSAContext bad = nullptr;
  const Bytes garbage(100, 0x30);
  EXPECT_NE(raisedMessage<zqtc::runtime_error>([&] {
              importKey(*provider, bad, true, garbage);
            }).find("VCXCryptFactory_importPrivateKey failed"),
            std::string::npos);
  EXPECT_EQ(bad, nullptr);
  EXPECT_NE(raisedMessage<zqtc::runtime_error>([&] {
              importKey(*provider, bad, false, garbage);
            }).find("VCXCryptFactory_importPublicKey failed"),
            std::string::npos);
  // A public key is no private key.
  EXPECT_NE(raisedMessage<zqtc::runtime_error>([&] {
              importKey(*provider, bad, true, publicBlob);
            }).find("VCXCryptFactory_importPrivateKey failed"),
            std::string::npos);
}

TEST(VaultcoreRsa, KeyMaterialIsWipedBeforeRelease) {
  Crypto::testing::WipeCheckingAllocator a;
  {
    testing::RealVaultcoreProvider provider(a);
    RSAContext c = nullptr;
    provider->rsaGenerateKeyPair(c, 1024);
    const Bytes data(20, 5);
    const Bytes cipher = oaep(*provider, c, true, data);
    EXPECT_EQ(oaep(*provider, c, false, cipher), data);
    provider->cleanupRSA(c);
  }
  ASSERT_FALSE(a.freed.empty());
  for (const auto& [size, zero] : a.freed) EXPECT_TRUE(zero) << size;
}

// ---- Certificates ----

class Certificates : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testing_support::TemporaryDirectory("vaultcore-cert");
    runCommand("openssl req -x509 -newkey rsa:2048 -nodes -keyout " + folder_->file("ck.pem") +
               " -outform DER -out " + folder_->file("c.der") + " -subj /CN=calder-test -days 2");
    der_ = new Bytes(readFile(folder_->file("c.der")));
    const std::string base64 = runCommand("openssl base64 -A -in " + folder_->file("c.der"));
    base64_ = new std::string(base64);
  }
  static void TearDownTestSuite() {
    delete folder_;
    delete der_;
    delete base64_;
  }

  static testing_support::TemporaryDirectory* folder_;
  static Bytes* der_;
  static std::string* base64_;
  testing::RealVaultcoreProvider vaultcore_;
  testing::RealMSCryptoProvider mscrypto_;
};

testing_support::TemporaryDirectory* Certificates::folder_ = nullptr;
Bytes* Certificates::der_ = nullptr;
std::string* Certificates::base64_ = nullptr;

TEST_F(Certificates, DerCertificatesParseWithBothProviders) {
  ASSERT_GT(der_->size(), 100u);
  for (Provider* p :
       {static_cast<Provider*>(vaultcore_.get()), static_cast<Provider*>(mscrypto_.get())}) {
    Provider::CertificateHandle certificate;
    p->parseCertificate(certificate, der_->data(), static_cast<std::uint32_t>(der_->size()));
    ASSERT_TRUE(certificate);
    DynamicBuffer encoded;
    certificate->getEncoded(encoded);
    EXPECT_TRUE(encoded.isEqual(der_->data(), der_->size()));
    zqtc::string text;
    certificate->getEncodedBase64(text);
    EXPECT_EQ(std::string(text.c_str()),
              p->getType() == Type::Vaultcore ? *base64_ : std::string());
  }
}

TEST_F(Certificates, ACorruptedCertificateFailsCleanly) {
  Bytes truncated(der_->begin(), der_->end() - 10);
  Bytes retagged = *der_;
  retagged[0] = 0x31;  // a SET where the certificate's SEQUENCE stands
  Bytes trailing = *der_;
  trailing.push_back(0);
  for (const Bytes* corrupt : {&truncated, &retagged, &trailing}) {
    TraceCapture trace(Diagnose::TraceTopic::DebugFull);
    Provider::CertificateHandle certificate;
    vaultcore_->parseCertificate(certificate, corrupt->data(),
                                 static_cast<std::uint32_t>(corrupt->size()));
    EXPECT_FALSE(certificate);
    EXPECT_TRUE(
        trace.contains(Diagnose::TraceTopic::Info, "Error during Certificate parsing! (rc=2)"));
    EXPECT_TRUE(trace.contains(Diagnose::TraceTopic::Warning, "tessansecu_decode_cert: ("));
    mscrypto_->parseCertificate(certificate, corrupt->data(),
                                static_cast<std::uint32_t>(corrupt->size()));
    EXPECT_FALSE(certificate);
    EXPECT_TRUE(trace.contains(Diagnose::TraceTopic::Warning, "Error during certificate parsing"));
  }
  // No data: a null handle and no trace.
  TraceCapture trace(Diagnose::TraceTopic::DebugFull);
  Provider::CertificateHandle certificate;
  vaultcore_->parseCertificate(certificate, nullptr, 0);
  vaultcore_->parseCertificate(certificate, der_->data(), 0);
  EXPECT_FALSE(certificate);
  EXPECT_TRUE(trace.texts().empty());
}

// The common name of a certificate's name by each provider's rule: the
// Windows-style provider takes the last relative name that starts with a
// common name and lowercases it (empty when there is none), the library's
// provider the first common name as it stands (none when there is none).
// Subject and issuer of a self-signed certificate are equal on both.
TEST_F(Certificates, CommonNamesFollowEachProvidersRule) {
  struct NameCase {
    const char* subject;
    const char* windowsStyle;
    const char* library;  // null: none
  };
  const NameCase cases[] = {
      {"/CN=Host.Example", "host.example", "Host.Example"},
      {"/CN=First/O=Org/CN=Host.Example", "host.example", "First"},
      {"/O=Only/OU=Unit", "", nullptr},
  };
  int n = 0;
  for (const NameCase& c : cases) {
    const std::string file = folder_->file("name" + std::to_string(n++) + ".der");
    runCommand("openssl req -x509 -newkey rsa:2048 -nodes -keyout " + folder_->file("nk.pem") +
               " -outform DER -out " + file + " -subj '" + c.subject + "' -days 2");
    const Bytes der = readFile(file);
    for (Provider* p :
         {static_cast<Provider*>(vaultcore_.get()), static_cast<Provider*>(mscrypto_.get())}) {
      Provider::CertificateHandle certificate;
      p->parseCertificate(certificate, der.data(), static_cast<std::uint32_t>(der.size()));
      ASSERT_TRUE(certificate) << c.subject;
      const X509::Principal::Handle subject = certificate->getSubject();
      const X509::Principal::Handle issuer = certificate->getIssuer();
      ASSERT_TRUE(subject && issuer) << c.subject;
      EXPECT_EQ(subject->getProviderType(), p->getType());
      EXPECT_TRUE(subject->equals(*issuer)) << c.subject;
      const char* expected = p->getType() == Type::Vaultcore ? c.library : c.windowsStyle;
      const zqtc::string* got = subject->getCommonName();
      EXPECT_EQ(got == nullptr, expected == nullptr) << c.subject;
      if (got != nullptr && expected != nullptr) {
        EXPECT_EQ(std::string(got->data(), got->size()), expected) << c.subject;
      }
    }
  }
}

// A certificate that handed its native handle over answers as one without
// a handle, and its end leaves the handle to the new owner (here a second
// certificate on it, which reads it whole and frees it).
TEST_F(Certificates, AReleasedHandleLeavesTheCertificateEmpty) {
  Provider::CertificateHandle parsed;
  vaultcore_->parseCertificate(parsed, der_->data(), static_cast<std::uint32_t>(der_->size()));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->getProviderType(), Type::Vaultcore);
  auto& library = dynamic_cast<X509::Vaultcore::Certificate&>(*parsed);
  vaultcore::VcCertificate* handle = library.releaseNativeHandle();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(library.getNativeHandle(), nullptr);
  DynamicBuffer kept;
  kept.assign(reinterpret_cast<const std::uint8_t*>("old"), 3);
  parsed->getEncoded(kept);
  EXPECT_EQ(kept.size(), 3u);
  parsed->getAttribute(kept, "SERIALNO");
  EXPECT_EQ(kept.size(), 3u);
  zqtc::vector<zqtc::string> names;
  names.push_back(zqtc::string("old"));
  parsed->getDNSNames(names);
  EXPECT_TRUE(names.empty());
  EXPECT_FALSE(parsed->getSubject());
  EXPECT_FALSE(parsed->getPublicKey());
  zqtc::string text;
  EXPECT_EQ(Crypto::testing::raisedMessage<zqtc::invalid_argument>(
                [&] { parsed->getEncodedBase64(text); }),
            "input is NULL");
  parsed = Provider::CertificateHandle();
  const X509::Vaultcore::Certificate owner(handle, Crypto::Provider::VaultcoreLib::getInstance(),
                                           zqtc::allocator::get_default());
  DynamicBuffer encoded;
  owner.getEncoded(encoded);
  EXPECT_TRUE(encoded.isEqual(der_->data(), der_->size()));
  owner.getEncodedBase64(text);
  EXPECT_EQ(std::string(text.c_str()), *base64_);

  mscrypto_->parseCertificate(parsed, der_->data(), static_cast<std::uint32_t>(der_->size()));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->getProviderType(), Type::MSCrypto);
  CryptoApi::CertificateHandle context =
      dynamic_cast<X509::MSCrypto::Certificate&>(*parsed).releaseNativeHandle();
  ASSERT_NE(context, nullptr);
  parsed->getEncoded(kept);
  EXPECT_EQ(kept.size(), 0u);
  EXPECT_FALSE(parsed->getSubject());
  parsed = Provider::CertificateHandle();
  const X509::MSCrypto::Certificate other(context, Crypto::Provider::MSCryptoAPI::getInstance(),
                                          zqtc::allocator::get_default());
  other.getEncoded(encoded);
  EXPECT_TRUE(encoded.isEqual(der_->data(), der_->size()));
}

using CertificatesDeathTest = Certificates;

// The Windows-style certificate names no attributes.
TEST_F(CertificatesDeathTest, TheWindowsStyleCertificateHasNoAttributeGetters) {
  Provider::CertificateHandle parsed;
  mscrypto_->parseCertificate(parsed, der_->data(), static_cast<std::uint32_t>(der_->size()));
  ASSERT_TRUE(parsed);
  zqtc::string value;
  EXPECT_DEATH(parsed->getSerialNumber(value), "Not yet implemented");
  EXPECT_DEATH(parsed->getFingerprint(value), "Not yet implemented");
  parsed->getAttribute(value, "SERIALNO");
  EXPECT_TRUE(value.empty());
}

}  // namespace
}  // namespace Crypto::Provider
