// The Vaultcore provider's engines driven against each other in memory: a
// client that verifies reaches FINISHED only when the server's certificate
// names its host; a failed name check leaves an engine that is not
// established, so that nothing passes it as application data, and sends
// nothing more that would let the server finish.
#include "crypto/shared/tls/vaultcore_tls.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "crypto/shared/common/testing/trace_capture.h"
#include "crypto/shared/configuration/client_configuration.h"
#include "crypto/shared/provider/testing/real_providers.h"
#include "crypto/shared/tls/testing/certificate_files.h"
#include "crypto/shared/tls/vaultcore_vhosts.h"
#include "zqt/base/exception.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace Crypto::SSL::Vaultcore {
namespace {

using Crypto::testing::CertificateFiles;

struct HandshakeEnd {
  std::int32_t clientError = 0;  // the code the client raised, 0 for none
  std::string message;           // and its text
  SSL::Engine::HandshakeStatus client = SSL::Engine::INITIAL;
  SSL::Engine::HandshakeStatus server = SSL::Engine::INITIAL;
  zqtc::smartptr_handle<SSL::Engine> clientEngine;
  zqtc::smartptr_handle<SSL::Engine> serverEngine;
};

// A server context with the certificate `name` and its chain (those of
// the test set that have one), verifying no clients unless `verify`.
Configuration::ContextHandle serverContext(const std::string& name, bool verify = false) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  const CertificateFiles& files = CertificateFiles::get();
  const Configuration::Handle server = ClientConfiguration::create(a);
  const bool alone = name == "selfsigned" || name == "unknownca";
  const std::string identity = CertificateFiles::text(alone ? files.pem(name) : files.chain(name)) +
                               CertificateFiles::text(files.key(name));
  server->setExternalSSLConfiguration("vaultcore", identity.c_str(), nullptr);
  server->setExternalCertificateVerificationRequired(verify);
  return server->createSSLContext(ContextType::EXTERNAL, a);
}

// Runs a handshake between a client expecting `host` (and sending `sni`
// when given; verifying when `verify`) and a server on `context` (the
// good certificate and its chain when null), at most 20 steps each.
HandshakeEnd handshake(const char* host, const char* sni = nullptr,
                       Configuration::ContextHandle context = Configuration::ContextHandle(),
                       bool verify = true) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  const CertificateFiles& files = CertificateFiles::get();
  const Configuration::Handle client = ClientConfiguration::create(a);
  const std::string trust = CertificateFiles::text(files.pem("ca"));
  client->setExternalSSLConfiguration("vaultcore", nullptr, trust.c_str());
  client->setExternalCertificateVerificationRequired(verify);
  client->setHostname(host);
  if (sni != nullptr) client->setSNIName(sni);
  if (!context) context = serverContext("good");
  const auto serverEngine = context->createEngine(1, a);
  const auto clientEngine =
      client->createSSLContext(ContextType::EXTERNAL, a)->createEngine(0, a);
  std::vector<std::uint8_t> toServer;
  std::vector<std::uint8_t> toClient;
  HandshakeEnd end;
  const auto take = [](std::vector<std::uint8_t>& into, const std::uint8_t* out, std::size_t n) {
    into.assign(out, out + n);
  };
  try {
    for (int step = 0; step < 20; ++step) {
      const std::uint8_t* out = nullptr;
      std::size_t n = 0;
      if (clientEngine->getHandshakeStatus() != SSL::Engine::FINISHED) {
        clientEngine->wrap(toClient.data(), toClient.size(), out, n);
        take(toServer, out, n);
        toClient.clear();
      }
      if (serverEngine->getHandshakeStatus() != SSL::Engine::FINISHED) {
        serverEngine->unwrap(toServer.data(), toServer.size(), out, n);
        take(toClient, out, n);
        toServer.clear();
      }
      if (clientEngine->getHandshakeStatus() == SSL::Engine::FINISHED &&
          serverEngine->getHandshakeStatus() == SSL::Engine::FINISHED) {
        break;
      }
    }
  } catch (const zqtc::exception& e) {
    e.caught();
    end.clientError = e.error_code();
    end.message = zqtc::testing::rendered(e);
  }
  end.client = clientEngine->getHandshakeStatus();
  end.server = serverEngine->getHandshakeStatus();
  end.clientEngine = clientEngine;
  end.serverEngine = serverEngine;
  return end;
}

