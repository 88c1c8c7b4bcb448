// The Vaultcore provider's certificate stores on the outside library: the
// in-memory store made from PEM text (the own certificate, key and chain
// read, the links of the chain checked), trusted certificates, lookups,
// certificate checks, signatures compared with the openssl command both
// ways, and the PSE file (written owner-only, read back, refused when
// others may read it).
#include "crypto/shared/tls/vaultcore_pse_store.h"

#include <gtest/gtest.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "basisclient/testing/bounded_runs_and_crash_reports.h"
#include "crypto/shared/common/buffer.h"
#include "crypto/shared/common/crypto_allocator.h"
#include "crypto/shared/common/exception.h"
#include "crypto/shared/common/testing/raised_message.h"
#include "crypto/shared/common/testing/trace_capture.h"
#include "crypto/shared/configuration/testing/process_configuration_scope.h"
#include "crypto/shared/provider/testing/real_providers.h"
#include "crypto/shared/provider/vaultcore/vaultcore_lib.h"
#include "crypto/shared/tls/testing/certificate_files.h"
#include "crypto/shared/tls/testing/pem_certificate.h"
#include "testing_support/temporary_directory.h"
#include "zqt/base/stdexcept.h"

namespace Crypto::X509::Vaultcore {
namespace {

using Bytes = std::vector<std::uint8_t>;

using Crypto::testing::CertificateFiles;
using Crypto::testing::certificateFromPem;
using Crypto::testing::raisedMessage;

class PseStores : public ::testing::Test {
 protected:
  void SetUp() override {
    Provider::testing::loadedVaultcoreLib();
    if (!files().ok()) GTEST_SKIP() << "openssl could not make the certificates";
  }
  static const CertificateFiles& files() { return CertificateFiles::get(); }
  static std::string text(const std::string& path) { return CertificateFiles::text(path); }
  // The store made from the PEM text of `parts` (files of the set, joined).
  static CertificateStore::Handle fromPem(const std::string& pem) {
    return InMemCertificateStore::createInstanceFromPEM("TMP SQL Port Store", pem.c_str(),
                                                        Crypto::getAllocator());
  }
  static std::string subjectOf(const Certificate::Handle& c) {
    return c ? c->getSubject()->toString().c_str() : "(none)";
  }
  static bool trustsChainOf(CertificateStore& store, const std::string& name) {
    DynamicBuffer der(Crypto::getAllocator());
    zqtc::vector<Certificate::Handle> offered(Crypto::getAllocator());
    offered.push_back(certificateFromPem(text(files().pem("intermediate"))));
    return store.verifyCertificate(certificateFromPem(text(files().pem(name))), offered);
  }
};

TEST_F(PseStores, PemTextGivesOwnCertificateKeyAndChain) {
  const CertificateStore::Handle store =
      fromPem(text(files().chain("good")) + text(files().key("good")));
  EXPECT_EQ(subjectOf(store->getOwnCertificate()), "CN=Calder Test Server");
  EXPECT_TRUE(static_cast<PseCertificateStore&>(*store).hasPrivateKey());
  EXPECT_EQ(subjectOf(store->getCertificate("CN=Calder Test Intermediate")),
            "CN=Calder Test Intermediate");
  EXPECT_FALSE(store->getCertificate("CN=nobody"));
  // The chain ends in the intermediate: no root; with the CA it is the root.
  EXPECT_FALSE(store->getRootCertificate());
  EXPECT_EQ(
      subjectOf(
          fromPem(text(files().chain("good")) + text(files().pem("ca")) + text(files().key("good")))
              ->getRootCertificate()),
      "CN=Calder Test CA");
  EXPECT_EQ(subjectOf(fromPem(text(files().pem("selfsigned")) + text(files().key("selfsigned")))
                          ->getRootCertificate()),
            "CN=db.calder.test");
  zqtc::vector<zqtc::string> names(Crypto::getAllocator());
  store->getOwnCertificate()->getDNSNames(names);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_STREQ(names[0].c_str(), "db.calder.test");
}

TEST_F(PseStores, PemTextThatDoesNotHoldTogetherIsRefusedInTheOrderOfTheChecks) {
  const auto trustedBlock = [](std::string pem) {
    for (std::size_t at = 0; (at = pem.find("CERTIFICATE-----", at)) != std::string::npos;
         at += 24) {
      pem.replace(at, 0, "TRUSTED ");
    }
    return pem;
  };
  const std::string good = text(files().pem("good"));
  const std::string goodKey = text(files().key("good"));
  const std::string intermediate = text(files().pem("intermediate"));
  const std::string ca = text(files().pem("ca"));
  struct StoreCase {
    const char* what;
    std::string pem;
    std::int32_t code;
    const char* message;
  };
  const StoreCase cases[] = {
      {"no certificate", goodKey, 301119,
       "Error during loading memory PSE from PEM: no certificate in the PEM text"},
      {"a cut block", good.substr(0, 200) + goodKey, 301119,
       "Error during loading memory PSE from PEM: PEM text cannot be read"},
      {"two keys", good + goodKey + goodKey, 301119,
       "Error during loading memory PSE from PEM: more than one private key in the PEM text"},
      {"the intermediate missing", good + ca + goodKey, 301121,
       "Certificate chain incomplete - missing: CN=Calder Test Intermediate"},
      {"another certificate's key", good + text(files().key("second")), 301120,
       "Error during loading memory PSE from PEM: no certificate belongs to the private key"},
      {"an expired certificate",
       text(files().pem("expired")) + intermediate + ca + text(files().key("expired")), 301122,
       "Certificate chain verification failed: certificate has expired: CN=db.calder.test"},
      {"no key", good + intermediate + ca, 301136, "No private key given in own certificate"},
      {"a certificate outside the chain", good + intermediate + ca +
       text(files().pem("selfsigned")) + goodKey, 301123,
       "createInstanceFromPEM: Got dangling certificates in PEM: input size=4, chainSize=3"},
      {"a trusted block outside the chain", good + intermediate + ca +
       trustedBlock(text(files().pem("otherca"))) + goodKey, 301123,
       "createInstanceFromPEM: Got dangling certificates in PEM: input size=4, chainSize=3"},
  };
  for (const StoreCase& c : cases) {
    std::int32_t code = 0;
    std::string message = "(nothing raised)";
    try {
      fromPem(c.pem);
    } catch (const Crypto::Exception& e) {
      e.caught();
      code = e.error_code();
      message = zqtc::testing::rendered(e);
    }
    EXPECT_EQ(code, c.code) << c.what;
    EXPECT_EQ(message, c.message) << c.what;
  }
  // A complete chain in any order, its root as a trusted block, is taken.
  const CertificateStore::Handle store =
      fromPem(trustedBlock(ca) + good + intermediate + goodKey);
  zqtc::vector<Certificate::Handle> chain(Crypto::getAllocator());
  static_cast<InMemCertificateStore&>(*store).getCertificateChain(Certificate::Handle(), chain);
  EXPECT_EQ(chain.size(), 3u);
  EXPECT_EQ(std::string(store->getName()).rfind('#', 0), 0u);
  EXPECT_STREQ(store->getDisplayName().c_str(), "TMP SQL Port Store");
}

TEST_F(PseStores, TrustedCertificatesDecideTheCheck) {
  const CertificateStore::Handle store =
      InMemCertificateStore::createInstance("TMP SQL Port Store", Crypto::getAllocator());
  DynamicBuffer der(Crypto::getAllocator());
  certificateFromPem(text(files().pem("ca")))->getEncoded(der);
  ASSERT_TRUE(store->importCert(der.data(), der.size()));
  EXPECT_FALSE(store->importCert("junk", 4));
  struct StoreCase {
    const char* name;
    bool trusted;
  };
  for (const StoreCase& c : {StoreCase{"good", true}, StoreCase{"second", true}, StoreCase{"expired", false},
                        StoreCase{"unknownca", false}, StoreCase{"selfsigned", false}}) {
    EXPECT_EQ(trustsChainOf(*store, c.name), c.trusted) << c.name;
  }
}

TEST_F(PseStores, TheValidatorAgreesWithTheOpensslCommand) {
  const CertificateStore::Handle store =
      InMemCertificateStore::createInstance("TMP SQL Port Store", Crypto::getAllocator());
  DynamicBuffer der(Crypto::getAllocator());
  certificateFromPem(text(files().pem("ca")))->getEncoded(der);
  ASSERT_TRUE(store->importCert(der.data(), der.size()));
  const Certificate::Handle intermediate =
      certificateFromPem(text(files().pem("intermediate")));
  struct ValidatorCase {
    const char* name;
    bool offerIntermediate;
    bool valid;
    const char* trace;  // an entry the check writes
  };
  const ValidatorCase cases[] = {
      {"good", true, true, "Certificate verification succeeded!"},
      {"good", false, false, "Certificate verification result: unable to get local issuer"},
      {"expired", true, false, "Certificate outside its validity period"},
      {"unknownca", true, false, "Certificate verification failed!"},
      {"selfsigned", false, false, "Certificate verification failed!"},
  };
  for (const ValidatorCase& c : cases) {
    const std::string untrusted =
        c.offerIntermediate ? " -untrusted '" + files().pem("intermediate") + "'" : "";
    const bool openssl = std::system(("openssl verify -CAfile '" + files().pem("ca") + "'" +
                                      untrusted + " '" + files().pem(c.name) + "' >/dev/null 2>&1")
                                         .c_str()) == 0;
    zqtc::vector<Certificate::Handle> chain(Crypto::getAllocator());
    if (c.offerIntermediate) chain.push_back(intermediate);
    Crypto::testing::TraceCapture trace(Diagnose::TraceTopic::Info);
    const bool ours =
        store->verifyCertificate(certificateFromPem(text(files().pem(c.name))), chain);
    EXPECT_EQ(ours, c.valid) << c.name;
    EXPECT_EQ(ours, openssl) << c.name;
    const std::vector<std::string> entries = trace.texts();
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [&](const std::string& e) {
      return e.find(c.trace) != std::string::npos;
    })) << c.name;
    if (!c.valid && std::string(c.name) == "expired") {
      // The trust check is not asked once the period is over.
      EXPECT_TRUE(std::none_of(entries.begin(), entries.end(), [](const std::string& e) {
        return e.find("Certificate verification") != std::string::npos;
      }));
    }
  }
  // A store without its PSE (its file is missing) trusts nothing.
  testing_support::TemporaryDirectory directory("calder-pse");
  FileBasedCertificateStore closed(directory.file("missing.pse").c_str(), Crypto::getAllocator());
  zqtc::vector<Certificate::Handle> chain(Crypto::getAllocator());
  chain.push_back(intermediate);
  Crypto::testing::TraceCapture trace(Diagnose::TraceTopic::Error);
  EXPECT_FALSE(
      closed.verifyCertificate(certificateFromPem(text(files().pem("good"))), chain));
  const std::vector<std::string> entries = trace.texts(Diagnose::TraceTopic::Error);
  EXPECT_NE(std::find(entries.begin(), entries.end(), "PSE is NULL"), entries.end());
}

