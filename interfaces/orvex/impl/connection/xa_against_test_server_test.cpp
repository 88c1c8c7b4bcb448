// The XA calls against the test server, whose transaction log outlives a
// session: the refusals before anything is sent, a branch started, ended
// and prepared that a new session recovers (its XID whole, the branch
// qualifier at data byte 64) and commits, a branch rolled back, a
// one-phase commit (the server refuses the two-phase commit of a branch
// that was not prepared, so the flag travels as given), and the implicit
// distributed transaction, which blocks the XA calls while it is open.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "interfaces/orvex/impl/connection/testing/connected_system_connection.h"
#include "interfaces/orvex/impl/physicalconnection/profile_counters.h"
#include "interfaces/orvex/orvex_xid.h"

namespace ORVEX {
namespace {

constexpr int TMNOFLAGS = 0;
constexpr int TMSUCCESS = 0x4000000;
constexpr int TMSTARTRSCAN = 0x1000000;
constexpr std::int32_t kFormat = 0x4C4C;

// An XID of `gtrid` and `bqual` (at most 64 bytes each).
ORVEX_Xid xidOf(const std::string& gtrid, const std::string& bqual) {
  ORVEX_Xid xid;
  xid.formatID = kFormat;
  xid.gtrid_length = static_cast<std::int32_t>(gtrid.size());
  xid.bqual_length = static_cast<std::int32_t>(bqual.size());
  std::memcpy(xid.data, gtrid.data(), gtrid.size());
  std::memcpy(xid.data + ORVEX_Xid::BRANCH_QUALIFIER_OFFSET, bqual.data(), bqual.size());
  return xid;
}

bool sameXid(const ORVEX_Xid& a, const ORVEX_Xid& b) {
  return a.formatID == b.formatID && a.gtrid_length == b.gtrid_length &&
         a.bqual_length == b.bqual_length &&
         std::memcmp(a.data, b.data, static_cast<std::size_t>(a.gtrid_length)) == 0 &&
         std::memcmp(a.data + ORVEX_Xid::BRANCH_QUALIFIER_OFFSET,
                     b.data + ORVEX_Xid::BRANCH_QUALIFIER_OFFSET,
                     static_cast<std::size_t>(a.bqual_length)) == 0;
}

class XaSystem {
 public:
  explicit XaSystem(bool supported = true)
      : t({}, supported ? std::vector<std::string>{"--capability", "XOpenXAProtocolSupported"}
                        : std::vector<std::string>{}) {}
  bool connect() {
    if (!t.system().started() || t.connect() != ORVEX_OK) return false;
    t.c.setAutoCommit(false);
    return true;
  }
  // The values of column A of XA_T, as the server's SQLite holds them.
  std::string values() {
    if (t.execute("ROWS SELECT A FROM XA_T ORDER BY A") != ORVEX_OK) return "<failed>";
    const Communication::Protocol::Part part = t.reply.getFirstSegment(&t.c).findPart(
        static_cast<std::uint8_t>(Communication::Protocol::PartKind::COMMAND));
    return std::string(reinterpret_cast<const char*>(part.getData()), part.getReadableLength());
  }
  testing::ConnectedSystemConnection t;
};

TEST(XaAgainstTestServer, RefusalsBeforeAnythingIsSent) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  XaSystem x;
  ASSERT_TRUE(x.connect()) << x.t.system().output() << x.t.c.error().getErrorText();
  Session::Connection& c = x.t.c;
  const ORVEX_Xid xid = xidOf("g", "b");
  ORVEX_Xid tooLong = xid;
  tooLong.bqual_length = 65;
  ORVEX_XidList list;
  struct Case {
    const char* name;
    ORVEX_Retcode (*call)(Session::Connection&, const ORVEX_Xid&, const ORVEX_Xid&, ORVEX_XidList&);
    std::int32_t code;
  };
  const Case cases[] = {
      {"no XID", [](auto& k, auto&, auto&, auto&) { return k.xopenStart(nullptr, TMNOFLAGS); },
       -10305},
      {"a length of 65", [](auto& k, auto&, auto& t, auto&) { return k.xopenPrepare(&t); }, -10307},
      {"start with an end flag",
       [](auto& k, auto& i, auto&, auto&) { return k.xopenStart(&i, TMSUCCESS); }, -10716},
      {"end with a start flag",
       [](auto& k, auto& i, auto&, auto&) { return k.xopenEnd(&i, 0x200000); }, -10716},
      {"recover without list",
       [](auto& k, auto&, auto&, auto&) { return k.xopenRecover(TMNOFLAGS, nullptr); }, -10305},
      {"recover with an end flag",
       [](auto& k, auto&, auto&, auto& l) { return k.xopenRecover(TMSUCCESS, &l); }, -10716},
  };
  const std::ptrdiff_t requests = x.t.system().requests("a");
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(k.call(c, xid, tooLong, list), ORVEX_NOT_OK);
    EXPECT_EQ(c.error().getErrorCode(), k.code) << c.error().getErrorText();
  }
  // Auto-commit on, then a second start while one is in progress.
  c.setAutoCommit(true);
  EXPECT_EQ(c.xopenStart(&xid, TMNOFLAGS), ORVEX_NOT_OK);
  EXPECT_EQ(c.error().getErrorCode(), -10717);
  c.setAutoCommit(false);
  EXPECT_EQ(x.t.system().requests("a"), requests);
  ASSERT_EQ(c.xopenStart(&xid, TMNOFLAGS), ORVEX_OK) << c.error().getErrorText();
  EXPECT_EQ(c.xopenStart(&xid, TMNOFLAGS), ORVEX_NOT_OK);
  EXPECT_EQ(c.error().getErrorCode(), -10718);
  ASSERT_EQ(c.xopenEnd(&xid, TMSUCCESS), ORVEX_OK) << c.error().getErrorText();
  ASSERT_EQ(c.xopenRollback(&xid), ORVEX_OK) << c.error().getErrorText();
  // A server without XA support.
  XaSystem without(false);
  ASSERT_TRUE(without.connect()) << without.t.c.error().getErrorText();
  EXPECT_EQ(without.t.c.xopenStart(&xid, TMNOFLAGS), ORVEX_NOT_OK);
  EXPECT_EQ(without.t.c.error().getErrorCode(), -10715);
}

