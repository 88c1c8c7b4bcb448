// The XA join of a second physical connection of a logical connection
// whose write transaction is distributed: while a prepared execution is
// armed for the server's implicit distributed transaction the join is only
// recorded (the statement's own request carries the transaction id), and
// the next reply of that connection in the joining state finishes it; a
// reply in that state outside a distributed transaction is an invalid
// transaction state. Without an armed execution the join is an XA JOIN
// request on the second connection.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/connection/connection.h"
#include "interfaces/orvex/impl/connection/testing/two_session_connection.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"

namespace ORVEX {
namespace {

namespace P = Communication::Protocol;
using Session::StatementConnection;
using testing::TwoSessionConnection;

const std::vector<std::string> kTwoVolumes = {"a,master,volume=1", "b,volume=2"};
constexpr char kXid[] = "XID-0123";

// A second physical connection on volume 2 and a write transaction on the
// anchor with an open distributed transaction, in the server's implicit
// XA mode. (The DDL auto-commit is set on every session first: that joins
// them.)
class XaJoinAgainstSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
    system_ = std::make_unique<TwoSessionConnection>(kTwoVolumes);
    TwoSessionConnection& t = *system_;
    ASSERT_EQ(t.failure, "");
    ASSERT_TRUE(t.openSecond({2, SITE_TYPE_PRIMARY})) << t.failure;
    t.c.fields().implicitXASessionSupported = true;
    t.c.fields().autoCommit = false;
    ASSERT_EQ(t.c.setDDLAutocommit(true), ORVEX_OK) << t.c.error().getErrorText();
    Transaction& x = t.c.transaction();
    x.end(false);
    x.setPrimaryConnectionId(t.anchor);
    x.markWriteTransaction(t.anchor);
    x.setXATransactionId(t.anchor, kXid, sizeof kXid - 1);
  }

  // Made once the test server is known to be there.
  std::unique_ptr<TwoSessionConnection> system_;
};

TEST_F(XaJoinAgainstSystem, AnArmedExecutionJoinsImplicitlyAndAReplyFinishesTheJoin) {
  TwoSessionConnection& t = *system_;
  Transaction& x = t.c.transaction();
  Error error(t.c.getAllocator());
  t.c.setImplicitXAState(StatementConnection::IMPLICIT_XA_ACTIVE);
  EXPECT_EQ(t.c.joinToCurrentTransaction(t.second, true, error), t.second)
      << t.c.error().getErrorText();
  EXPECT_TRUE(x.isXAJoinCandidate(t.second));
  EXPECT_FALSE(x.isWriteMember(t.second));
  // A candidate is not joined twice.
  EXPECT_EQ(t.c.joinToCurrentTransaction(t.second, true, error), t.second);
  EXPECT_EQ(t.c.error().getErrorCode(), 0) << t.c.error().getErrorText();

  t.c.setImplicitXAState(StatementConnection::IMPLICIT_XA_JOINING);
  EXPECT_EQ(t.c.processImplicitXASession(static_cast<std::uint8_t>(P::MessageType::EXECUTE),
                                         t.second, 0, P::Part(), error),
            ORVEX_OK)
      << error.getErrorText();
  EXPECT_TRUE(x.isWriteMember(t.second));
  EXPECT_FALSE(x.isXAJoinCandidate(t.second));
  const TransactionId& id = x.getXATransactionId();
  EXPECT_EQ(std::string(id.data(), id.data() + id.size()), kXid) << "the reply changes no id";

  // Outside a transaction the reply cannot finish a join.
  x.end(false);
  EXPECT_EQ(t.c.processImplicitXASession(static_cast<std::uint8_t>(P::MessageType::EXECUTE),
                                         t.second, 0, P::Part(), error),
            ORVEX_NOT_OK);
  EXPECT_EQ(error.getErrorCode(), -10922) << error.getErrorText();
  EXPECT_FALSE(x.isWriteMember(t.second));
  t.c.setImplicitXAState(StatementConnection::IMPLICIT_XA_NONE);
}

TEST_F(XaJoinAgainstSystem, WithoutAnArmedExecutionTheJoinIsARequest) {
  TwoSessionConnection& t = *system_;
  Transaction& x = t.c.transaction();
  Error error(t.c.getAllocator());
  const auto joinRequests = [&t] {
    const std::string log = t.system.events();
    const std::string request = R"("member": "b", "connection": 1, "type": 6)";
    std::size_t count = 0;
    for (std::size_t at = log.find(request); at != std::string::npos;
         at = log.find(request, at + 1)) {
      ++count;
    }
    return count;
  };
  EXPECT_EQ(joinRequests(), 0u);
  EXPECT_EQ(t.c.joinToCurrentTransaction(t.second, true, error), t.second)
      << t.c.error().getErrorText();
  EXPECT_EQ(joinRequests(), 1u) << t.system.events();
  EXPECT_TRUE(x.isWriteMember(t.second));
  // A write member is not joined again.
  EXPECT_EQ(t.c.joinToCurrentTransaction(t.second, true, error), t.second);
  EXPECT_EQ(joinRequests(), 1u);
  EXPECT_FALSE(x.isXAJoinCandidate(t.second));
}

}  // namespace
}  // namespace ORVEX