TEST_F(PseStores, SignaturesAgreeWithTheOpensslCommand) {
  testing_support::TemporaryDirectory work("calder-signature");
  const std::string cd = "cd '" + work.path() + "' && ";
  const std::string data = "the bytes to sign\n";
  std::ofstream(work.file("data"), std::ios::binary) << data;
  struct StoreCase {
    std::string certificate;
    std::string key;
    Provider::HashType hash;
    Provider::SignType sign;
    const char* option;  // the hash the store must sign with
  };
  const auto rsa = Provider::SignType::PKCS1_V15;
  const auto dsa = Provider::SignType::DSA;
  const std::string good = files().pem("good");
  const std::string goodKey = files().key("good");
  const StoreCase cases[] = {
      // Every hash type but SHA-256, SHA-384 and SHA-512 is SHA-1.
      {good, goodKey, Provider::HashType::MD5, rsa, "-sha1"},
      {good, goodKey, Provider::HashType::SHA1, rsa, "-sha1"},
      {good, goodKey, static_cast<Provider::HashType>(3), rsa, "-sha1"},
      {good, goodKey, Provider::HashType::SHA256, rsa, "-sha256"},
      {good, goodKey, Provider::HashType::SHA384, rsa, "-sha384"},
      {good, goodKey, Provider::HashType::SHA512, rsa, "-sha512"},
      {files().pem("ec"), files().key("ec"), Provider::HashType::MD5, dsa, "-sha1"},
      {files().pem("ec"), files().key("ec"), Provider::HashType::SHA256, dsa, "-sha256"},
  };
  for (const StoreCase& c : cases) {
    const CertificateStore::Handle store = fromPem(text(c.certificate) + text(c.key));
    zqtc::string signature("left over", Crypto::getAllocator());
    ASSERT_TRUE(store->signData(data.data(), data.size(), signature, c.hash, c.sign)) << c.option;
    std::ofstream(work.file("ours"), std::ios::binary)
        .write(signature.data(), static_cast<std::streamsize>(signature.size()));
    ASSERT_EQ(std::system((cd + "openssl x509 -in '" + c.certificate +
                           "' -pubkey -noout > pub.pem && openssl dgst " + c.option +
                           " -verify pub.pem -signature ours data >/dev/null 2>&1")
                              .c_str()),
              0)
        << c.certificate << " " << c.option;
    ASSERT_EQ(
        std::system(
            (cd + "openssl dgst " + c.option + " -sign '" + c.key + "' -out theirs data").c_str()),
        0);
    const std::string theirs = text(work.file("theirs"));
    const zqtc::string noSigner(Crypto::getAllocator());
    EXPECT_TRUE(store->verifySignature(data.data(), data.size(), theirs.data(), theirs.size(),
                                       noSigner, c.hash, c.sign))
        << c.option;
    const std::string changed = "The bytes to sign\n";
    EXPECT_FALSE(store->verifySignature(changed.data(), changed.size(), theirs.data(),
                                        theirs.size(), noSigner, c.hash, c.sign))
        << c.option;
    // The other scheme is not the key's: nothing is signed or accepted.
    const auto other = c.sign == rsa ? dsa : rsa;
    EXPECT_FALSE(store->signData(data.data(), data.size(), signature, c.hash, other));
    EXPECT_TRUE(signature.empty());
    EXPECT_FALSE(store->verifySignature(data.data(), data.size(), theirs.data(), theirs.size(),
                                        noSigner, c.hash, other));
  }
}

