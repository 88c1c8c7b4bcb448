// The ticket methods (JWT, SAML, logon ticket): which ticket joins which
// method, the whole exchange with the user and the session cookie the
// server returns, the failures, and neither ticket nor cookie in the trace
// or in memory given back.
#include "authentication/client/manager/ticket_methods.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authentication/client/manager/method_factory.h"
#include "authentication/client/manager/testing/secret_scanning_allocator.h"
#include "authentication/client/manager/testing/read_token.h"
#include "crypto/shared/common/testing/trace_capture.h"

namespace Authentication::Client {
namespace {

using testing::bytesOf;
using testing::ReadToken;
using testing::TokenBytes;
using testing::tokenOfBytes;

const TicketKind* const kKinds[] = {&kJWTTicket, &kSAMLTicket, &kTessanLogonTicket};

class TicketMethods : public ::testing::Test {
 protected:
  static zqtc::allocated_ptr<Method> make(const TicketKind& kind, zqtc::allocator& a,
                                          const std::string& ticket) {
    zqtc::allocated_ptr<Method> m = createMethod(kind.type, nullptr, 0, a);
    if (m && !ticket.empty()) {
      EXPECT_TRUE(m->setPlainVerifier(ticket.data(), ticket.size()));
    }
    return m;
  }
  static std::int32_t stateOf(const Method& m) {
    return static_cast<const MethodExternalBase&>(m).getState();
  }
  // One evaluate of `reply` (null: the first request), its status in
  // status_; the output copied.
  bool evaluate(Method& m, const TokenBytes* reply, TokenBytes* output = nullptr) {
    return testing::evaluateReply(m, reply, status_, output);
  }
  static TokenBytes reply(const TicketKind& kind, const std::string& data) {
    return tokenOfBytes({bytesOf(std::string(kind.name)), bytesOf(data)});
  }

