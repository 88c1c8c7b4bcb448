// The runtime's authentication initiator over the logon driver: the
// statuses the authenticate-and-connect exchange sees along a password
// logon (a verified server proof completes it, a forged one fails it) and
// along a session cookie logon, and the mapping of every driver status.
#include "interfaces/orvex/impl/client_runtime/logon_driver_initiator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authentication/client/manager/testing/scram_server.h"

namespace ORVEX {
namespace {

using Authentication::Client::EvalStatus;
using Authentication::Client::testing::parametersOf;
using Authentication::Client::testing::replyOf;
using Authentication::Client::testing::ScramServer;
using Authentication::Client::testing::tokenOf;

struct InitiatorRun {
  explicit InitiatorRun(zqtc::allocator& a) : initiator(a) {}
  bool step(const std::string& reply) {
    return initiator.evaluate(
        reply.empty() ? nullptr : reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size(),
        token, length, status);
  }
  std::vector<std::string> sent() const { return parametersOf(token, length); }

  LogonDriverInitiator initiator;
  const std::uint8_t* token = nullptr;
  std::size_t length = 0;
  std::int32_t status = AuthenticationInitiator::STATUS_NOTHING;
};

TEST(LogonDriverInitiator, APasswordLogonCompletesOnlyWithAVerifiedServerProof) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  for (const bool forged : {false, true}) {
    InitiatorRun run(a);
    run.initiator.setLogonName(reinterpret_cast<const std::uint8_t*>("user"), 4);
    run.initiator.setMethodSelection(AuthenticationInitiator::METHOD_DEFAULT);
    ASSERT_TRUE(run.initiator.prepare(true));
    ASSERT_TRUE(run.initiator.setPlainVerifier(reinterpret_cast<const std::uint8_t*>("pw"), 2));
    ASSERT_TRUE(run.step(""));
    EXPECT_EQ(run.status, AuthenticationInitiator::STATUS_TOKEN_READY);
    ScramServer server(true);
    server.prove(run.sent().at(2), "pw");
    ASSERT_TRUE(run.step(server.challengeReply()));
    EXPECT_EQ(run.status, AuthenticationInitiator::STATUS_COMPLETE) << "the CONNECT token";
    std::string proof = server.serverProof;
    if (forged) proof[0] ^= 0x01;
    EXPECT_EQ(run.step(replyOf(server.name(), {proof})), !forged);
    EXPECT_EQ(run.status, forged ? AuthenticationInitiator::STATUS_FAILED
                                 : AuthenticationInitiator::STATUS_COMPLETE)
        << "forged=" << forged;
    EXPECT_EQ(run.initiator.getSessionCookie(), nullptr);
    const std::uint8_t* name = nullptr;
    std::size_t nameLength = 0;
    ASSERT_TRUE(run.initiator.getLogonName(name, nameLength));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name), nameLength), "user");
  }
}

TEST(LogonDriverInitiator, TheSessionCookieSelectionOffersTheCookieAlone) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  InitiatorRun run(a);
  run.initiator.setLogonName(reinterpret_cast<const std::uint8_t*>("user"), 4);
  run.initiator.setMethodSelection(AuthenticationInitiator::METHOD_SESSION_COOKIE);
  ASSERT_TRUE(run.initiator.prepare(false));
  const std::string verifier = std::string(32, 'k') + "77@host";
  ASSERT_TRUE(run.initiator.setPlainVerifier(reinterpret_cast<const std::uint8_t*>(verifier.data()),
                                             verifier.size()));
  ASSERT_TRUE(run.step(""));
  EXPECT_EQ(run.sent(), (std::vector<std::string>{"user", "SessionCookie", verifier}));
  ASSERT_TRUE(run.step(tokenOf({"SessionCookie", "x"})));
  EXPECT_EQ(run.status, AuthenticationInitiator::STATUS_COMPLETE);
  ASSERT_TRUE(run.step(tokenOf({"SessionCookie", "y"})));
  EXPECT_EQ(run.status, AuthenticationInitiator::STATUS_COMPLETE);
}

TEST(LogonDriverInitiator, MapsEveryDriverStatus) {
  struct Case {
    EvalStatus driver;
    std::int32_t initiator;
  };
  const Case cases[] = {
      {EvalStatus::Initial, AuthenticationInitiator::STATUS_NOTHING},
      {EvalStatus::CredentialMissing, AuthenticationInitiator::STATUS_CREDENTIAL_MISSING},
      {EvalStatus::Continue, AuthenticationInitiator::STATUS_TOKEN_READY},
      {EvalStatus::Completed, AuthenticationInitiator::STATUS_COMPLETE},
      {EvalStatus::Authenticated, AuthenticationInitiator::STATUS_COMPLETE},
      {EvalStatus::Error, AuthenticationInitiator::STATUS_FAILED},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LogonDriverInitiator::toInitiatorStatus(c.driver), c.initiator)
        << static_cast<int>(c.driver);
  }
}

}  // namespace
}  // namespace ORVEX