TEST_F(PseStores, TheSignerOfASignatureIsFoundByItsSubjectInThePse) {
  const std::string data = "the bytes to sign\n";
  const CertificateStore::Handle store =
      fromPem(text(files().chain("good")) + text(files().key("good")));
  zqtc::string signature(Crypto::getAllocator());
  ASSERT_TRUE(store->signData(data.data(), data.size(), signature, Provider::HashType::SHA256,
                              Provider::SignType::PKCS1_V15));
  const CertificateStore::Handle empty =
      InMemCertificateStore::createInstance("TMP Client Store", Crypto::getAllocator());
  struct SignerCase {
    CertificateStore* store;
    const char* signer;
    bool valid;
    const char* trace;
  };
  const SignerCase cases[] = {
      {store.get(), "", true, "verifySignature: Signature is valid"},
      {store.get(), "CN=Calder Test Server", true, "verifySignature: Signature is valid"},
      {store.get(), "CN=Calder Test Intermediate", false, "verifySignature: Signer not OK"},
      {store.get(), "CN=nobody", false, "verifySignature: Unknown Signer"},
      {empty.get(), "", false, "verifySignature: No Certificate"},
  };
  for (const SignerCase& c : cases) {
    Crypto::testing::TraceCapture trace;
    EXPECT_EQ(c.store->verifySignature(data.data(), data.size(), signature.data(),
                                       signature.size(),
                                       zqtc::string(c.signer, Crypto::getAllocator()),
                                       Provider::HashType::SHA256, Provider::SignType::PKCS1_V15),
              c.valid)
        << c.signer;
    EXPECT_TRUE(trace.contains(Crypto::testing::TraceCapture::anyLevel, c.trace)) << c.signer;
  }
  // A store without a key signs nothing.
  Crypto::testing::TraceCapture trace(Diagnose::TraceTopic::Warning);
  EXPECT_FALSE(empty->signData(data.data(), data.size(), signature, Provider::HashType::SHA256,
                               Provider::SignType::PKCS1_V15));
  EXPECT_TRUE(signature.empty());
  EXPECT_TRUE(trace.contains(Diagnose::TraceTopic::Warning, "signer error!"));
  // A file store signs by its file's name.
  testing_support::TemporaryDirectory work("calder-file-signature");
  const std::string path = work.file("signer.pse");
  FileBasedCertificateStore file(path.c_str(), Crypto::getAllocator());
  ASSERT_TRUE(file.createSelfSignedCertificate("CN=signer"));
  ASSERT_TRUE(file.signData(data.data(), data.size(), signature, Provider::HashType::SHA1,
                            Provider::SignType::PKCS1_V15));
  EXPECT_TRUE(file.verifySignature(data.data(), data.size(), signature.data(), signature.size(),
                                   zqtc::string(Crypto::getAllocator()), Provider::HashType::SHA1,
                                   Provider::SignType::PKCS1_V15));
}

TEST_F(PseStores, PublicKeysCheckSignaturesOfTheOpensslCommand) {
  testing_support::TemporaryDirectory work("calder-public-key");
  const std::string cd = "cd '" + work.path() + "' && ";
  const std::string data = "the bytes to sign\n";
  std::ofstream(work.file("data"), std::ios::binary) << data;
  struct KeyCase {
    std::string certificate;
    std::string key;
    Provider::HashType hash;
    const char* option;
  };
  const KeyCase cases[] = {
      {files().pem("good"), files().key("good"), Provider::HashType::SHA1, "-sha1"},
      {files().pem("good"), files().key("good"), Provider::HashType::SHA256, "-sha256"},
      {files().pem("good"), files().key("good"), Provider::HashType::SHA512, "-sha512"},
      {files().pem("ec"), files().key("ec"), Provider::HashType::SHA256, "-sha256"},
      {files().pem("ec"), files().key("ec"), Provider::HashType::SHA384, "-sha384"},
  };
  for (const KeyCase& c : cases) {
    ASSERT_EQ(
        std::system((cd + "openssl dgst " + c.option + " -sign '" + c.key + "' -out signature data")
                        .c_str()),
        0);
    const std::string signature = text(work.file("signature"));
    // The key keeps its certificate alive after the store and the
    // certificate handle are gone.
    const PublicKey::Handle key = certificateFromPem(text(c.certificate))->getPublicKey();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->getKeyClass(), 0);
    const auto verifies = [&](const std::string& signed_, Provider::HashType hash) {
      PublicKey::HashContext* context = nullptr;
      key->createHashContext(context, hash);
      EXPECT_NE(context, nullptr);
      key->updateHash(context, signed_.data(), 5);
      key->updateHash(context, signed_.data() + 5, signed_.size() - 5);
      const bool verified = key->verifyHash(context, signature.data(), signature.size());
      key->releaseHashContext(context);
      EXPECT_EQ(context, nullptr);
      return verified;
    };
    EXPECT_TRUE(verifies(data, c.hash)) << c.certificate << " " << c.option;
    EXPECT_FALSE(verifies("The bytes to sign\n", c.hash)) << c.option;
    // A hash type without a name is traced and the check goes on without
    // one: the library's refusal is what decides, and it is traced too.
    {
      Crypto::testing::TraceCapture trace;
      EXPECT_FALSE(verifies(data, static_cast<Provider::HashType>(9))) << c.option;
      EXPECT_TRUE(trace.contains(Diagnose::TraceTopic::Error, "Unknown Hash Type!"));
      EXPECT_TRUE(trace.contains(Diagnose::TraceTopic::Warning, "Verification failed!"))
          << c.option;
    }
  }
  const PublicKey::Handle key =
      certificateFromPem(text(files().pem("good")))->getPublicKey();
  EXPECT_NE(raisedMessage<zqtc::logic_error>([&] { key->getKeyLength(); }).find("NOT IMPLEMENTED"),
            std::string::npos);
}

TEST_F(PseStores, PemTextTakesEveryKindOfPrivateKeyBlock) {
  // The DSA key in its own form ("DSA PRIVATE KEY"), the RSA key in PKCS #1
  // form ("RSA PRIVATE KEY"), the EC key in PKCS #8 form.
  testing_support::TemporaryDirectory work("calder-key-blocks");
  const std::string cd = "cd '" + work.path() + "' && ";
  ASSERT_EQ(std::system((cd + "openssl pkey -in '" + files().key("dsa") +
                         "' -traditional -out dsa.key && openssl pkey -in '" + files().key("good") +
                         "' -traditional -out good.key")
                            .c_str()),
            0);
  for (const auto& [certificate, key] : {std::pair{files().pem("dsa"), work.file("dsa.key")},
                                         std::pair{files().pem("good"), work.file("good.key")},
                                         std::pair{files().pem("ec"), files().key("ec")}}) {
    const CertificateStore::Handle store = fromPem(text(certificate) + text(key));
    EXPECT_TRUE(static_cast<PseCertificateStore&>(*store).hasPrivateKey()) << key;
  }
  EXPECT_NE(text(work.file("dsa.key")).find("-----BEGIN DSA PRIVATE KEY-----"), std::string::npos);
}

TEST_F(PseStores, PublicKeysTellTheirAlgorithm) {
  const auto keyOf = [&](const std::string& certificate) {
    return certificateFromPem(text(certificate))->getPublicKey();
  };
  EXPECT_EQ(keyOf(files().pem("good"))->getAlgorithm(), Key::RSA);
  EXPECT_EQ(keyOf(files().pem("dsa"))->getAlgorithm(), Key::DSA);
  // The algorithms are RSA and DSA: an EC key is none of them.
  const PublicKey::Handle ec = keyOf(files().pem("ec"));
  EXPECT_NE(raisedMessage<zqtc::runtime_error>([&] {
              ec->getAlgorithm();
            }).find("Crypto Type Not Known!"),
            std::string::npos);
}

