// The Windows-style provider's system stores on this platform: "ROOT" and
// "CA" are the system's trust bundle (SSL_CERT_FILE here, the test CA),
// any other store holds nothing, and nothing is ever written to them.
#include "crypto/shared/tls/mscrypto_system_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <functional>
#include <initializer_list>
#include <string>

#include "basisclient/testing/bounded_runs_and_crash_reports.h"
#include "crypto/shared/common/buffer.h"
#include "crypto/shared/common/crypto_allocator.h"
#include "crypto/shared/common/testing/trace_capture.h"
#include "crypto/shared/tls/testing/certificate_files.h"
#include "crypto/shared/tls/testing/pem_certificate.h"
#include "crypto/shared/configuration/client_configuration.h"
#include "crypto/shared/tls/mscrypto_tls.h"
#include "crypto/shared/tls/vaultcore_pse_store.h"
#include "testing_support/temporary_directory.h"
#include "crypto/shared/provider/testing/real_providers.h"

namespace Crypto::X509::MSCrypto {
namespace {

using Crypto::testing::CertificateFiles;

TEST(SystemStore, TheTrustStoresAreTheSystemBundle) {
  const CertificateFiles& f = CertificateFiles::get();
  if (!f.ok()) GTEST_SKIP() << "openssl could not make the certificates";
  Provider::testing::loadedVaultcoreLib();
  Basis::testing::ScopedEnvironment bundle("SSL_CERT_FILE", f.pem("ca").c_str());
  for (const char* name : {"ROOT", "ca", "MY", "tessancli.pse"}) {
    CertificateStore store(name, Crypto::getAllocator());
    const bool trust = std::string(name) == "ROOT" || std::string(name) == "ca";
    zqtc::vector<Certificate::Handle> trusted(Crypto::getAllocator());
    store.getTrustedCertificates(trusted);
    ASSERT_EQ(trusted.size(), trust ? 1u : 0u) << name;
    EXPECT_FALSE(store.getOwnCertificate()) << name;
    EXPECT_FALSE(store.importCert("x", 1)) << name;
    EXPECT_FALSE(store.createSelfSignedCertificate("CN=MSCryptoCert")) << name;
    EXPECT_FALSE(store.importPKCS12("x", 1)) << name;
    // Nothing is removed from the system's trust; a store without
    // certificates is clean.
    EXPECT_EQ(store.cleanup(), !trust) << name;
    DynamicBuffer none(Crypto::getAllocator());
    EXPECT_FALSE(store.verifyECDSASignature(none, none, none, Provider::HashType::SHA256)) << name;
    if (!trust) continue;
    EXPECT_STREQ(trusted[0]->getSubject()->toString().c_str(), "CN=Calder Test CA");
    EXPECT_TRUE(store.getCertificate("CN=Calder Test CA")) << name;
    // The chain engine: a leaf with its intermediate leads to the CA.
    const auto leafOf = [&](const std::string& file) {
      return Crypto::testing::certificateFromPem(CertificateFiles::text(file));
    };
    zqtc::vector<Certificate::Handle> offered(Crypto::getAllocator());
    offered.push_back(leafOf(f.pem("intermediate")));
    EXPECT_TRUE(store.verifyCertificate(leafOf(f.pem("good")), offered)) << name;
    struct Refusal {
      const char* certificate;
      bool withIntermediate;
      const char* reason;
    };
    for (const Refusal& r : {Refusal{"unknownca", true, "Certificate chain is incomplete."},
                             Refusal{"good", false, "Certificate chain is incomplete."},
                             Refusal{"expired", true,
                                     "Certificate or certificate chain not time-valid."},
                             Refusal{"selfsigned", true,
                                     "Certificate or certificate chain has untrusted root."}}) {
      Crypto::testing::TraceCapture trace(Diagnose::TraceTopic::Warning);
      EXPECT_FALSE(store.verifyCertificate(
          leafOf(f.pem(r.certificate)),
          r.withIntermediate ? offered : zqtc::vector<Certificate::Handle>(Crypto::getAllocator())))
          << name << " " << r.certificate;
      EXPECT_TRUE(trace.contains(Diagnose::TraceTopic::Warning, r.reason))
          << name << " " << r.certificate;
    }
  }
}

// The provider's contexts trust the system bundle as it is when each is
// made: contexts made while the bundle stays as it was share one reading
// of it, a changed bundle is read anew, and a context keeps the reading it
// was made with.
TEST(SystemStore, ContextsShareTheBundleUntilItChanges) {
  const CertificateFiles& f = CertificateFiles::get();
  if (!f.ok()) GTEST_SKIP() << "openssl could not make the certificates";
  testing_support::TemporaryDirectory directory("calder-bundle");
  const std::string bundle = directory.file("bundle.pem");
  const auto write = [&](const std::string& text) {
    std::ofstream(bundle, std::ios::binary | std::ios::trunc) << text;
  };
  write(CertificateFiles::text(f.pem("ca")));
  Basis::testing::ScopedEnvironment file("SSL_CERT_FILE", bundle.c_str());
  Basis::testing::ScopedEnvironment dir("SSL_CERT_DIR", directory.path().c_str());
  zqtc::allocator& a = Crypto::getAllocator();
  const Configuration::Handle configuration = ClientConfiguration::create(a);
  const auto made = [&] {
    auto context = std::make_unique<SSL::MSCrypto::Context>(*configuration,
                                                            SSL::ContextType::EXTERNAL, a);
    context->initialize();
    return context;
  };
  const auto trusted = [](const SSL::MSCrypto::Context& context) {
    return sk_X509_OBJECT_num(X509_STORE_get0_objects(SSL_CTX_get_cert_store(context.native())));
  };
  const auto first = made();
  const auto second = made();
  EXPECT_EQ(trusted(*first), 1);
  EXPECT_EQ(SSL_CTX_get_cert_store(first->native()), SSL_CTX_get_cert_store(second->native()));
  write(CertificateFiles::text(f.pem("ca")) + CertificateFiles::text(f.pem("selfsigned")));
  const auto third = made();
  EXPECT_EQ(trusted(*third), 2);
  EXPECT_EQ(trusted(*first), 1);
}

TEST(SystemStore, AStoreWithoutANameCannotBeOpened) {
  CertificateStore store("", Crypto::getAllocator());
  for (const auto& call : std::initializer_list<std::function<void()>>{
           [&] { store.getOwnCertificate(); }, [&] { store.cleanup(); },
           [&] { store.createSelfSignedCertificate("CN=x"); },
           [&] { store.importPKCS12("x", 1); }}) {
    std::int32_t code = 0;
    try {
      call();
    } catch (const zqtc::exception& e) {
      e.caught();
      code = e.error_code();
    }
    EXPECT_EQ(code, 300006);
  }
}

}  // namespace
}  // namespace Crypto::X509::MSCrypto
