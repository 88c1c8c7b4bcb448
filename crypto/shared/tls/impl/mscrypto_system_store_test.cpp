// The Windows-style provider's system stores on this platform: "ROOT" and
// "CA" are the system's trust bundle (SSL_CERT_FILE here, the test CA),
// any other store holds nothing, and nothing is ever written to them.
#include "crypto/shared/tls/mscrypto_system_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "basisclient/testing/bounded_runs_and_crash_reports.h"
#include "crypto/shared/common/crypto_allocator.h"
#include "crypto/shared/tls/testing/certificate_files.h"
#include "crypto/shared/tls/testing/pem_certificate.h"
#include "crypto/shared/tls/vaultcore_pse_store.h"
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
    EXPECT_FALSE(store.cleanup()) << name;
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
    EXPECT_FALSE(store.verifyCertificate(leafOf(f.pem("unknownca")), offered)) << name;
    EXPECT_FALSE(store.verifyCertificate(leafOf(f.pem("good")),
                                         zqtc::vector<Certificate::Handle>(Crypto::getAllocator())))
        << name;
  }
}

}  // namespace
}  // namespace Crypto::X509::MSCrypto