// What the openssl command prints after "=" (or after "Signature
// Algorithm: " for the text listing) for one certificate.
std::string opensslAttribute(const std::string& file, const std::string& options) {
  std::string command = "openssl x509 -noout -in '" + file + "' " + options + " 2>/dev/null";
  if (options == "-text")
    command += " | grep -m1 'Signature Algorithm:' | sed 's/.*: //'";
  else
    command += " | sed 's/^[^=]*=//'";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char block[256];
    while (std::fgets(block, sizeof block, pipe) != nullptr) out += block;
    pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

TEST_F(PseStores, CertificateAttributesAreTheOpensslCommandsTexts) {
  for (const char* name : {"good", "selfsigned", "intermediate"}) {
    const Certificate::Handle certificate = certificateFromPem(text(files().pem(name)));
    zqtc::string value(Crypto::getAllocator());
    certificate->getSerialNumber(value);
    EXPECT_EQ(value.c_str(), opensslAttribute(files().pem(name), "-serial")) << name;
    certificate->getValidity(value);
    EXPECT_EQ(value.c_str(), opensslAttribute(files().pem(name), "-startdate") + " - " +
                                 opensslAttribute(files().pem(name), "-enddate"))
        << name;
    certificate->getAlgorithm(value);
    EXPECT_EQ(value.c_str(), opensslAttribute(files().pem(name), "-text")) << name;
    certificate->getFingerprint(value);
    EXPECT_EQ(value.c_str(), opensslAttribute(files().pem(name), "-fingerprint -sha1")) << name;
    DynamicBuffer bytes(Crypto::getAllocator());
    certificate->getAttribute(bytes, "SERIALNO");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(std::as_const(bytes).data()), bytes.size()),
              opensslAttribute(files().pem(name), "-serial"));
    EXPECT_NE(raisedMessage<zqtc::runtime_error>([&] {
                certificate->getAttribute(value, "OWNER");
              }).find("Unable to retreive attribute"),
              std::string::npos);
  }
}

// An ECDSA signature of `data` with the key in `keyFile`, as r and s of
// 32 bytes each; with `shortR`, signed again until r is below 2^248 (its
// first byte zero).
bool ecdsaSign(const std::string& keyFile, const std::string& data, bool shortR, Bytes& r,
               Bytes& s) {
  FILE* file = std::fopen(keyFile.c_str(), "r");
  if (file == nullptr) return false;
  EVP_PKEY* key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
  std::fclose(file);
  bool done = false;
  for (int attempt = 0; key != nullptr && !done && attempt < 20000; ++attempt) {
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    unsigned char der[80];
    size_t length = sizeof der;
    const bool made =
        md != nullptr && EVP_DigestSignInit(md, nullptr, EVP_sha256(), nullptr, key) == 1 &&
        EVP_DigestSign(md, der, &length, reinterpret_cast<const unsigned char*>(data.data()),
                       data.size()) == 1;
    EVP_MD_CTX_free(md);
    if (!made) break;
    const unsigned char* p = der;
    ECDSA_SIG* signature = d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(length));
    if (signature == nullptr) break;
    r.assign(32, 0);
    s.assign(32, 0);
    BN_bn2binpad(ECDSA_SIG_get0_r(signature), r.data(), 32);
    BN_bn2binpad(ECDSA_SIG_get0_s(signature), s.data(), 32);
    ECDSA_SIG_free(signature);
    done = !shortR || r[0] == 0;
  }
  EVP_PKEY_free(key);
  return done;
}

TEST_F(PseStores, EcdsaSignaturesNeedAKeyOfATrustedCertificate) {
  const std::string data = "the bytes to sign";
  // Untrusted: the own certificate alone; trusted: also imported as trusted.
  const CertificateStore::Handle untrusted = fromPem(text(files().pem("ec")) + text(files().key("ec")));
  const CertificateStore::Handle trusted = fromPem(text(files().pem("ec")) + text(files().key("ec")));
  DynamicBuffer der(Crypto::getAllocator());
  trusted->getOwnCertificate()->getEncoded(der);
  ASSERT_TRUE(trusted->importCert(der.data(), der.size()));
  for (const bool shortR : {false, true}) {
    Bytes r, s;
    ASSERT_TRUE(ecdsaSign(files().key("ec"), data, shortR, r, s));
    const auto fill = [](DynamicBuffer& b, const Bytes& bytes) {
      b.resize(bytes.size(), false, false);
      std::copy(bytes.begin(), bytes.end(), b.data());
      b.setSizeUsed(bytes.size());
    };
    DynamicBuffer rb(Crypto::getAllocator()), sb(Crypto::getAllocator());
    DynamicBuffer signedData(Crypto::getAllocator()), otherData(Crypto::getAllocator());
    DynamicBuffer shortS(Crypto::getAllocator());
    fill(rb, r);
    fill(sb, s);
    fill(signedData, Bytes(data.begin(), data.end()));
    fill(otherData, Bytes(data.begin() + 1, data.end()));
    fill(shortS, Bytes(31, 1));
    EXPECT_TRUE(trusted->verifyECDSASignature(rb, sb, signedData, Provider::HashType::SHA256))
        << shortR;
    EXPECT_FALSE(trusted->verifyECDSASignature(rb, sb, otherData, Provider::HashType::SHA256));
    EXPECT_FALSE(untrusted->verifyECDSASignature(rb, sb, signedData, Provider::HashType::SHA256));
    EXPECT_FALSE(trusted->verifyECDSASignature(rb, shortS, signedData, Provider::HashType::SHA256));
  }
}

TEST_F(PseStores, ASignedCertificateIsAServerCertificateOfTheSigner) {
  const CertificateStore::Handle ca = fromPem(text(files().pem("ca")) + text(files().key("ca")));
  const CertificateStore::Handle toSign =
      InMemCertificateStore::createInstance("TMP SQL Port Store", Crypto::getAllocator());
  ASSERT_TRUE(toSign->createSelfSignedCertificate("CN=db.calder.test"));
  zqtc::vector<zqtc::string> names(Crypto::getAllocator());
  names.push_back(zqtc::string("db.calder.test", Crypto::getAllocator()));
  names.push_back(zqtc::string("b.calder.test", Crypto::getAllocator()));
  const zqtc::string until("20380101020001Z", Crypto::getAllocator());
  ASSERT_TRUE(ca->signCertificate(*toSign, until, names));
  const Certificate::Handle own = toSign->getOwnCertificate();
  EXPECT_EQ(subjectOf(own), "CN=db.calder.test");
  EXPECT_EQ(std::string(own->getIssuer()->toString().c_str()), "CN=Calder Test CA");
  zqtc::vector<zqtc::string> dns(Crypto::getAllocator());
  own->getDNSNames(dns);
  ASSERT_EQ(dns.size(), 2u);
  EXPECT_STREQ(dns[1].c_str(), "b.calder.test");
  zqtc::string validity(Crypto::getAllocator());
  own->getValidity(validity);
  EXPECT_NE(std::string(validity.c_str()).find("- Jan  1 02:00:01 2038 GMT"), std::string::npos);
  EXPECT_TRUE(static_cast<PseCertificateStore&>(*toSign).hasPrivateKey());
  zqtc::vector<Certificate::Handle> trusted(Crypto::getAllocator());
  toSign->getTrustedCertificates(trusted);
  ASSERT_EQ(trusted.size(), 1u);
  // The openssl command takes it as a server certificate issued by the CA.
  testing_support::TemporaryDirectory work("calder-signed");
  DynamicBuffer der(Crypto::getAllocator());
  own->getEncoded(der);
  std::ofstream(work.file("signed.der"), std::ios::binary)
      .write(reinterpret_cast<const char*>(std::as_const(der).data()),
             static_cast<std::streamsize>(der.size()));
  EXPECT_EQ(std::system(("cd '" + work.path() +
                         "' && openssl x509 -inform DER -in signed.der -out signed.pem && "
                         "openssl verify -purpose sslserver -CAfile '" +
                         files().pem("ca") + "' signed.pem >/dev/null 2>&1")
                            .c_str()),
            0);
  // Refused: a signer without an own certificate (the store to sign keeps
  // its certificate), a DNS name that would change the extension, and
  // the long form on a file store.
  const CertificateStore::Handle empty =
      InMemCertificateStore::createInstance("TMP SQL Port Store", Crypto::getAllocator());
  EXPECT_FALSE(empty->signCertificate(*toSign));
  EXPECT_EQ(std::string(toSign->getOwnCertificate()->getIssuer()->toString().c_str()),
            "CN=Calder Test CA");
  names.push_back(zqtc::string("x,IP:1.2.3.4", Crypto::getAllocator()));
  names.push_back(zqtc::string("y:z", Crypto::getAllocator()));
  EXPECT_FALSE(ca->signCertificate(*toSign, until, names));
}

