// The record of live handles as a handle's calls check it: a handle found
// live once, and checked again by the same thread, is refused as soon as it
// is forgotten, on that thread or another, whatever else was recorded or
// forgotten in between.
#include "interfaces/orvex/impl/interface/live_handles.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <thread>

namespace ORVEX {
namespace {

// Addresses no other test records.
struct Handles {
  alignas(16) unsigned char bytes[8][16] = {};
  const void* at(std::size_t i) const { return bytes[i]; }
};

TEST(LiveHandlesTest, AHandleCheckedBeforeIsRefusedOnceForgotten) {
  Handles h;
  ASSERT_TRUE(registerLiveHandle(h.at(0)));
  EXPECT_TRUE(isLiveHandle(h.at(0)));
  EXPECT_TRUE(isLiveHandle(h.at(0)));
  unregisterLiveHandle(h.at(0));
  EXPECT_FALSE(isLiveHandle(h.at(0)));
  // The same address recorded again is a live handle again.
  ASSERT_TRUE(registerLiveHandle(h.at(0)));
  EXPECT_TRUE(isLiveHandle(h.at(0)));
  unregisterLiveHandle(h.at(0));
  EXPECT_FALSE(isLiveHandle(h.at(0)));
  EXPECT_FALSE(isLiveHandle(nullptr));
}

TEST(LiveHandlesTest, AHandleForgottenOnAnotherThreadIsRefusedHere) {
  Handles h;
  ASSERT_TRUE(registerLiveHandle(h.at(0)));
  ASSERT_TRUE(registerLiveHandle(h.at(1)));
  EXPECT_TRUE(isLiveHandle(h.at(0)));
  EXPECT_TRUE(isLiveHandle(h.at(1)));
  std::thread([&] {
    EXPECT_TRUE(isLiveHandle(h.at(0)));
    unregisterLiveHandle(h.at(0));
  }).join();
  EXPECT_FALSE(isLiveHandle(h.at(0)));
  EXPECT_TRUE(isLiveHandle(h.at(1)));
  unregisterLiveHandle(h.at(1));
  EXPECT_FALSE(isLiveHandle(h.at(1)));
}

TEST(LiveHandlesTest, ManyHandlesCheckedInTurnsKeepTheirOwnState) {
  // More handles than a thread keeps, checked in turns; every second one
  // forgotten, one at a time, each check answering as the record stands.
  Handles h;
  for (std::size_t i = 0; i < 8; ++i) ASSERT_TRUE(registerLiveHandle(h.at(i)));
  for (std::size_t gone = 0; gone <= 8; gone += 2) {
    if (gone > 0) unregisterLiveHandle(h.at(gone - 2));
    for (int round = 0; round < 2; ++round) {
      for (std::size_t i = 0; i < 8; ++i) {
        const bool forgotten = i % 2 == 0 && i < gone;
        EXPECT_EQ(isLiveHandle(h.at(i)), !forgotten) << "handle " << i << " after " << gone;
      }
    }
  }
  for (std::size_t i = 1; i < 8; i += 2) unregisterLiveHandle(h.at(i));
  for (std::size_t i = 0; i < 8; ++i) EXPECT_FALSE(isLiveHandle(h.at(i))) << "handle " << i;
}

TEST(LiveHandlesTest, HandlesMadeTogetherAreRecordedAndForgottenTogether) {
  Handles h;
  ASSERT_TRUE(registerLiveHandles({h.at(0), h.at(1), h.at(2)}));
  ASSERT_TRUE(registerLiveHandle(h.at(3)));
  for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(isLiveHandle(h.at(i))) << "handle " << i;
  unregisterLiveHandles({h.at(0), h.at(1), h.at(2)});
  for (std::size_t i = 0; i < 3; ++i) EXPECT_FALSE(isLiveHandle(h.at(i))) << "handle " << i;
  EXPECT_TRUE(isLiveHandle(h.at(3)));
  unregisterLiveHandles({h.at(3)});
  EXPECT_FALSE(isLiveHandle(h.at(3)));
}

TEST(LiveHandlesTest, AHandleRecordedHereIsRefusedOnceForgottenOnAnotherThread) {
  // Recording keeps the handle as live on its thread: a forget elsewhere
  // still ends it here, and one by this thread ends only what it names.
  Handles h;
  ASSERT_TRUE(registerLiveHandle(h.at(0)));
  ASSERT_TRUE(registerLiveHandles({h.at(1), h.at(2)}));
  std::thread([&] { unregisterLiveHandle(h.at(0)); }).join();
  EXPECT_FALSE(isLiveHandle(h.at(0)));
  EXPECT_TRUE(isLiveHandle(h.at(1)));
  EXPECT_TRUE(isLiveHandle(h.at(2)));
  unregisterLiveHandles({h.at(1)});
  EXPECT_FALSE(isLiveHandle(h.at(1)));
  EXPECT_TRUE(isLiveHandle(h.at(2)));
  std::thread([&] { unregisterLiveHandle(h.at(2)); }).join();
  EXPECT_FALSE(isLiveHandle(h.at(2)));
}

TEST(LiveHandlesTest, AForgetHereAfterOneElsewhereKeepsNothingStale) {
  // Checked here, forgotten on another thread, then this thread forgets an
  // unrelated handle: the first must not count as live again.
  Handles h;
  for (std::size_t i = 0; i < 3; ++i) ASSERT_TRUE(registerLiveHandle(h.at(i)));
  for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(isLiveHandle(h.at(i)));
  std::thread([&] { unregisterLiveHandle(h.at(0)); }).join();
  unregisterLiveHandle(h.at(1));
  EXPECT_FALSE(isLiveHandle(h.at(0)));
  EXPECT_FALSE(isLiveHandle(h.at(1)));
  EXPECT_TRUE(isLiveHandle(h.at(2)));
  unregisterLiveHandle(h.at(2));
  EXPECT_FALSE(isLiveHandle(h.at(2)));
}

}  // namespace
}  // namespace ORVEX