TEST(VaultcoreEngines, OnlyTheHostTheCertificateNamesFinishesTheHandshake) {
  Provider::testing::loadedVaultcoreLib();
  if (!CertificateFiles::get().ok()) GTEST_SKIP() << "openssl could not make the certificates";
  const HandshakeEnd good = handshake("db.calder.test");
  EXPECT_EQ(good.clientError, 0);
  EXPECT_EQ(good.client, SSL::Engine::FINISHED);
  EXPECT_EQ(good.server, SSL::Engine::FINISHED);
  const HandshakeEnd wrong = handshake("other.calder.test");
  EXPECT_EQ(wrong.clientError, 300015);
  // Still handshaking: neither of the two established statuses.
  EXPECT_NE(wrong.client, SSL::Engine::FINISHED);
  EXPECT_NE(wrong.client, SSL::Engine::NOT_HANDSHAKING);
  EXPECT_NE(wrong.server, SSL::Engine::FINISHED);
}

// The library's code of a failed step tells a certificate check that failed
// (ErrorSSLCertificateValidation) from any other failure (ErrorSSLHandshake);
// the text carries the code and both of the library's texts. (An expired
// server certificate is a case of the TLS connection tests: a memory store
// refuses one.)
TEST(VaultcoreEngines, AFailedHandshakeIsACertificateFailureByTheLibrarysCode) {
  Provider::testing::loadedVaultcoreLib();
  if (!CertificateFiles::get().ok()) GTEST_SKIP() << "openssl could not make the certificates";
  struct Case {
    const char* server;
    bool serverVerifies;
    std::int32_t code;
    std::int32_t library;
    const char* text;
  };
  const Case cases[] = {
      {"selfsigned", false, 300015, vaultcore::VC_TLS_CERT_UNTRUSTED, "self-signed certificate"},
      {"unknownca", false, 300015, vaultcore::VC_TLS_CERT_UNTRUSTED,
       "unable to get local issuer certificate"},
      // The server asks for the client's certificate, and there is none.
      {"good", true, 300015, vaultcore::VC_TLS_CERT_MISSING, "the peer sent none"},
  };
  for (const Case& c : cases) {
    const HandshakeEnd end =
        handshake("db.calder.test", nullptr, serverContext(c.server, c.serverVerifies));
    EXPECT_EQ(end.clientError, c.code) << c.server << ": " << end.message;
    EXPECT_NE(end.message.find("SSL certificate validation failed: SSL error [" +
                               std::to_string(c.library) + "]: "),
              std::string::npos)
        << end.message;
    EXPECT_NE(end.message.find(c.text), std::string::npos) << end.message;
    EXPECT_NE(end.message.find(", General error: certificate "), std::string::npos) << end.message;
  }
  // A record that is no handshake message: a failure of another kind.
  zqtc::allocator& a = zqtc::allocator::get_default();
  const Configuration::Handle client = ClientConfiguration::create(a);
  client->setExternalSSLConfiguration("vaultcore", nullptr, nullptr);
  client->setExternalCertificateVerificationRequired(false);
  const auto engine = client->createSSLContext(ContextType::EXTERNAL, a)->createEngine(0, a);
  const std::uint8_t* out = nullptr;
  std::size_t n = 0;
  engine->wrap(nullptr, 0, out, n);
  const std::uint8_t garbage[] = {22, 3, 3, 0, 4, 'j', 'u', 'n', 'k'};
  std::int32_t code = 0;
  std::string message;
  try {
    engine->unwrap(garbage, sizeof garbage, out, n);
  } catch (const zqtc::exception& e) {
    e.caught();
    code = e.error_code();
    message = zqtc::testing::rendered(e);
  }
  EXPECT_EQ(code, 300013) << message;
  const std::string failure = std::to_string(vaultcore::VC_E_FAILURE);
  EXPECT_NE(message.find("SSL handshake failed: SSL error [" + failure + "]: TLS step failed: "),
            std::string::npos)
      << message;
  EXPECT_EQ(static_cast<Engine&>(*engine).lastErrorCode(), vaultcore::VC_E_FAILURE);
  EXPECT_FALSE(Engine::isCertificateFailure(vaultcore::VC_E_FAILURE));
}