using PseStoresDeathTest = Basis::testing::ThreadsafeDeathTest;

// What a kind of store cannot do is an assertion at the position of the
// refusing operation, not an error for the caller.
TEST_F(PseStoresDeathTest, AnOperationAStoreCannotDoEndsTheProcess) {
  Provider::testing::loadedVaultcoreLib();
  const zqtc::string until("20380101020001Z", Crypto::getAllocator());
  const zqtc::vector<zqtc::string> names(Crypto::getAllocator());
  EXPECT_DEATH(
      {
        testing_support::TemporaryDirectory directory("calder-pse");
        FileBasedCertificateStore file(directory.file("signer.pse").c_str(),
                                       Crypto::getAllocator());
        file.signCertificate(file, until, names);
      },
      "Not yet implemented");
}

TEST_F(PseStores, MemoryStoresListTheirCertificatesAndChains) {
  const CertificateStore::Handle handle = fromPem(text(files().chain("good")) +
                                                  text(files().pem("ca")) +
                                                  text(files().key("good")));
  auto& store = static_cast<InMemCertificateStore&>(*handle);
  const auto subjects = [](const zqtc::vector<Certificate::Handle>& list) {
    std::string joined;
    for (const Certificate::Handle& c : list) joined += subjectOf(c) + ";";
    return joined;
  };
  zqtc::vector<Certificate::Handle> chain(Crypto::getAllocator());
  EXPECT_TRUE(store.getCertificateChain(Certificate::Handle(), chain));
  EXPECT_EQ(subjects(chain),
            "CN=Calder Test Server;CN=Calder Test Intermediate;CN=Calder Test CA;");
  chain.clear();
  EXPECT_TRUE(store.getCertificateChain(store.getCertificate("CN=Calder Test Intermediate"), chain));
  EXPECT_EQ(subjects(chain), "CN=Calder Test Intermediate;CN=Calder Test CA;");
  // A trusted certificate is part of the list; a store without an own
  // certificate has no own chain.
  const CertificateStore::Handle emptyHandle =
      InMemCertificateStore::createInstance("TMP Client Store", Crypto::getAllocator());
  auto& verify = static_cast<InMemCertificateStore&>(*emptyHandle);
  DynamicBuffer der(Crypto::getAllocator());
  certificateFromPem(text(files().pem("ca")))->getEncoded(der);
  ASSERT_TRUE(verify.importCert(der.data(), der.size()));
  zqtc::vector<Certificate::Handle> list(Crypto::getAllocator());
  EXPECT_TRUE(verify.getCertificateList(list));
  EXPECT_EQ(subjects(list), "CN=Calder Test CA;");
  list.clear();
  EXPECT_TRUE(verify.getCertificateChain(Certificate::Handle(), list));
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(store.getCertificateList(list));
  EXPECT_EQ(subjects(list),
            "CN=Calder Test Server;CN=Calder Test Intermediate;CN=Calder Test CA;");
  // Nothing of a memory store is on disk: cleanup leaves it as it is.
  EXPECT_FALSE(store.cleanup());
  EXPECT_EQ(subjectOf(store.getOwnCertificate()), "CN=Calder Test Server");
  // The entries: each text once, in byte order.
  store.addEntry(zqtc::string("b", Crypto::getAllocator()));
  store.addEntry(zqtc::string("a", Crypto::getAllocator()));
  store.addEntry(zqtc::string("b", Crypto::getAllocator()));
  std::string entries;
  for (const zqtc::string& e : store.getEntries()) entries += std::string(e.c_str()) + ";";
  EXPECT_EQ(entries, "a;b;");
}

// The library holds a memory PSE by its name; the store takes it (open) and
// gives it back (close), and deletes it when it goes.
TEST_F(PseStores, AMemoryStoreClosesAndOpensItsPseByName) {
  const Provider::VaultcoreLib& library = Provider::testing::loadedVaultcoreLib();
  using Entry = Provider::VaultcoreLib::Entry;
  const auto libraryOpen = [&](const std::string& name) {
    vaultcore::VcPse* pse = nullptr;
    const std::int32_t rc = library.function<vaultcore::tessanssf_profile_open_fn>(
        Entry::tessanssf_profile_open)(name.c_str(), nullptr, &pse);
    return std::make_pair(rc, pse);
  };
  const auto libraryClose = [&](vaultcore::VcPse* pse) {
    return library.function<vaultcore::tessanssf_profile_close_fn>(Entry::tessanssf_profile_close)(pse);
  };
  const Certificate::Handle good = certificateFromPem(text(files().pem("good")));
  zqtc::vector<Certificate::Handle> offered(Crypto::getAllocator());
  offered.push_back(certificateFromPem(text(files().pem("intermediate"))));
  std::string name;
  {
    const CertificateStore::Handle handle = fromPem(text(files().chain("good")) +
                                                    text(files().pem("ca")) +
                                                    text(files().key("good")));
    auto& store = static_cast<InMemCertificateStore&>(*handle);
    name = store.getName();
    ASSERT_NE(store.getPse(), nullptr);
    // Open: nobody else gets the PSE.
    EXPECT_EQ(libraryOpen(name).first, vaultcore::VC_E_UNKNOWN_NAME);
    store.close();
    EXPECT_EQ(store.getPse(), nullptr);
    EXPECT_FALSE(store.getOwnCertificate());
    {
      Crypto::testing::TraceCapture trace(Diagnose::TraceTopic::Error);
      EXPECT_FALSE(store.verifyCertificate(good, offered));
      const std::vector<std::string> entries = trace.texts(Diagnose::TraceTopic::Error);
      EXPECT_NE(std::find(entries.begin(), entries.end(), "PSE is NULL"), entries.end());
    }
    // Closed: the library holds it by its name, whole.
    auto [rc, taken] = libraryOpen(name);
    ASSERT_EQ(rc, vaultcore::VC_OK);
    EXPECT_EQ(libraryClose(taken), vaultcore::VC_OK);
    EXPECT_TRUE(store.open());
    EXPECT_TRUE(store.open());  // already open
    EXPECT_EQ(subjectOf(store.getOwnCertificate()), "CN=Calder Test Server");
    // A PSE command closes the store around it and opens it again.
    DynamicBuffer pem(Crypto::getAllocator());
    EXPECT_TRUE(store.getCertificateAndKeyAsPEM(pem));
    EXPECT_NE(store.getPse(), nullptr);
    EXPECT_EQ(subjectOf(store.getOwnCertificate()), "CN=Calder Test Server");
  }
  // The store's end deleted the PSE.
  EXPECT_EQ(libraryOpen(name).first, vaultcore::VC_E_UNKNOWN_NAME);

  // A PSE the library no longer has cannot be opened, now or later.
  const CertificateStore::Handle handle =
      InMemCertificateStore::createInstance("TMP Client Store", Crypto::getAllocator());
  auto& store = static_cast<InMemCertificateStore&>(*handle);
  name = store.getName();
  EXPECT_EQ(name.rfind('#', 0), 0u);
  store.close();
  ASSERT_EQ(library.function<vaultcore::tessanssf_profile_delete_fn>(Entry::tessanssf_profile_delete)(
                name.c_str(), static_cast<std::uint32_t>(name.size())),
            vaultcore::VC_OK);
  Crypto::testing::TraceCapture trace(Diagnose::TraceTopic::Warning);
  EXPECT_FALSE(store.open());
  EXPECT_TRUE(trace.contains(Diagnose::TraceTopic::Warning, "Error occurred during open of memory PSE"));
  EXPECT_FALSE(store.open());
  DynamicBuffer der(Crypto::getAllocator());
  good->getEncoded(der);
  EXPECT_FALSE(store.importCert(der.data(), der.size()));
}

