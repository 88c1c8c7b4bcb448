// The dynamic fetch size on the recording connection: the weighted row
// size after each chunk and the FETCHSIZE the next FETCH asks for, the
// rows a packet holds by row size, and the fixed sizes it leaves alone.
#include <gtest/gtest.h>

#include <string>

#include "interfaces/orvex/impl/resultset/result_set.h"
#include "interfaces/orvex/impl/resultset/testing/result_set_fixture.h"

namespace ORVEX {
namespace {

namespace P = Communication::Protocol;
using testing::Bytes;
using testing::fetchRequestOf;
using testing::ResultSetFixture;

// One VARCHAR1 column of declared length 99: an estimated row of 100
// bytes.
const std::vector<P::testing::ColumnSpec> kWideColumn = {
    P::testing::columnOf(ORVEX_SQLTYPE_VARCHAR1, 99, "TEXT")};

// `count` rows of one text field of `bytes` bytes (its length byte
// included).
Bytes rowsOf(std::int32_t count, std::size_t bytes) {
  Bytes out;
  for (std::int32_t i = 0; i < count; ++i) {
    out = P::testing::concat({out, P::testing::textField(std::string(bytes - 1, 'x'))});
  }
  return out;
}

TEST(DynamicFetchSize, FollowsTheRowsThatArriveFromTheColumnsEstimate) {
  ResultSetFixture f;
  ResultSet* r = f.resultSet(kWideColumn, rowsOf(2, 60), 2, 0);
  // (100 + 9 * 60 + 10 * 100) / 20 = 82 bytes: 1048576 / 82 rows.
  EXPECT_EQ(r->getFetchSize(), 12787);
  f.owner.connection.replies.push_back(
      P::testing::ReplyBuilder(0).rows(rowsOf(3, 60), 3, 0).bytes());
  f.owner.connection.replies.push_back(
      P::testing::ReplyBuilder(0).rows(rowsOf(1, 60), 1, P::PartAttributes::LAST_PACKET).bytes());
  for (int i = 0; i < 6; ++i) ASSERT_EQ(r->next(), ORVEX_OK) << i;
  EXPECT_EQ(r->next(), ORVEX_NO_DATA_FOUND);
  ASSERT_EQ(f.owner.connection.requests.size(), 2u);
  EXPECT_EQ(fetchRequestOf(f.owner.connection.requests[0]).size, 12787);
  // (100 + 540 + 820) / 20 = 73 bytes.
  EXPECT_EQ(fetchRequestOf(f.owner.connection.requests[1]).size, 14364);
  f.destroy(r);
}

TEST(DynamicFetchSize, ARowCountWithoutRowBytesTakesTheEstimate) {
  ResultSetFixture f;
  ResultSet* r = f.resultSet(kWideColumn, {}, 3, 0);
  EXPECT_EQ(r->getFetchSize(), 1048576 / 100);
  f.destroy(r);
}

TEST(DynamicFetchSize, RowsOfOnePacketByRowSize) {
  struct Case {
    std::uint64_t rowSize;
    std::uint64_t packetSize;
    bool supports32Bit;
    std::int64_t fetchSize;
  };
  const Case cases[] = {
      {0, 1048576, false, 1},
      {1048577, 1048576, true, 1},  // a row larger than the packet
      {1048576, 1048576, true, 1},
      {100, 1048576, false, 10485},
      {1, 1048576, false, 32767},
      {1, 1048576, true, 1048576},
      {32, 1048576, false, 32767},
      {33, 1048576, false, 31775},
      {1, 1ULL << 40, true, 2147483647},  // no more than a 32-bit size
  };
  ResultSetFixture f;
  ResultSet* r = f.resultSet(kWideColumn, rowsOf(1, 10), 1, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rowSize) + " bytes a row in " + std::to_string(c.packetSize));
    f.owner.connection.scriptedPacketSize = c.packetSize;
    f.owner.connection.settings.supports32BitFetchSize = c.supports32Bit;
    r->setFetchSizeFromRowSize(c.rowSize);
    EXPECT_EQ(r->getFetchSize(), c.fetchSize);
  }
  f.destroy(r);
}

TEST(DynamicFetchSize, AFixedFetchSizeStaysUntilZeroTurnsItOnAgain) {
  for (const bool byProperty : {true, false}) {
    SCOPED_TRACE(byProperty ? "FETCHSIZE" : "setFetchSize");
    ResultSetFixture f;
    if (byProperty) f.owner.connection.settings.fetchSize = 7;
    ResultSet* r = f.resultSet(kWideColumn, rowsOf(1, 60), 1, 0);
    if (!byProperty) {
      ASSERT_EQ(r->setFetchSize(7), ORVEX_OK);
    }
    EXPECT_EQ(r->getFetchSize(), 7);
    f.owner.connection.replies.push_back(
        P::testing::ReplyBuilder(0).rows(rowsOf(2, 60), 2, 0).bytes());
    ASSERT_EQ(r->next(), ORVEX_OK);
    ASSERT_EQ(r->next(), ORVEX_OK);
    EXPECT_EQ(fetchRequestOf(f.owner.connection.requests.at(0)).size, 7);
    EXPECT_EQ(r->getFetchSize(), 7);
    // 0 turns the dynamic size on again, unless the property fixes it:
    // the first chunk gave (100 + 540 + 1000) / 20 = 82, this one
    // (100 + 540 + 820) / 20 = 73.
    ASSERT_EQ(r->setFetchSize(0), ORVEX_OK);
    EXPECT_EQ(r->getFetchSize(), byProperty ? 7 : 1048576 / 73);
    f.destroy(r);
  }
}

}  // namespace
}  // namespace ORVEX
