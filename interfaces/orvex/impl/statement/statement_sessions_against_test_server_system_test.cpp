// Which session a statement's direct execution goes out on, against the
// test server system with a second session: the one the connection names
// for statements, with the session parts built for that session (a client
// info change, which the other session does not get) and no request on
// the other. A session that broke before the statement fails its send as
// any failed send does: the session is dropped and the statement runs on
// the anchor, where the connection allows the fallback.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/connection/testing/client_info_events.h"
#include "interfaces/orvex/impl/connection/testing/connected_system_connection.h"
#include "interfaces/orvex/impl/statement/statement.h"

namespace ORVEX {
namespace {

using ClientInfoParts = std::vector<std::string>;

TEST(StatementSessionsAgainstSystem, TheRequestGoesOutOnTheSessionTheConnectionNames) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  enum class Target { ANCHOR, SECOND };
  struct Case {
    const char* name;
    Target target;         // the primary connection when the statement runs
    bool broken;           // the target session's transfers fail from the start
    const char* receiver;  // the member that runs the statement
    const char* other;     // the member that receives nothing
    bool secondLeft;       // the second session is still in the set after
  };
  const Case cases[] = {
      {"the anchor", Target::ANCHOR, false, "a", "b", true},
      {"the second session", Target::SECOND, false, "b", "a", true},
      {"the second session, broken", Target::SECOND, true, "a", "b", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    testing::ConnectedSystemConnection t({{"secondarySessionFallback", "1"}},
                                         {"--reply-option", "ClientDistributionMode:INT:2"},
                                         {"a,master,volume=1", "b,site=2,volume=1,site_type=2"});
    ASSERT_TRUE(t.system().started()) << t.system().output();
    ASSERT_EQ(t.connect(), ORVEX_OK) << t.c.error().getErrorText();
    const std::int32_t anchor = t.c.getAnchorConnectionId();
    const std::int32_t second =
        t.c.openConnection(SiteTypeVolumeId{1, SITE_TYPE_SECONDARY}, t.error, false);
    ASSERT_NE(second, 0) << t.error.getErrorText();
    ASSERT_NE(second, anchor);
    // Both sessions have sent the client info of the connect.
    for (const std::int32_t id : {anchor, second}) {
      ASSERT_EQ(t.c.executeSqlInternal("PING", id, false, false), ORVEX_OK)
          << t.c.error().getErrorText();
    }
    t.c.getClientInfo()->setProperty("CHANGED", "app", ORVEX_StringEncodingType::Ascii);
    const std::int32_t target = k.target == Target::ANCHOR ? anchor : second;
    t.c.updatePrimaryConnection(target);
    if (k.broken) {
      RuntimeErrorRecord broken;
      const char text[] = "broken on purpose";
      broken.set(-10807, text, std::strlen(text));
      t.c.physicalConnections().findConnection(target)->setCommunicationError(broken);
    }
    const std::ptrdiff_t receiverBefore = t.system().requests(k.receiver);
    const std::ptrdiff_t otherBefore = t.system().requests(k.other);

    Statement* statement = t.c.createStatement();
    ASSERT_NE(statement, nullptr);
    EXPECT_EQ(statement->execute("PING", -3, ORVEX_StringEncodingType::UTF8, false, false),
              ORVEX_OK)
        << statement->error().getErrorText();
    t.c.releaseStatement(statement);

    EXPECT_EQ(t.system().requests(k.receiver) - receiverBefore, 1) << t.system().events();
    EXPECT_EQ(t.system().requests(k.other) - otherBefore, 0) << t.system().events();
    EXPECT_EQ(testing::clientInfoPairs(t.system(), k.receiver, {"CHANGED"}),
              ClientInfoParts{"CHANGED=app;"})
        << t.system().events();
    EXPECT_EQ(testing::clientInfoPairs(t.system(), k.other, {"CHANGED"}), ClientInfoParts{})
        << t.system().events();
    EXPECT_EQ(static_cast<bool>(t.c.physicalConnections().findConnection(second)), k.secondLeft);
    EXPECT_EQ(t.c.getAnchorConnectionId(), anchor) << "no reconnect";
  }
}

}  // namespace
}  // namespace ORVEX
