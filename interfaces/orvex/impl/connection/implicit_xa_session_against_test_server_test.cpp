// The implicit distributed transaction a reply opens: only an EXECUTE reply
// of the transaction's primary, with the server's implicit XA session,
// auto-commit off and DDL auto-commit on (or the XA join on prepare), sets
// the XA transaction id; the commit-redirection flag follows the server's
// support; a TRANSACTION ID part cut short is an invalid reply. The
// connection is connected to the test server so that its DDL auto-commit
// can be switched as an application switches it.
#include <gtest/gtest.h>

#include <string>

#include "interfaces/orvex/impl/connection/testing/connected_system_connection.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/testing/packet_builder.h"

namespace ORVEX {
namespace {

namespace P = Communication::Protocol;
using P::testing::PartBuffer;

constexpr std::uint8_t kXAExecute = static_cast<std::uint8_t>(P::MessageType::EXECUTE);
constexpr std::uint8_t kXAExecuteDirect = static_cast<std::uint8_t>(P::MessageType::EXECUTEDIRECT);

TEST(ImplicitXASessionAgainstTestServer, OnlyAnExecuteReplyOfThePrimaryOpensIt) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  testing::ConnectedSystemConnection t;
  ASSERT_TRUE(t.system().started()) << t.system().output();
  ASSERT_EQ(t.connect(), ORVEX_OK) << t.c.error().getErrorText();
  Session::Connection& c = t.c;
  const std::int32_t primary = c.getAnchorConnectionId();
  const P::testing::Bytes xid = P::testing::bytesOf("XID-0123456789-ABCDEF");
  struct Case {
    const char* name;
    bool supported = true;  // the server's implicit XA session for S2PC
    bool autoCommit = false;
    bool ddlAutocommit = true;
    bool joinOnPrepare = false;
    bool redirection = false;  // the server redirects commits to its master
    std::uint8_t messageType = kXAExecute;
    bool fromPrimary = true;  // the reply came from the transaction's primary
    bool withPart = true;
    std::int32_t claimedLength = -1;  // the part's buffer length; -1: the id's
    ORVEX_Retcode result = ORVEX_OK;
    bool idSet = false;
    bool redirected = false;
    std::int32_t errorCode = 0;
  };
  const auto with = [](Case row, auto change) {
    change(row);
    return row;
  };
  const Case base{};
  const Case cases[] = {
      with(base, [](Case& r) { r.name = "opened", r.idSet = true; }),
      with(base,
           [](Case& r) {
             r.name = "opened, commits redirected", r.redirection = true, r.idSet = true,
             r.redirected = true;
           }),
      with(base,
           [](Case& r) {
             r.name = "DDL auto-commit off, join on prepare", r.ddlAutocommit = false,
             r.joinOnPrepare = true, r.idSet = true;
           }),
      with(base, [](Case& r) { r.name = "not supported", r.supported = false; }),
      with(base, [](Case& r) { r.name = "auto-commit on", r.autoCommit = true; }),
      with(base, [](Case& r) { r.name = "DDL auto-commit off", r.ddlAutocommit = false; }),
      with(base, [](Case& r) { r.name = "direct execution", r.messageType = kXAExecuteDirect; }),
      with(base, [](Case& r) { r.name = "reply of another connection", r.fromPrimary = false; }),
      with(base, [](Case& r) { r.name = "no TRANSACTION ID part", r.withPart = false; }),
      with(base, [](Case& r) { r.name = "empty part", r.claimedLength = 0; }),
      with(base,
           [](Case& r) {
             r.name = "part cut short", r.claimedLength = 100, r.result = ORVEX_NOT_OK,
             r.errorCode = -10905;
           }),
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    c.fields().implicitXASessionSupported = k.supported;
    c.fields().autoCommit = k.autoCommit;
    c.fields().implicitXAJoinOnPrepareSupported = k.joinOnPrepare;
    c.fields().masterCommitRedirectionSupported = k.redirection;
    ASSERT_EQ(c.setDDLAutocommit(k.ddlAutocommit), ORVEX_OK) << c.error().getErrorText();
    // Each case in a transaction of its own on the anchor.
    c.transaction().end(false);
    c.transaction().setPrimaryConnectionId(primary);
    PartBuffer part(xid.size() + 8, xid, 1);
    if (k.claimedLength >= 0) part.setLength(k.claimedLength);
    const P::Part view = k.withPart ? part.part() : P::Part();
    Error error(c.getAllocator());

    EXPECT_EQ(c.processImplicitXASession(k.messageType, k.fromPrimary ? primary : primary + 1, 4711,
                                         view, error),
              k.result);
    EXPECT_EQ(error.getErrorCode(), k.errorCode) << error.getErrorText();
    const TransactionId& id = c.transaction().getXATransactionId();
    EXPECT_EQ(std::string(id.data(), id.data() + id.size()),
              k.idSet ? std::string(xid.begin(), xid.end()) : std::string());
    EXPECT_EQ(c.transaction().isCommitRedirected(), k.redirected);
  }
}

}  // namespace
}  // namespace ORVEX
