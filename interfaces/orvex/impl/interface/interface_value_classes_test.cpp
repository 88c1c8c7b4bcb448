// The value classes of the interface: the XA identifier and its list
// (layout, bounds, ownership and copies), the inert warning class and the
// version ranges the environment reports.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <vector>

#include "interfaces/orvex/orvex_connection.h"
#include "interfaces/orvex/orvex_environment.h"
#include "interfaces/orvex/orvex_sql_warning.h"
#include "interfaces/orvex/orvex_xid.h"
#include "zqt/base/allocator.h"

namespace ORVEX {
namespace {

// `count` identifiers on the malloc allocator, of format ids first, first + 1, ...
ORVEX_Xid* newXids(std::int32_t count, std::int32_t first) {
  void* block = zqtc::allocator::allocate_no_throw(zqtc::allocator::get_malloc_allocator(),
                                                   sizeof(ORVEX_Xid) * std::size_t(count));
  ORVEX_Xid* items = static_cast<ORVEX_Xid*>(block);
  for (std::int32_t i = 0; i < count; ++i) {
    ::new (items + i) ORVEX_Xid();
    items[i].formatID = first + i;
    items[i].gtrid_length = 2;
    items[i].data[0] = 'g';
  }
  return items;
}

TEST(XidValueTest, TheIdentifierHasTheXOpenLayout) {
  EXPECT_EQ(sizeof(ORVEX_Xid), 140u);
  EXPECT_EQ(offsetof(ORVEX_Xid, formatID), 0u);
  EXPECT_EQ(offsetof(ORVEX_Xid, gtrid_length), 4u);
  EXPECT_EQ(offsetof(ORVEX_Xid, bqual_length), 8u);
  EXPECT_EQ(offsetof(ORVEX_Xid, data), 12u);
}

TEST(XidValueTest, ListEntriesOnlyInsideTheCount) {
  ORVEX_XidList empty;
  EXPECT_EQ(empty.getCount(), 0);
  EXPECT_EQ(empty.getItem(0), nullptr);

  ORVEX_XidList list;
  ORVEX_Xid* items = newXids(2, 7);
  list.addItems(2, items);
  EXPECT_EQ(list.getCount(), 2);
  struct Case {
    std::int32_t index;
    const ORVEX_Xid* expected;
  };
  const std::vector<Case> cases = {
      {0, items},   {1, items + 1},     {2, nullptr},       {-1, nullptr},
      {3, nullptr}, {INT_MAX, nullptr}, {INT_MIN, nullptr},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(list.getItem(k.index), k.expected) << k.index;
    EXPECT_EQ(list[k.index], k.expected) << k.index;
  }
  // New items replace (and free) the old array; none or a count below 1
  // empty the list.
  list.addItems(1, newXids(1, 20));
  EXPECT_EQ(list.getCount(), 1);
  EXPECT_EQ(list.getItem(0)->formatID, 20);
  EXPECT_EQ(list.getItem(1), nullptr);
  list.addItems(3, nullptr);
  EXPECT_EQ(list.getCount(), 0);
  list.addItems(0, newXids(1, 30));
  EXPECT_EQ(list.getCount(), 0);
  EXPECT_EQ(list.getItem(0), nullptr);
}

TEST(XidValueTest, CopiesOwnTheirArray) {
  ORVEX_XidList original;
  original.addItems(2, newXids(2, 7));
  ORVEX_XidList copy(original);
  ASSERT_EQ(copy.getCount(), 2);
  EXPECT_NE(copy.getItem(0), original.getItem(0));
  EXPECT_EQ(std::memcmp(copy.getItem(0), original.getItem(0), sizeof(ORVEX_Xid) * 2), 0);
  original.addItems(1, newXids(1, 40));  // the copy keeps its own entries
  EXPECT_EQ(copy.getItem(1)->formatID, 8);

  ORVEX_XidList assigned;
  assigned.addItems(1, newXids(1, 50));
  assigned = original;
  ASSERT_EQ(assigned.getCount(), 1);
  EXPECT_EQ(assigned.getItem(0)->formatID, 40);
  const ORVEX_XidList& same = assigned;
  assigned = same;
  EXPECT_EQ(assigned.getItem(0)->formatID, 40);
  assigned = ORVEX_XidList();
  EXPECT_EQ(assigned.getCount(), 0);
  // Each of the lists frees its own array when it ends.
}

TEST(WarningValueTest, WarningsAreInert) {
  const ORVEX_SQLWarning warning;
  EXPECT_EQ(warning.getNextWarning(), nullptr);
  EXPECT_EQ(warning.getWarningCode(), 2);
  ORVEX_SQLWarning copy = warning;
  EXPECT_EQ(copy.getWarningCode(), ORVEX_SQLWARNING_UNSPECIFIED);
}

TEST(VersionRangesTest, OneRangeOfZeros) {
  ORVEX_Environment empty(nullptr);
  VersionIdRanges reported;
  VersionIdRanges* ranges = &reported;
  empty.getSupportedKtxVersions(ranges);
  EXPECT_EQ(ranges, &reported);
  ASSERT_EQ(reported.count, 1u);
  ASSERT_NE(reported.ranges, nullptr);
  EXPECT_EQ(reported.ranges->first, 0u);
  EXPECT_EQ(reported.ranges->last, 0u);
  VersionIdRanges* none = nullptr;
  empty.getSupportedKtxVersions(none);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(empty.getProfile(), nullptr);
}

}  // namespace
}  // namespace ORVEX