  Crypto::testing::TraceCapture trace_{TRACE_AUTHENTICATION, Diagnose::TraceTopic::DebugFull};
  zqtc::testing::counting_allocator allocator_;
  EvalStatus status_ = EvalStatus::Initial;
};

TEST_F(TicketMethods, TheFactoryMakesEachKind) {
  for (const TicketKind* kind : kKinds) {
    SCOPED_TRACE(kind->name);
    // A logon name given to the factory is not passed on.
    zqtc::allocated_ptr<Method> m = createMethod(kind->type, "USER", 4, allocator_);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->getType(), kind->type);
    EXPECT_STREQ(m->getName(), kind->name);
    EXPECT_TRUE(m->getLogonName().empty());
    EXPECT_FALSE(m->isCompleted());
    EXPECT_EQ(m->getSessionCookie(), nullptr);
  }
}

TEST_F(TicketMethods, ATicketJoinsOnlyTheMethodOfItsPrefix) {
  struct Case {
    std::string ticket;
    bool jwt, saml, logonTicket;
  };
  const Case cases[] = {
      {"eyJhbGciOiJIUzI1NiJ9.e30.sig", true, false, false},
      {"<saml:Assertion/>", false, true, false},
      {"LTAAAAEfriz", false, false, true},
      {"e", false, false, false},  // too small for the two-character prefixes
      {"<", false, true, false},
      {"Ey", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticket);
    const bool expected[] = {c.jwt, c.saml, c.logonTicket};
    for (std::size_t k = 0; k < 3; ++k) {
      zqtc::allocated_ptr<Method> m = make(*kKinds[k], allocator_, c.ticket);
      EXPECT_EQ(m->checkTicketPrefix(), expected[k]) << kKinds[k]->name;
    }
  }
  EXPECT_TRUE(trace_.contains(Diagnose::TraceTopic::Error, "Ticket size too small: 1"));
  EXPECT_TRUE(trace_.contains(Diagnose::TraceTopic::Debug, "Expecting prefix 'ey' for method JWT"));
  // No ticket at all: no method joins.
  for (const TicketKind* kind : kKinds)
    EXPECT_FALSE(make(*kind, allocator_, "")->checkTicketPrefix());
}

TEST_F(TicketMethods, RunTheWholeExchange) {
  struct Cookie {
    std::size_t size;
    bool kept;
  };
  const Cookie cookies[] = {{0, false}, {1, true}, {32, true}, {64, true}, {65, false}};
  for (const TicketKind* kind : kKinds) {
    for (const Cookie& cookie : cookies) {
      SCOPED_TRACE(std::string(kind->name) + " cookie " + std::to_string(cookie.size));
      const std::string ticket = std::string(kind->prefix) + "-ticket-body";
      zqtc::allocated_ptr<Method> m = make(*kind, allocator_, ticket);
      ASSERT_TRUE(m->checkTicketPrefix());

      TokenBytes first;
      ASSERT_TRUE(evaluate(*m, nullptr, &first));
      EXPECT_EQ(status_, EvalStatus::Continue);
      EXPECT_EQ(first, tokenOfBytes({bytesOf(std::string(kind->name)), bytesOf(ticket)}));
      EXPECT_EQ(stateOf(*m), MethodExternalBase::Completed);

      const TokenBytes authenticateReply = reply(*kind, "DBUSER");
      EXPECT_TRUE(m->isApplicable(ReadToken(authenticateReply).views()));
      TokenBytes last;
      ASSERT_TRUE(evaluate(*m, &authenticateReply, &last));
      EXPECT_EQ(status_, EvalStatus::Completed);
      EXPECT_EQ(last, tokenOfBytes({bytesOf(std::string(kind->name)), {}}));
      EXPECT_EQ(m->getLogonName(), zqtc::string("DBUSER"));
      EXPECT_TRUE(m->isAuthenticated());

      const std::string value(cookie.size, 'c');
      const TokenBytes connectReply = reply(*kind, value);
      TokenBytes none = {9};
      ASSERT_TRUE(evaluate(*m, &connectReply, &none));
      EXPECT_EQ(status_, EvalStatus::Completed);
      EXPECT_TRUE(none.empty());
      EXPECT_EQ(stateOf(*m), MethodExternalBase::Authenticated);
      const char* kept = m->getSessionCookie();
      if (cookie.kept) {
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(std::string(kept), value);
      } else {
        EXPECT_EQ(kept, nullptr);
      }
    }
  }
  EXPECT_TRUE(
      trace_.contains(Diagnose::TraceTopic::Warning, "Session cookie with length 65 ignored"));
  EXPECT_TRUE(trace_.contains(Diagnose::TraceTopic::Debug, "Empty session cookie"));
  EXPECT_TRUE(
      trace_.contains(Diagnose::TraceTopic::Interface,
                      "Enter bool Authentication::Client::InitiatorExternalBase::evaluate("));
  // The trace shows neither tickets nor cookies.
  for (const std::string& line : trace_.texts()) {
    EXPECT_EQ(line.find("-ticket-body"), std::string::npos) << line;
    EXPECT_EQ(line.find("cccc"), std::string::npos) << line;
  }
}

TEST_F(TicketMethods, FailuresEndInError) {
  struct Case {
    const char* name;
    bool logonName;                  // set before the first request
    std::vector<std::string> reply;  // the AUTHENTICATE reply; empty: none sent
    const char* trace;
  };
  const Case cases[] = {
      {"with a logon name", true, {}, "status=INITIALIZED"},
      {"three parameters", false, {"JWT", "DBUSER", "x"}, "Wrong count of parameters (3)"},
      {"one parameter", false, {"JWT"}, "Wrong count of parameters (1)"},
      {"another method", false, {"SAML", "DBUSER"}, "Wrong method name (JWT)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Crypto::testing::TraceCapture caseTrace(TRACE_AUTHENTICATION,
                                                  Diagnose::TraceTopic::DebugFull);
    zqtc::allocated_ptr<Method> m = make(kJWTTicket, allocator_, "eyJ0");
    if (c.logonName) {
      ASSERT_TRUE(m->setLogonName("USER"));
    }
    TokenBytes output = {9};
    if (c.reply.empty()) {
      EXPECT_FALSE(evaluate(*m, nullptr, &output));
    } else {
      ASSERT_TRUE(evaluate(*m, nullptr));
      std::vector<TokenBytes> parameters;
      for (const std::string& p : c.reply) parameters.push_back(bytesOf(p));
      const TokenBytes bad = tokenOfBytes(parameters);
      EXPECT_FALSE(evaluate(*m, &bad, &output));
    }
    EXPECT_EQ(status_, EvalStatus::Error);
    EXPECT_EQ(stateOf(*m), MethodExternalBase::Failed);
    EXPECT_TRUE(output.empty());
    EXPECT_TRUE(caseTrace.contains(Diagnose::TraceTopic::Error, c.trace));
    // Every later step fails too.
    const TokenBytes good = reply(kJWTTicket, "DBUSER");
    EXPECT_FALSE(evaluate(*m, &good));
  }
}

TEST_F(TicketMethods, GiveBackNoMemoryHoldingTicketOrCookie) {
  const std::string ticket = "eyJzZWNyZXQiOiJ0aWNrZXQifQ";
  const std::string cookie(32, 'k');
  testing::SecretScanningAllocator scanning({ticket, cookie});
  {
    zqtc::allocated_ptr<Method> m = make(kJWTTicket, scanning, ticket);
    ASSERT_TRUE(evaluate(*m, nullptr));
    const TokenBytes authenticateReply = reply(kJWTTicket, "DBUSER");
    ASSERT_TRUE(evaluate(*m, &authenticateReply));
    const TokenBytes connectReply = reply(kJWTTicket, cookie);
    ASSERT_TRUE(evaluate(*m, &connectReply));
    ASSERT_NE(m->getSessionCookie(), nullptr);
  }
  EXPECT_EQ(scanning.live_blocks(), 0);
  EXPECT_EQ(scanning.blocksWithSecret(), 0);
}

}  // namespace
}  // namespace Authentication::Client