using PseStoresProviderDeathTest = Basis::testing::ThreadsafeDeathTest;

// The memory stores belong to the Vaultcore provider: under another one the
// factories are an assertion and make nothing.
TEST_F(PseStoresProviderDeathTest, MemoryStoresAreMadeOnlyUnderTheVaultcoreProvider) {
  Provider::testing::loadedVaultcoreLib();
  zqtc::allocator& a = Crypto::getAllocator();
  const auto under = [&](Provider::Type type, const std::function<void()>& make) {
    Configuration::Handle process =
        Configuration::getConfiguration()->clone(a);
    process->setProviderType(type);
    Crypto::testing::ScopedProcessConfiguration installed(process);
    make();
  };
  const auto empty = [&] { (void)InMemCertificateStore::createInstance("TMP Client Store", a); };
  // The provider is asked before the text is looked at.
  const auto fromText = [&] {
    (void)InMemCertificateStore::createInstanceFromPEM("TMP SQL Port Store", "no PEM", a);
  };
  EXPECT_DEATH(under(Provider::Type::MSCrypto, empty), "Not yet implemented");
  EXPECT_DEATH(under(Provider::Type::MSCrypto, fromText), "Not yet implemented");
  under(Provider::Type::Vaultcore, empty);
  EXPECT_THROW(under(Provider::Type::Vaultcore, fromText), Crypto::Exception);
}

TEST_F(PseStores, Pkcs12FilesOfTheOpensslCommandGoInAndOut) {
  testing_support::TemporaryDirectory work("calder-pkcs12");
  const std::string cd = "cd '" + work.path() + "' && ";
  ASSERT_EQ(std::system((cd + "openssl pkcs12 -export -in '" + files().pem("good") + "' -inkey '" +
                         files().key("good") + "' -certfile '" + files().pem("intermediate") +
                         "' -passout pass:secret -out good.p12 >/dev/null 2>&1")
                            .c_str()),
            0);
  const std::string file = text(work.file("good.p12"));
  const zqtc::string secret("secret", Crypto::getAllocator());
  const zqtc::string wrong("Secret", Crypto::getAllocator());
  const CertificateStore::Handle store =
      InMemCertificateStore::createInstance("TMP SQL Port Store", Crypto::getAllocator());
  EXPECT_FALSE(store->importPKCS12(file.data(), file.size(), wrong));
  EXPECT_FALSE(store->importPKCS12(file.data(), file.size()));
  EXPECT_FALSE(store->getOwnCertificate());
  // Length 0: the length of the file's outer SEQUENCE.
  ASSERT_TRUE(store->importPKCS12(file.data(), 0, secret));
  EXPECT_EQ(subjectOf(store->getOwnCertificate()), "CN=Calder Test Server");
  EXPECT_TRUE(static_cast<PseCertificateStore&>(*store).hasPrivateKey());
  EXPECT_EQ(subjectOf(store->getCertificate("CN=Calder Test Intermediate")),
            "CN=Calder Test Intermediate");
  const zqtc::string noPin(Crypto::getAllocator());
  const zqtc::string other("other", Crypto::getAllocator());
  const std::string out = work.file("out.p12");
  ASSERT_TRUE(store->exportPKCS12(noPin, other, out.c_str()));
  struct stat info;
  ASSERT_EQ(stat(out.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(
      std::system((cd + "openssl pkcs12 -in out.p12 -passin pass:other -nodes 2>/dev/null "
                        "| openssl x509 -noout -subject | grep -q 'CN *= *Calder Test Server'")
                      .c_str()),
      0);
  EXPECT_NE(std::system((cd + "openssl pkcs12 -in out.p12 -passin pass:secret -noout "
                              ">/dev/null 2>&1")
                            .c_str()),
            0);
  // An existing file is not replaced.
  EXPECT_FALSE(store->exportPKCS12(noPin, other, out.c_str()));
}

TEST_F(PseStores, AFileStoreIsWrittenOwnerOnlyAndReadBack) {
  testing_support::TemporaryDirectory directory("calder-pse");
  const std::string path = directory.file("client.pse");
  {
    FileBasedCertificateStore store(path.c_str(), Crypto::getAllocator());
    EXPECT_FALSE(store.openFile());  // no file yet
    ASSERT_TRUE(store.createSelfSignedCertificate("CN=RerureDavizaAcceptor"));
    DynamicBuffer der(Crypto::getAllocator());
    certificateFromPem(text(files().pem("ca")))->getEncoded(der);
    ASSERT_TRUE(store.importCert(der.data(), der.size()));
  }
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  {
    FileBasedCertificateStore store(path.c_str(), Crypto::getAllocator());
    ASSERT_TRUE(store.openFile());
    EXPECT_EQ(subjectOf(store.getOwnCertificate()), "CN=RerureDavizaAcceptor");
    EXPECT_TRUE(store.hasPrivateKey());
    zqtc::vector<Certificate::Handle> trusted(Crypto::getAllocator());
    store.getTrustedCertificates(trusted);
    ASSERT_EQ(trusted.size(), 1u);
    EXPECT_EQ(subjectOf(trusted[0]), "CN=Calder Test CA");
    EXPECT_TRUE(trustsChainOf(store, "good"));
    // A refused import is traced with the library's result:
    // "could not import certificate! (rc=" the result ")".
    Crypto::testing::TraceCapture trace(Diagnose::TraceTopic::Info);
    EXPECT_FALSE(store.importCert("junk", 4));
    const std::vector<std::string> entries = trace.texts(Diagnose::TraceTopic::Info);
    const std::string expected =
        "could not import certificate! (rc=" + std::to_string(vaultcore::VC_E_BAD_DATA) + ")";
    EXPECT_NE(std::find(entries.begin(), entries.end(), expected), entries.end())
        << (entries.empty() ? "(no entry)" : entries.back());
  }
  // A file others may read is refused; the content is not exposed.
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  FileBasedCertificateStore readable(path.c_str(), Crypto::getAllocator());
  EXPECT_FALSE(readable.openFile());
  EXPECT_FALSE(readable.getOwnCertificate());
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  EXPECT_TRUE(readable.cleanup());
  EXPECT_NE(stat(path.c_str(), &info), 0);
}

TEST_F(PseStores, ASelfSignedFileStoreIsMadeOnceWithA4096BitKey) {
  testing_support::TemporaryDirectory work("calder-self-signed");
  const std::string path = work.file("server.pse");
  FileBasedCertificateStore store(path.c_str(), Crypto::getAllocator());
  ASSERT_TRUE(store.createSelfSignedCertificate("CN=Self Signed,O=Calder"));
  EXPECT_EQ(subjectOf(store.getOwnCertificate()), "CN=Self Signed,O=Calder");
  {
    Crypto::testing::TraceCapture trace(Diagnose::TraceTopic::Debug);
    EXPECT_FALSE(store.createSelfSignedCertificate("CN=Other"));
    EXPECT_TRUE(trace.contains(Diagnose::TraceTopic::Debug,
                               "createSelfSignedCertificate: store already opened"));
  }
  // Another store on the file finds it there and keeps it open.
  FileBasedCertificateStore again(path.c_str(), Crypto::getAllocator());
  {
    Crypto::testing::TraceCapture trace(Diagnose::TraceTopic::Warning);
    EXPECT_FALSE(again.createSelfSignedCertificate("CN=Other"));
    EXPECT_TRUE(trace.contains(Diagnose::TraceTopic::Warning, "already exists"));
  }
  EXPECT_NE(again.getPse(), nullptr);
  EXPECT_EQ(subjectOf(again.getOwnCertificate()), "CN=Self Signed,O=Calder");
  // The exported text: the certificate and its 4096-bit key, unenciphered.
  DynamicBuffer pem(Crypto::getAllocator());
  ASSERT_TRUE(again.getCertificateAndKeyAsPEM(pem));
  std::ofstream(work.file("exported.pem"), std::ios::binary)
      .write(reinterpret_cast<const char*>(std::as_const(pem).data()),
             static_cast<std::streamsize>(pem.size()));
  const std::string cd = "cd '" + work.path() + "' && ";
  EXPECT_EQ(std::system((cd + "openssl pkey -in exported.pem -noout -text 2>/dev/null "
                              "| grep -q '4096 bit' && openssl x509 -in exported.pem -noout "
                              "-subject | grep -q 'CN *= *Self Signed'")
                            .c_str()),
            0);
  EXPECT_NE(again.getPse(), nullptr);  // open again after the export
  // A file that cannot be opened (others may read it) is not replaced.
  const std::string before = text(path);
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  FileBasedCertificateStore unreadable(path.c_str(), Crypto::getAllocator());
  EXPECT_FALSE(unreadable.createSelfSignedCertificate("CN=Other"));
  EXPECT_EQ(text(path), before);
}

TEST_F(PseStores, AFileStoreKeepsItsOwnCertificateUntilItsFileChanges) {
  testing_support::TemporaryDirectory work("calder-own-certificate");
  const std::string path = work.file("server.pse");
  {
    FileBasedCertificateStore maker(path.c_str(), Crypto::getAllocator());
    ASSERT_TRUE(maker.createSelfSignedCertificate("CN=db.calder.test"));
  }
  FileBasedCertificateStore store(path.c_str(), Crypto::getAllocator());
  // Readers at once: the first opens the file, all get the one certificate.
  std::vector<const X509::Certificate*> seen(4, nullptr);
  {
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      readers.emplace_back([&, i] { seen[i] = store.getOwnCertificate().get(); });
    }
    for (std::thread& reader : readers) reader.join();
  }
  const Certificate::Handle own = store.getOwnCertificate();
  for (const X509::Certificate* c : seen) EXPECT_EQ(c, own.get());
  // Kept across close, without opening the file again.
  store.close();
  EXPECT_EQ(store.getOwnCertificate().get(), own.get());
  EXPECT_EQ(store.getPse(), nullptr);
  // A closed store imports nothing.
  DynamicBuffer der(Crypto::getAllocator());
  certificateFromPem(text(files().pem("ca")))->getEncoded(der);
  EXPECT_FALSE(store.importCert(der.data(), der.size()));
  // Signing rewrites the file: the certificate is the new one.
  const CertificateStore::Handle ca = fromPem(text(files().pem("ca")) + text(files().key("ca")));
  ASSERT_TRUE(ca->signCertificate(store));
  EXPECT_EQ(std::string(store.getOwnCertificate()->getIssuer()->toString().c_str()),
            "CN=Calder Test CA");
  // Method scopes with their argument lines.
  {
    Crypto::testing::TraceCapture trace(Diagnose::TraceTopic::Interface);
    store.close();
    const std::vector<std::string> texts = trace.texts(Diagnose::TraceTopic::Interface);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0],
              "Enter void __cdecl Crypto::X509::Vaultcore::FileBasedCertificateStore::close(void)");
    EXPECT_EQ(texts[1].rfind("Arg this = ", 0), 0u) << texts[1];
    EXPECT_NE(texts[1].find("\nArg this->m_PSE = "), std::string::npos) << texts[1];
  }
  // Cleanup: the file is gone, also when it was gone before.
  EXPECT_TRUE(store.cleanup());
  EXPECT_FALSE(std::ifstream(path).good());
  EXPECT_TRUE(store.cleanup());
}