TEST(VaultcoreContexts, TheSessionCacheIsSetInTheLibraryAndTheEnabledSuitesAreTraced) {
  Provider::VaultcoreLib& library = Provider::testing::loadedVaultcoreLib();
  zqtc::allocator& a = zqtc::allocator::get_default();
  const Configuration::Handle configuration = ClientConfiguration::create(a);
  configuration->setExternalSSLConfiguration("vaultcore", nullptr, nullptr);
  configuration->setExternalCertificateVerificationRequired(false);
  const Crypto::testing::TraceCapture trace;
  const auto context = configuration->createSSLContext(ContextType::EXTERNAL, a);
  EXPECT_TRUE(trace.contains(Diagnose::TraceTopic::Info, "set ssl session cache to 0"));
  // The suites the library enables, not the string it was given.
  EXPECT_TRUE(trace.contains(Diagnose::TraceTopic::Info,
                             "SSL EXTERNAL cipher-suites used: TLS_AES_256_GCM_SHA384:"));
  EXPECT_FALSE(trace.contains(Diagnose::TraceTopic::Info, "cipher-suites used: PFS"));
  auto* vaultcore = dynamic_cast<Context*>(context.get());
  ASSERT_NE(vaultcore, nullptr);
  const auto set = library.function<vaultcore::tessanssl_ctx_set_session_cache_fn>(
      Provider::VaultcoreLib::Entry::tessanssl_ctx_set_session_cache);
  ASSERT_NE(set, nullptr);
  struct Case {
    std::int32_t mode;
    std::uint32_t items;
    std::int32_t result;
  };
  for (const Case& c : {Case{0, 0, vaultcore::VC_OK}, Case{3, 20, vaultcore::VC_OK},
                        Case{1, 0, vaultcore::VC_OK}, Case{4, 0, vaultcore::VC_E_INVALID_ARGUMENT},
                        Case{-1, 0, vaultcore::VC_E_INVALID_ARGUMENT}}) {
    EXPECT_EQ(set(vaultcore->native(), c.mode, c.items), c.result) << c.mode;
  }
  EXPECT_EQ(set(nullptr, 0, 0), vaultcore::VC_E_INVALID_ARGUMENT);
}

