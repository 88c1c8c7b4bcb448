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

#include "crypto/shared/configuration/client_configuration.h"
#include "crypto/shared/provider/testing/real_providers.h"
#include "crypto/shared/tls/testing/certificate_files.h"
#include "zqt/base/exception.h"

namespace Crypto::SSL::Vaultcore {
namespace {

using Crypto::testing::CertificateFiles;

struct HandshakeEnd {
  std::int32_t clientError = 0;  // the code the client raised, 0 for none
  SSL::Engine::HandshakeStatus client = SSL::Engine::INITIAL;
  SSL::Engine::HandshakeStatus server = SSL::Engine::INITIAL;
};

// Runs a handshake between a client expecting `host` and a server with the
// good certificate and its chain, at most 20 steps each.
HandshakeEnd handshake(const char* host) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  const CertificateFiles& files = CertificateFiles::get();
  const Configuration::Handle server = ClientConfiguration::create(a);
  const std::string identity =
      CertificateFiles::text(files.chain("good")) + CertificateFiles::text(files.key("good"));
  server->setExternalSSLConfiguration("vaultcore", identity.c_str(), nullptr);
  server->setExternalCertificateVerificationRequired(false);
  const Configuration::Handle client = ClientConfiguration::create(a);
  const std::string trust = CertificateFiles::text(files.pem("ca"));
  client->setExternalSSLConfiguration("vaultcore", nullptr, trust.c_str());
  client->setExternalCertificateVerificationRequired(true);
  client->setHostname(host);
  const auto serverEngine =
      server->createSSLContext(ContextType::EXTERNAL, a)->createEngine(1, a);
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
  }
  end.client = clientEngine->getHandshakeStatus();
  end.server = serverEngine->getHandshakeStatus();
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

}  // namespace
}  // namespace Crypto::SSL::Vaultcore