TEST_F(PseStores, AFileStoreShowsWhatAPkcs12ImportWroteToItsFile) {
  testing_support::TemporaryDirectory work("calder-pkcs12-file");
  const std::string cd = "cd '" + work.path() + "' && ";
  ASSERT_EQ(std::system((cd + "openssl pkcs12 -export -in '" + files().pem("good") + "' -inkey '" +
                         files().key("good") + "' -certfile '" + files().pem("intermediate") +
                         "' -passout pass:secret -out good.p12 >/dev/null 2>&1")
                            .c_str()),
            0);
  const std::string path = work.file("client.pse");
  FileBasedCertificateStore store(path.c_str(), Crypto::getAllocator());
  ASSERT_TRUE(store.createValidatePSE());  // an empty PSE file, opened
  ASSERT_TRUE(store.openFile());
  EXPECT_FALSE(store.getOwnCertificate());
  const std::string file = text(work.file("good.p12"));
  ASSERT_TRUE(
      store.importPKCS12(file.data(), file.size(), zqtc::string("secret", Crypto::getAllocator())));
  EXPECT_EQ(subjectOf(store.getOwnCertificate()), "CN=Calder Test Server");
  EXPECT_TRUE(store.hasPrivateKey());
  FileBasedCertificateStore reread(path.c_str(), Crypto::getAllocator());
  EXPECT_EQ(subjectOf(reread.getOwnCertificate()), "CN=Calder Test Server");
}

TEST_F(PseStores, ThePemTextOfALongChainGrowsUntilItFits) {
  // A 4096-bit leaf with the intermediate and the CA: more than the 6000
  // bytes the text starts with.
  testing_support::TemporaryDirectory work("calder-pem-export");
  const std::string cd = "cd '" + work.path() + "' && ";
  const std::string ca = files().pem("intermediate");
  ASSERT_EQ(std::system((cd +
                         "openssl req -newkey rsa:4096 -nodes -keyout big.key -out big.csr "
                         "-subj /CN=big >/dev/null 2>&1 && openssl x509 -req -in big.csr "
                         "-CA '" +
                         ca + "' -CAkey '" + files().key("intermediate") +
                         "' -CAserial big.srl -CAcreateserial -days 1 -out big.pem >/dev/null "
                         "2>&1")
                            .c_str()),
            0);
  const std::string certificates = text(work.file("big.pem")) + text(ca) + text(files().pem("ca"));
  const CertificateStore::Handle store = fromPem(certificates + text(work.file("big.key")));
  DynamicBuffer pem(Crypto::getAllocator());
  ASSERT_TRUE(store->getCertificateAndKeyAsPEM(pem));
  const std::string exported(reinterpret_cast<const char*>(std::as_const(pem).data()), pem.size());
  ASSERT_GT(exported.size(), 6000u);
  EXPECT_EQ(exported.substr(0, certificates.size()), certificates);
  EXPECT_EQ(exported.rfind("-----END PRIVATE KEY-----\n"), exported.size() - 26);
  std::ofstream(work.file("exported.pem"), std::ios::binary) << exported;
  EXPECT_EQ(std::system((cd + "openssl pkey -in exported.pem -pubout > ours && openssl pkey -in "
                              "big.key -pubout > theirs && cmp -s ours theirs")
                            .c_str()),
            0);
}

