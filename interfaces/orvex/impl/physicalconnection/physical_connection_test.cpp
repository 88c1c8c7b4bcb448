// A physical connection without a server: the session context an open
// sends for secondary and hint-routed sessions (read from the URI trace),
// the shared location a failed open marks unreachable, the idle ping's
// hook on the mutex, shared ownership through handles, and an abort from
// another thread beside opens and closes.
#include "interfaces/orvex/impl/physicalconnection/physical_connection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/physicalconnection/testing/captured_trace.h"
#include "interfaces/orvex/impl/physicalconnection/testing/test_locations.h"
#include "interfaces/orvex/impl/physicalconnection/testing/test_server_session.h"
#include "interfaces/orvex/impl/transport/testing/loopback_peer.h"
#include "interfaces/orvex/impl/transport/testing/packets.h"

namespace ORVEX {
namespace {

TEST(PhysicalConnectionTest, AnOpenSendsTheSessionContextOnlyWhereItIsWanted) {
  struct Case {
    const char* name;
    bool hintRouted;
    bool secondary;
    bool serverSupports;
    std::int32_t primaryId;
    const char* marker;  // the property that marks the context, or null for none
    bool internalError;
  };
  const Case cases[] = {
      {"hint-routed", true, false, false, 2, "HINTROUTED: 1", false},
      {"secondary, supported", false, true, true, 2, "IS_SECONDARY_CONNECTION: 1", false},
      {"secondary, not supported", false, true, false, 2, nullptr, false},
      {"primary session", false, false, true, 2, nullptr, false},
      {"no primary id", true, false, false, 0, nullptr, true},
      {"primary gone", true, false, false, 3, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClientRuntime runtime(testing::physicalConnectionTestSetup());
    testing::PhysicalConnectionOwnerDouble owner(&runtime);
    owner.anchorId = 1;
    owner.primaryId = c.primaryId;
    owner.contextOnSecondary = c.serverSupports;
    owner.addSession(1, 201, 1001, "anchor-host", 30041);
    owner.addSession(2, 202, 1002, "primary-host", 30043);
    owner.properties.setProperty("CURRENTSCHEMA", "S1");  // so that the URI is traced
    PhysicalConnection physical(
        9, runtime, owner, testing::hostLocation("127.0.0.1", testing::closedPort()), c.hintRouted);
    testing::CapturedTrace trace(runtime, {"SQL"});
    Error error(runtime.getAllocator());
    InitializationReplyInfo info;
    EXPECT_EQ(
        physical.open(info, error, ConnectBudget{runtime.currentTimeMillis(), 2000}, c.secondary),
        1);  // nothing listens
    const std::string text = trace.text();
    const char* context[] = {"PRIMARYCONNID: 202",         "PRIMARYLOCHOST: primary-host",
                             "PRIMARYLOCPORT: 30043",      "ANCHORCONNID: 201",
                             "ANCHORLOCHOST: anchor-host", "ANCHORLOCPORT: 30041"};
    for (const char* line : context) {
      EXPECT_EQ(text.find(line) != std::string::npos, c.marker != nullptr) << line << "\n" << text;
    }
    if (c.marker != nullptr) {
      EXPECT_NE(text.find(c.marker), std::string::npos) << text;
      EXPECT_NE(text.find("  ANCHOR  CONN IS: 201 SESSION ID: 1001\n"
                          "  PRIMARY CONN IS: 202 SESSION ID: 1002\n"),
                std::string::npos)
          << text;
    }
    EXPECT_EQ(text.find("INTERNAL ERROR: FOUND INVALID PRIMARY (0) OR ANCHOR (1) CONNECTION ID - "
                        "NOT SENDING CONTEXT") != std::string::npos,
              c.internalError)
        << text;
  }
}

TEST(PhysicalConnectionTest, AFailedOpenMarksTheSharedLocationUnreachableOnce) {
  ClientRuntime runtime(testing::physicalConnectionTestSetup());
  testing::PhysicalConnectionOwnerDouble owner(&runtime);
  const std::uint16_t port = testing::closedPort();
  const std::string address = "127.0.0.1:" + std::to_string(port);
  const LocationHandle location = testing::hostLocation("127.0.0.1", port);
  PhysicalConnection first(1, runtime, owner, location);
  PhysicalConnection second(2, runtime, owner, location);
  testing::CapturedTrace trace(runtime, {"DISTRIBUTION"});
  for (PhysicalConnection* physical : {&first, &second}) {
    Error error(runtime.getAllocator());
    InitializationReplyInfo info;
    EXPECT_EQ(physical->open(info, error, ConnectBudget{runtime.currentTimeMillis(), 2000}), 1);
  }
  EXPECT_FALSE(location->isReachable());
  ASSERT_EQ(owner.reachability.size(), 1u);  // the second open found it unreachable already
  EXPECT_EQ(owner.reachability[0].first, address);
  EXPECT_FALSE(owner.reachability[0].second);
  const std::string text = trace.text();
  const std::string line = "LOCATION " + address + " CHANGED FROM REACHABLE TO UNREACHABLE\n";
  EXPECT_EQ(text.find(line), text.rfind(line)) << text;
  EXPECT_NE(text.find(line), std::string::npos) << text;
}

TEST(PhysicalConnectionTest, TheIdlePingsHookNeverWaitsForTheMutex) {
  ClientRuntime runtime(testing::physicalConnectionTestSetup());
  testing::PhysicalConnectionOwnerDouble owner(&runtime);
  PhysicalConnection physical(1, runtime, owner, LocationHandle());
  Synchronization::SystemMutex* held = physical.tryLock();
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(physical.tryLock(), held);  // recursive for its owner
  held->unlock();
  Synchronization::SystemMutex* other = held;
  std::thread([&] { other = physical.tryLock(); }).join();
  EXPECT_EQ(other, nullptr);  // another thread holds it: no ping this round
  held->unlock();
  std::thread([&] {
    other = physical.tryLock();
    if (other != nullptr) other->unlock();
  }).join();
  EXPECT_EQ(other, held);
}

TEST(PhysicalConnectionTest, HandlesShareTheConnectionAndWeakOnesSeeItGo) {
  ClientRuntime runtime(testing::physicalConnectionTestSetup());
  testing::PhysicalConnectionOwnerDouble owner(&runtime);
  SharedReference<PhysicalConnection> made =
      makeShared<PhysicalConnection>(runtime.getAllocator(), 7, runtime, owner, LocationHandle());
  PhysicalConnectionHandle handle = made;  // as the set and the idle ping hold it
  EXPECT_EQ(handle.useCount(), 2u);
  const WeakReference<PacketPhysicalConnection> weak(handle);
  EXPECT_EQ(weak.lock()->getConnectionId(), 7);
  made.release();
  EXPECT_FALSE(weak.expired());
  handle.release();
  EXPECT_TRUE(weak.expired());
  EXPECT_FALSE(weak.lock());
}

// The connection's abort (the cancel path's, from another thread) against
// its own thread opening and closing the channel: abort takes the channel
// of the moment or none, never one being released.
TEST(PhysicalConnectionTest, AnAbortFromAnotherThreadMeetsEveryOpenAndCloseSafely) {
  constexpr int kCycles = 100;
  testing::LoopbackPeer peer(
      [](testing::PeerConnection& c) {
        if (c.read(14).size() < 14) return;
        c.write(testing::initializationReply());
        c.waitForClose(std::chrono::seconds(5));
      },
      kCycles);
  ClientRuntime runtime(testing::physicalConnectionTestSetup());
  testing::PhysicalConnectionOwnerDouble owner(&runtime);
  PhysicalConnection physical(1, runtime, owner, testing::hostLocation("127.0.0.1", peer.port()));
  std::atomic<bool> stop{false};
  std::atomic<long> aborts{0};
  std::thread aborter([&] {
    while (!stop.load(std::memory_order_acquire)) {
      physical.abort();
      aborts.fetch_add(1, std::memory_order_relaxed);
    }
  });
  int opened = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (int cycle = 0; cycle < kCycles && std::chrono::steady_clock::now() < until; ++cycle) {
    Error error(runtime.getAllocator());
    InitializationReplyInfo info;
    // The abort may fail the initialization exchange; the channel is then
    // released by the open itself.
    if (physical.open(info, error, ConnectBudget{runtime.currentTimeMillis(), 5000}) == 0) {
      ++opened;
    }
    physical.close();
    physical.dropCommunication();
  }
  stop.store(true, std::memory_order_release);
  aborter.join();
  EXPECT_GT(opened, 0);
  EXPECT_GT(aborts.load(), 0);
}

}  // namespace
}  // namespace ORVEX
