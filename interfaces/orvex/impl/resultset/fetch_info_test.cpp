// The fetch information: its FETCH requests part by part, where they are
// sent and what their failures leave; the column description it gives.
#include "interfaces/orvex/impl/resultset/fetch_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interfaces/orvex/impl/protocol/reply_packet.h"
#include "interfaces/orvex/impl/protocol/testing/segment_words.h"
#include "interfaces/orvex/impl/resultset/testing/result_set_fixture.h"
#include "interfaces/orvex/sql_type.h"

namespace ORVEX {
namespace {

namespace P = Communication::Protocol;
using testing::ResultSetFixture;

struct InfoFixture : ResultSetFixture {
  InfoFixture()
      : info(fetchInfo(columns({P::testing::columnOf(ORVEX_SQLTYPE_VARCHAR1, 5)}), 0x1122)) {}
  ~InfoFixture() {
    info->~FetchInfo();
    zqtc::allocator::deallocate(allocator, info);
  }
  FetchInfo* info;
};

TEST(FetchInfo, FetchRequestsPartByPart) {
  InfoFixture f;
  f.owner.connection.settings.autoCommit = true;
  ReplyPacket reply;
  EXPECT_EQ(f.info->executeFetchNext(32, reply), ORVEX_OK);
  EXPECT_EQ(f.info->executeFetchAbsolute(-3, 10, reply), ORVEX_OK);
  EXPECT_EQ(f.info->executeFetchFirst(5, reply), ORVEX_OK);
  EXPECT_EQ(f.info->sendPrefetchNext(1000), ORVEX_OK);
  const auto& c = f.owner.connection;
  EXPECT_EQ(c.calls, (std::vector<std::string>{
                         "getRequestPacket 0", "join 1 read", "sqlaexecute 1 type 71 flags 0x42",
                         "getRequestPacket 0", "join 1 read", "sqlaexecute 1 type 72 flags 0x42",
                         "getRequestPacket 0", "join 1 read", "sqlaexecute 1 type 74 flags 0x42",
                         "getRequestPacket 0", "join 1 read", "sqlasend 1 type 71 flags 0x42"}));
  ASSERT_EQ(c.requests.size(), 4u);
  const std::string id = "13:1:2211000000000000";
  EXPECT_EQ(P::testing::firstSegmentWords(c.requests[0]),
            (std::vector<std::string>{"type 71 commit 1 options 0", id, "45:1:20000000"}));
  EXPECT_EQ(P::testing::firstSegmentWords(c.requests[1]),
            (std::vector<std::string>{"type 72 commit 1 options 0", id, "45:1:0A000000",
                                      "44:1:0104FDFFFFFFFFFFFFFF"}));
  EXPECT_EQ(P::testing::firstSegmentWords(c.requests[2]),
            (std::vector<std::string>{"type 74 commit 1 options 0", id, "45:1:05000000"}));
  EXPECT_EQ(P::testing::firstSegmentWords(c.requests[3])[2], "45:1:E8030000");
  EXPECT_EQ(f.owner.counters[ResultSetOwner::FETCH_REQUESTS_COUNTER], 4u);
}

TEST(FetchInfo, FailuresStayInItsOwnErrorList) {
  InfoFixture f;
  ReplyPacket reply;
  EXPECT_EQ(f.info->executeFetchNext(1, reply), ORVEX_OK);
  EXPECT_EQ(f.info->error().getErrorCount(), 0u);
  // An error of the request: its code decides the result.
  f.owner.connection.outcomes.push_back({ORVEX_NOT_OK, -10811});
  EXPECT_EQ(f.info->executeFetchNext(1, reply), ORVEX_OVERFLOW);
  EXPECT_EQ(f.info->error().getErrorCode(), -10811);
  f.owner.connection.outcomes.push_back({ORVEX_NOT_OK, -10709});
  EXPECT_EQ(f.info->executeFetchNext(1, reply), ORVEX_NOT_OK);
  // No buffer beyond the packet size limit.
  f.owner.connection.packets.packetSizeLimit = 16;
  EXPECT_EQ(f.info->executeFetchNext(1, reply), ORVEX_NOT_OK);
  EXPECT_EQ(f.info->error().getErrorCode(), -10924);
}

TEST(FetchInfo, DescribesItsColumns) {
  ResultSetFixture f;
  FetchInfo* info = f.fetchInfo(f.columns({P::testing::columnOf(ORVEX_SQLTYPE_NVARCHAR, 3, "A"),
                                           P::testing::columnOf(ORVEX_SQLTYPE_VARBINARY, 4, "B")}));
  EXPECT_EQ(info->getColumnCount(), 2);
  EXPECT_EQ(info->getColumnTranslator(0), nullptr);
  EXPECT_EQ(info->getColumnTranslator(3), nullptr);
  const auto* second = info->getColumnTranslator(2);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->getTypeCode(), ORVEX_SQLTYPE_VARBINARY);
  EXPECT_FALSE(info->hasLOBColumns());
  EXPECT_TRUE(info->hasOption(ResultSetMetaData::CACHED_VIEW_TIMESTAMPS));
  EXPECT_FALSE(info->hasOption(ResultSetMetaData::COMPATIBLE_METADATA));
  EXPECT_EQ(info->getLockingConnection(), nullptr);
  info->~FetchInfo();
  zqtc::allocator::deallocate(f.allocator, info);
  EXPECT_EQ(f.allocator.live_blocks(), 0);
}

}  // namespace
}  // namespace ORVEX