TEST(XaAgainstTestServer, APreparedBranchIsRecoveredAfterAReconnect) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  XaSystem x;
  ASSERT_TRUE(x.connect()) << x.t.system().output() << x.t.c.error().getErrorText();
  Session::Connection& c = x.t.c;
  ASSERT_EQ(x.t.execute("CREATE TABLE XA_T (A INTEGER)"), ORVEX_OK) << x.t.error.getErrorText();
  const ORVEX_Xid kept = xidOf(std::string(64, 'G'), std::string(64, 'b'));  // both at their limit
  const ORVEX_Xid dropped = xidOf("rolled-back", "");
  const ORVEX_Xid onePhase = xidOf("one", "phase");
  // A branch holds SQLite's one write lock until it ends: one writing
  // branch at a time.
  const auto branch = [&](const ORVEX_Xid& xid, const char* sql) {
    ASSERT_EQ(c.xopenStart(&xid, TMNOFLAGS), ORVEX_OK) << c.error().getErrorText();
    if (sql != nullptr) {
      ASSERT_EQ(x.t.execute(sql), ORVEX_OK);
      ASSERT_EQ(x.t.error.getErrorCode(), 0) << x.t.error.getErrorText();
    }
    ASSERT_EQ(c.xopenEnd(&xid, TMSUCCESS), ORVEX_OK) << c.error().getErrorText();
  };
  branch(onePhase, "INSERT INTO XA_T VALUES (3)");
  // The server takes the one-phase flag: two phases of a branch that was
  // not prepared are refused.
  EXPECT_EQ(c.xopenCommit(&onePhase, false), ORVEX_NOT_OK);
  EXPECT_EQ(c.error().getErrorCode(), 9112) << c.error().getErrorText();
  ASSERT_EQ(c.xopenCommit(&onePhase, true), ORVEX_OK) << c.error().getErrorText();
  branch(kept, "INSERT INTO XA_T VALUES (1)");
  ASSERT_EQ(c.xopenPrepare(&kept), ORVEX_OK) << c.error().getErrorText();
  branch(dropped, nullptr);
  ASSERT_EQ(c.xopenPrepare(&dropped), ORVEX_OK) << c.error().getErrorText();

  // A new session recovers both prepared branches.
  ASSERT_EQ(x.t.connectAnew(), ORVEX_OK) << c.error().getErrorText();
  c.setAutoCommit(false);
  ORVEX_XidList list;
  ASSERT_EQ(c.xopenRecover(TMSTARTRSCAN, &list), ORVEX_OK) << c.error().getErrorText();
  ASSERT_EQ(list.getCount(), 2);
  const bool keptFirst = sameXid(*list.getItem(0), kept);
  EXPECT_TRUE(sameXid(*list.getItem(keptFirst ? 0 : 1), kept));
  EXPECT_TRUE(sameXid(*list.getItem(keptFirst ? 1 : 0), dropped));
  ASSERT_EQ(c.xopenCommit(&kept, false), ORVEX_OK) << c.error().getErrorText();
  ASSERT_EQ(c.xopenRollback(&dropped), ORVEX_OK) << c.error().getErrorText();
  EXPECT_EQ(x.values(), "[[1],[3]]");
  ASSERT_EQ(c.xopenRecover(TMSTARTRSCAN, &list), ORVEX_OK) << c.error().getErrorText();
  EXPECT_EQ(list.getCount(), 2);  // no records: the list stays as it was
  // A branch the server never knew.
  EXPECT_EQ(c.xopenForget(&kept), ORVEX_NOT_OK);
  EXPECT_NE(c.error().getErrorCode(), 0);
}