// The key store a context takes by its store texts: PEM texts make an
// in-memory store (the key text's own certificate, the trust text's
// certificates trusted, a file named as trust store left unopened),
// names make a file store, and a client that does not verify comes up
// with an empty temporary store where the named file does not exist.
TEST(VaultcoreContexts, TheKeyStoreIsChosenByTheStoreTexts) {
  Provider::testing::loadedVaultcoreLib();
  if (!CertificateFiles::get().ok()) GTEST_SKIP() << "openssl could not make the certificates";
  const CertificateFiles& files = CertificateFiles::get();
  zqtc::allocator& a = zqtc::allocator::get_default();
  const std::string missing = files.directory() + "/missing.pse";
  const std::string three = CertificateFiles::text(files.pem("ca")) +
                            CertificateFiles::text(files.pem("intermediate")) +
                            CertificateFiles::text(files.pem("second"));
  const std::string identity =
      CertificateFiles::text(files.pem("good")) + CertificateFiles::text(files.key("good"));
  struct StoreCase {
    const char* what;
    std::string keyStore;
    std::string trustStore;
    bool verify;
    const char* storeName;  // null: the context is refused
    bool own;
    std::size_t trusted;
  };
  const StoreCase cases[] = {
      {"trust text of three", missing, three, true, "TMP SQL Port Store", false, 3},
      {"key text, trust file", identity, missing, true, "TMP SQL Port Store", true, 0},
      {"missing file, no check", missing, missing, false, "TMP Client Store", false, 0},
      {"missing file, check", missing, missing, true, nullptr, false, 0},
  };
  for (const StoreCase& c : cases) {
    const Configuration::Handle configuration = ClientConfiguration::create(a);
    configuration->setExternalSSLConfiguration("vaultcore", c.keyStore.c_str(),
                                               c.trustStore.c_str());
    configuration->setExternalCertificateVerificationRequired(c.verify);
    if (c.storeName == nullptr) {
      try {
        configuration->createSSLContext(ContextType::EXTERNAL, a);
        ADD_FAILURE() << c.what << ": no error";
      } catch (const zqtc::exception& e) {
        e.caught();
        EXPECT_EQ(e.error_code(), 300010) << c.what;
        EXPECT_NE(zqtc::testing::rendered(e).find("SSL_CTX_set_default_pse_by_name " + missing),
                  std::string::npos)
            << c.what << ": " << zqtc::testing::rendered(e);
      }
      continue;
    }
    const auto context = configuration->createSSLContext(ContextType::EXTERNAL, a);
    ASSERT_TRUE(context) << c.what;
    zqtc::smartptr_handle<X509::CertificateStore> store;
    context->getCertificateStore(store);
    ASSERT_TRUE(store) << c.what;
    EXPECT_STREQ(store->getDisplayName().c_str(), c.storeName) << c.what;
    EXPECT_EQ(static_cast<bool>(store->getOwnCertificate()), c.own) << c.what;
    zqtc::vector<X509::Certificate::Handle> trusted(a);
    store->getTrustedCertificates(trusted);
    EXPECT_EQ(trusted.size(), c.trusted) << c.what;
  }
  // The system's trust is not the library's to use.
  const Configuration::Handle configuration = ClientConfiguration::create(a);
  configuration->setExternalSSLConfiguration("vaultcore", nullptr, nullptr);
  EXPECT_THROW(Context(*configuration, ContextType::SYSTEMPKI, a), zqtc::runtime_error);
}

TEST(VaultcoreEngines, TheServerTellsHowItsVirtualHostsTookTheAskedName) {
  Provider::testing::loadedVaultcoreLib();
  if (!CertificateFiles::get().ok()) GTEST_SKIP() << "openssl could not make the certificates";
  zqtc::allocator& a = zqtc::allocator::get_default();
  const Configuration::ContextHandle plain = serverContext("good");
  const Configuration::ContextHandle hosted = serverContext("good");
  {
    const SSL::VHosts::Handle vhosts = VHosts::create(a);
    zqtc::vector<zqtc::string> names(a);
    names.push_back(zqtc::string("b.calder.test", a));
    vhosts->addContext(serverContext("second"), names);
    vhosts->setDefaultContext(hosted);
  }
  struct Case {
    const char* host;
    const Configuration::ContextHandle* context;
    const char* state;
    const char* infos;
  };
  for (const Case& c :
       {Case{"db.calder.test", &plain, "SNI support off", "\"db.calder.test\"(0)"},
        Case{"", &hosted, "no valid server names received", "\"\"(1)"},
        Case{"B.CALDER.TEST", &hosted, "found match", "\"B.CALDER.TEST\"(2)"},
        Case{"other.calder.test", &hosted, "no match, using default",
             "\"other.calder.test\"(4)"}}) {
    const HandshakeEnd end = handshake(c.host, nullptr, *c.context, false);
    ASSERT_EQ(end.server, SSL::Engine::FINISHED) << c.host;
    const Crypto::testing::TraceCapture trace;
    zqtc::string name("before", a);
    EXPECT_TRUE(end.serverEngine->getSNIMatch(name)) << c.host;
    EXPECT_STREQ(name.c_str(), *c.host != '\0' ? c.host : "before");
    EXPECT_TRUE(trace.contains(Diagnose::TraceTopic::Debug,
                               std::string("SSL_get_sni_match_info - ") + c.state))
        << c.host;
    EXPECT_TRUE(trace.contains(Diagnose::TraceTopic::Info,
                               std::string("Engine::getSNIMatch SNI infos: ") + c.infos))
        << c.host;
  }
}