TEST_F(PseStores, Pkcs12ImportsTryOnceMoreWithoutTheChainOrTheKey) {
  testing_support::TemporaryDirectory work("calder-pkcs12-retry");
  const std::string cd = "cd '" + work.path() + "' && ";
  // A key with a certificate beside it that is no link of its chain, and
  // a file of certificates alone.
  ASSERT_EQ(
      std::system((cd + "openssl pkcs12 -export -in '" + files().pem("good") + "' -inkey '" +
                   files().key("good") + "' -certfile '" + files().pem("otherca") +
                   "' -passout pass:secret -out stray.p12 >/dev/null 2>&1 && "
                   "openssl pkcs12 -export -nokeys -in '" +
                   files().pem("ca") + "' -passout pass:secret -out nokey.p12 >/dev/null 2>&1")
                      .c_str()),
      0);
  const zqtc::string secret("secret", Crypto::getAllocator());
  struct ImportCase {
    const char* file;
    const char* warning;
    const char* own;
    const char* trusted;
  };
  for (const ImportCase& c : {ImportCase{"stray.p12", "importing invalid certificate (or chain)!",
                                         "CN=Calder Test Server", nullptr},
                              ImportCase{"nokey.p12", "importing certificate without private key!",
                                         nullptr, "CN=Calder Test CA"}}) {
    const CertificateStore::Handle store =
        InMemCertificateStore::createInstance("TMP SQL Port Store", Crypto::getAllocator());
    const std::string file = text(work.file(c.file));
    Crypto::testing::TraceCapture trace(Diagnose::TraceTopic::Warning);
    ASSERT_TRUE(store->importPKCS12(file.data(), file.size(), secret)) << c.file;
    EXPECT_TRUE(trace.contains(Diagnose::TraceTopic::Warning, c.warning)) << c.file;
    EXPECT_EQ(subjectOf(store->getOwnCertificate()), c.own != nullptr ? c.own : "(none)");
    zqtc::vector<Certificate::Handle> trusted(Crypto::getAllocator());
    store->getTrustedCertificates(trusted);
    ASSERT_EQ(trusted.size(), c.trusted != nullptr ? 1u : 0u) << c.file;
    if (c.trusted != nullptr) {
      EXPECT_EQ(subjectOf(trusted[0]), c.trusted);
    }
  }
  // A wrong password is no reason to try again.
  const CertificateStore::Handle store =
      InMemCertificateStore::createInstance("TMP SQL Port Store", Crypto::getAllocator());
  const std::string file = text(work.file("stray.p12"));
  Crypto::testing::TraceCapture trace(Diagnose::TraceTopic::Warning);
  EXPECT_FALSE(
      store->importPKCS12(file.data(), file.size(), zqtc::string("wrong", Crypto::getAllocator())));
  EXPECT_TRUE(trace.contains(Diagnose::TraceTopic::Warning, "import certificate failed: 64"));
  EXPECT_EQ(trace.texts(Diagnose::TraceTopic::Warning).size(), 1u);
}

TEST_F(PseStores, ThePseCommandsReadTheirArgumentVectors) {
  const Provider::VaultcoreLib& library = Provider::VaultcoreLib::getInstance();
  using Entry = Provider::VaultcoreLib::Entry;
  auto create =
      library.function<vaultcore::tessanssf_request_create_fn>(Entry::tessanssf_request_create);
  auto verifyPse = library.function<vaultcore::tessanssf_verify_pse_create_fn>(
      Entry::tessanssf_verify_pse_create);
  auto exportPem =
      library.function<vaultcore::tessanssf_pse_export_pem_fn>(Entry::tessanssf_pse_export_pem);
  auto exportP12 =
      library.function<vaultcore::tessanssf_pkcs12_export_fn>(Entry::tessanssf_pkcs12_export);
  ASSERT_TRUE(create && verifyPse && exportPem && exportP12);
  testing_support::TemporaryDirectory work("calder-pse-commands");
  const std::string pse = work.file("v.pse");
  // The verification PSE: written empty, owner-only, when it is not there.
  const char* prepare[] = {"-p", pse.c_str(), "-x", "", "-S"};
  ASSERT_EQ(verifyPse(5, prepare), vaultcore::VC_CMD_OK);
  struct stat info;
  ASSERT_EQ(stat(pse.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(verifyPse(5, prepare), vaultcore::VC_CMD_OK);
  const char* absent[] = {"-p", "/nonexistent/v.pse", "-x", ""};
  EXPECT_EQ(verifyPse(4, absent), vaultcore::VC_CMD_PSE_NOT_FOUND);
  const char* noMemoryPse[] = {"-p", "#999999999", "-x", "", "-S"};
  EXPECT_EQ(verifyPse(5, noMemoryPse), vaultcore::VC_CMD_PSE_NOT_FOUND);
  // Command lines that are wrong.
  const char* request[] = {"-s4096", "-p", pse.c_str(), "-x", "", "CN=x"};
  EXPECT_EQ(create(6, request), vaultcore::VC_CMD_USAGE);  // no -noreq
  const char* small[] = {"-noreq", "-s1024", "-p", pse.c_str(), "CN=x"};
  EXPECT_EQ(create(5, small), vaultcore::VC_CMD_USAGE);
  const char* unknown[] = {"-p", pse.c_str(), "-q", "-S"};
  EXPECT_EQ(verifyPse(4, unknown), vaultcore::VC_CMD_USAGE);
  const char* noValue[] = {"-S", "-p"};
  EXPECT_EQ(verifyPse(2, noValue), vaultcore::VC_CMD_USAGE);
  const char* nullName[] = {"-p", nullptr, "-S"};
  EXPECT_EQ(verifyPse(3, nullName), vaultcore::VC_CMD_USAGE);
  const char* there[] = {"-noreq", "-p", pse.c_str(), "-x", "", "CN=x"};
  EXPECT_EQ(create(6, there), vaultcore::VC_CMD_FILE_EXISTS);  // never over a file
  // A key store without a key exports nothing; one with a key needs room.
  const char* pemOfEmpty[] = {"-p", pse.c_str(), "-x", "", "-z", ""};
  char room[64];
  std::uint32_t length = 0;
  EXPECT_EQ(exportPem(6, pemOfEmpty, room, sizeof room, &length), vaultcore::VC_CMD_NO_KEY);
  const std::string keyed = work.file("k.pse");
  const char* make[] = {"-noreq", "-p", keyed.c_str(), "-x", "", "CN=keyed"};
  ASSERT_EQ(create(6, make), vaultcore::VC_CMD_OK);
  const char* pemOfKeyed[] = {"-p", keyed.c_str(), "-x", "", "-z", ""};
  EXPECT_EQ(exportPem(6, pemOfKeyed, room, sizeof room, &length),
            vaultcore::VC_CMD_OUTPUT_TOO_SMALL);
  std::string full(length, '\0');
  std::uint32_t written = 0;
  ASSERT_EQ(exportPem(6, pemOfKeyed, full.data(), length, &written), vaultcore::VC_CMD_OK);
  EXPECT_EQ(written, length);
  // PKCS #12 files: never over a file, nowhere that cannot be written.
  const std::string p12 = work.file("k.p12");
  const char* out[] = {"-p", keyed.c_str(), "-x", "", "-z", "pw", "-S", p12.c_str()};
  EXPECT_EQ(exportP12(8, out), vaultcore::VC_CMD_OK);
  EXPECT_EQ(exportP12(8, out), vaultcore::VC_CMD_FILE_EXISTS);
  const char* nowhere[] = {"-p", keyed.c_str(), "-x", "", "-z", "pw", "-S", "/nonexistent/k.p12"};
  EXPECT_EQ(exportP12(8, nowhere), vaultcore::VC_CMD_FILE_WRITE);
}

TEST_F(PseStores, ARelativeNameLiesInTheKeyFileDirectory) {
  FileBasedCertificateStore store("tessancli.pse", Crypto::getAllocator());
  EXPECT_EQ(std::string(store.getName()),
            Provider::testing::keyFileDirectory() + "/tessancli.pse");
  FileBasedCertificateStore absolute("/somewhere/else.pse", Crypto::getAllocator());
  EXPECT_STREQ(absolute.getName(), "/somewhere/else.pse");
  FileBasedCertificateStore memory("#12", Crypto::getAllocator());
  EXPECT_STREQ(memory.getName(), "#12");
}

}  // namespace
}  // namespace Crypto::X509::Vaultcore