TEST(XaAgainstTestServer, TheImplicitDistributedTransactionBlocksTheXaCalls) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  XaSystem x;
  ASSERT_TRUE(x.connect()) << x.t.system().output() << x.t.c.error().getErrorText();
  Session::Connection& c = x.t.c;
  // A write transaction on the anchor makes it the transaction's primary.
  ASSERT_EQ(x.t.execute("ARM FLAGS WRITE-STARTED"), ORVEX_OK);
  ASSERT_EQ(x.t.execute("STATE"), ORVEX_OK);
  ASSERT_EQ(c.transaction().getState(), TransactionState::WRITE);
  Error error(c.getAllocator());
  const std::uint64_t starts = c.getCounter(static_cast<int>(ProfileCounters::DISTRIBUTED_TRANSACTION_STARTS));
  ASSERT_EQ(c.xaStart(error), ORVEX_OK) << error.getErrorText();
  EXPECT_EQ(c.transaction().getXATransactionId().size(), 8u);
  EXPECT_EQ(c.getCounter(static_cast<int>(ProfileCounters::DISTRIBUTED_TRANSACTION_STARTS)), starts + 1);
  const ORVEX_Xid xid = xidOf("g", "b");
  EXPECT_EQ(c.xopenStart(&xid, TMNOFLAGS), ORVEX_NOT_OK);
  EXPECT_EQ(c.error().getErrorCode(), -10714);
  ORVEX_XidList list;
  EXPECT_EQ(c.xopenRecover(TMNOFLAGS, &list), ORVEX_NOT_OK);
  EXPECT_EQ(c.error().getErrorCode(), -10714);
  ASSERT_EQ(c.rollback(), ORVEX_OK) << c.error().getErrorText();
  EXPECT_TRUE(c.transaction().getXATransactionId().empty());
  EXPECT_EQ(c.xopenRecover(TMNOFLAGS, &list), ORVEX_OK) << c.error().getErrorText();
}

}  // namespace
}  // namespace ORVEX