TEST(VaultcoreEngines, ATls13ConnectionLeavesTheVersionNumberAsItWas) {
  Provider::testing::loadedVaultcoreLib();
  if (!CertificateFiles::get().ok()) GTEST_SKIP() << "openssl could not make the certificates";
  const HandshakeEnd end = handshake("db.calder.test");
  ASSERT_EQ(end.client, SSL::Engine::FINISHED);
  for (const auto& engine : {end.clientEngine, end.serverEngine}) {
    std::int32_t version = 77;
    EXPECT_TRUE(engine->getProtocolVersion(version));
    EXPECT_EQ(version, 77);
  }
  EXPECT_STREQ(end.clientEngine->getConnectionInfo().protocolVersion.c_str(), "unknown");
}

TEST(VaultcoreEngines, RecordsAreTracedAsTheyEnterAndLeave) {
  Provider::testing::loadedVaultcoreLib();
  if (!CertificateFiles::get().ok()) GTEST_SKIP() << "openssl could not make the certificates";
  const HandshakeEnd end = handshake("db.calder.test");
  ASSERT_EQ(end.server, SSL::Engine::FINISHED);
  const Crypto::testing::TraceCapture trace(TRACE_CRYPTO_SSL_PACKET,
                                            Diagnose::TraceTopic::Debug);
  const std::uint8_t ping[] = {'p', 'i', 'n', 'g'};
  const std::uint8_t* record = nullptr;
  std::size_t recordLength = 0;
  ASSERT_EQ(end.clientEngine->encrypt(ping, sizeof ping, record, recordLength), SSL::Engine::OK);
  const std::vector<std::uint8_t> sent(record, record + recordLength);
  const std::uint8_t* plain = nullptr;
  std::size_t plainLength = 99;
  ASSERT_EQ(end.serverEngine->decrypt(sent.data(), sent.size(), plain, plainLength),
            SSL::Engine::OK);
  ASSERT_EQ(plainLength, sizeof ping);
  const std::string n = std::to_string(sent.size());
  const std::vector<std::string> expected = {
      "ENTER Engine::encrypt EXTERNAL: inputLength=4, outputLength=0",
      "Engine::encrypt EXTERNAL called SSL_write, got=4",
      "LEAVE Engine::encrypt EXTERNAL: inputLength=4, outputLength=" + n,
      "ENTER Engine::decrypt EXTERNAL: inputLength=" + n + ", outputLength=99",
      "Engine::decrypt EXTERNAL called BIO_write, got=" + n,
      "Engine::decrypt EXTERNAL called SSL_read, got=4",
      "LEAVE Engine::decrypt EXTERNAL: inputLength=" + n + ", outputLength=4",
  };
  std::vector<std::string> engineLines;
  for (const std::string& t : trace.texts()) {
    if (t.find("Engine::") != std::string::npos) engineLines.push_back(t);
  }
  EXPECT_EQ(engineLines, expected);
}

}  // namespace
}  // namespace Crypto::SSL::Vaultcore
