// The idle ping: the 56-byte PING request (read back by the test server's
// codec), when it is due on a clock the test sets (in 64 bits), when a
// connection is skipped (busy, waiting for a reply, not connected, gone),
// the communication time-out around the send and a failed send kept as the
// connection's error; and the ping on a real worker thread.
#include "interfaces/orvex/impl/transport/idle_ping.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "basisclient/synchronization/system_mutex.h"
#include "interfaces/orvex/impl/protocol/testing/codec_bridge_runner.h"
#include "interfaces/orvex/impl/protocol/testing/packet_connection_doubles.h"
#include "interfaces/orvex/impl/protocol/testing/packet_description.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"
#include "interfaces/orvex/impl/transport/idle_thread.h"
#include "testing_support/hex_text.h"
#include "zqt/base/allocator.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace ORVEX {
namespace {

namespace P = Communication::Protocol;

zqtc::allocator& heap() { return zqtc::allocator::get_malloc_allocator(); }

class FakeClock final : public WallClock {
 public:
  std::uint64_t currentTimeMillis() noexcept override { return now.load(); }
  std::atomic<std::uint64_t> now{1700000000000};
};

// A physical connection that records what the ping does with it.
class PingedConnection final : public testing::FakePhysicalConnection {
 public:
  explicit PingedConnection(std::atomic<int>* destroyed = nullptr)
      : FakePhysicalConnection(1), destroyed_(destroyed) {
    timeout = 60000;
  }
  ~PingedConnection() override {
    if (destroyed_ != nullptr) ++*destroyed_;
  }

  Synchronization::SystemMutex* tryLock() noexcept override {
    ++tries;
    if (busy || !mutex.tryLock()) return nullptr;
    return &mutex;
  }
  bool isRequestOutstanding() const noexcept override { return outstanding; }
  bool isConnected() const noexcept override { return connected; }
  bool send(const std::uint8_t* data, std::size_t length,
            CommunicationErrorRecord& error) noexcept override {
    const std::lock_guard<std::mutex> hold(record);
    sent.emplace_back(data, data + length);
    timeoutsAtSend.push_back(timeout);
    heldWhileSending = mutex.owner() != 0;
    if (!failSend) return true;
    error.code = 89008;
    std::strcpy(error.message, "Socket closed by peer");
    return false;
  }
  void setCommunicationError(const CommunicationErrorRecord& error) noexcept override {
    stored = error;
    ++errorsStored;
  }

  std::size_t sends() {
    const std::lock_guard<std::mutex> hold(record);
    return sent.size();
  }

  Synchronization::SystemMutex mutex;
  std::atomic<bool> busy{false};
  bool outstanding = false;
  bool connected = true;
  bool failSend = false;
  std::atomic<int> tries{0};
  std::mutex record;
  std::vector<std::vector<std::uint8_t>> sent;
  std::vector<std::int32_t> timeoutsAtSend;
  bool heldWhileSending = false;
  CommunicationErrorRecord stored;
  int errorsStored = 0;

 private:
  std::atomic<int>* destroyed_;
};

struct Pinged {
  explicit Pinged(std::int64_t seconds = 60, bool duringRequest = false)
      : handle(makeShared<PingedConnection>(heap())),
        connection(*handle),
        ping(PhysicalConnectionHandle(handle), seconds, duringRequest, heap(), clock) {}
  FakeClock clock;
  SharedReference<PingedConnection> handle;
  PingedConnection& connection;
  IdlePing ping;
};

TEST(IdlePing, ThePingRequest) {
  std::vector<std::uint8_t> buffer(IdlePing::BUFFER_SIZE, 0);
  IdlePing::buildRequest(buffer.data());
  std::vector<std::uint8_t> expected(IdlePing::REQUEST_SIZE, 0);
  P::storeUInt32(expected.data() + 12, 24);  // varpart length
  P::storeUInt32(expected.data() + 16, 24);  // varpart size
  P::storeUInt16(expected.data() + 20, 1);   // one segment
  P::storeInt32(expected.data() + 32, 24);   // segment length, offset 0, no parts
  P::storeInt16(expected.data() + 42, 1);    // segment number
  expected[44] = 1;                          // kind: request
  expected[45] = 25;                         // PING
  EXPECT_EQ(testing_support::upperHex(buffer.data(), IdlePing::REQUEST_SIZE),
            testing_support::upperHex(expected.data(), expected.size()));
  EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin() + IdlePing::REQUEST_SIZE, buffer.end()),
            std::vector<std::uint8_t>(IdlePing::BUFFER_SIZE - IdlePing::REQUEST_SIZE, 0));
  // The test server's codec reads it as the views do.
  const testing_support::Bytes request(buffer.begin(), buffer.begin() + IdlePing::REQUEST_SIZE);
  const std::string codec = P::testing::codecDescriptionOf(request, "describe-request");
  EXPECT_EQ(codec,
            "packet session=0 count=0 segments=1\n"
            "segment kind=1 type=25 commit=0 options=0 parts=0\n");
  testing_support::Bytes copy = request;
  EXPECT_EQ(P::testing::describePacket(P::Packet(copy.data(), copy.size()), true), codec);
}

TEST(IdlePing, DueAtOnceThenOneIntervalAfterEachRun) {
  Pinged p(60);
  EXPECT_EQ(p.ping.getTimeUntilDue(), 0u);
  EXPECT_FALSE(p.ping.isObsolete());
  p.ping.run();
  EXPECT_EQ(p.connection.sends(), 1u);
  EXPECT_EQ(p.ping.getTimeUntilDue(), 60000000u);
  p.clock.now += 59999;
  EXPECT_EQ(p.ping.getTimeUntilDue(), 1000u);
  p.clock.now += 1;
  EXPECT_EQ(p.ping.getTimeUntilDue(), 0u);
  p.clock.now += 5000;  // the run came late: the next is due 60 s after it
  p.ping.run();
  EXPECT_EQ(p.ping.getTimeUntilDue(), 60000000u);
  // A wall clock set back waits at most the longest wait, then asks again.
  p.clock.now -= 100000000;
  EXPECT_EQ(p.ping.getTimeUntilDue(), Work::NOT_DUE);
}

TEST(IdlePing, LongIntervalsAreCountedIn64Bits) {
  struct Case {
    std::int64_t seconds;
    std::uint64_t after;  // milliseconds after the run
    std::uint32_t expected;
  };
  const Case cases[] = {
      {4294, 0, 4294000000u},     // still fits
      {4295, 0, Work::NOT_DUE},   // 4,295,000,000 µs: clipped, not wrapped to 32,704
      {4295, 32, Work::NOT_DUE},  // (would be 0 in 32 bits: due at once)
      {4295, 1000, 4294000000u}, {86400, 86400000 - 1, 1000u},      // a day
      {86400, 86400000, 0u},     {INT64_MAX, 1000, Work::NOT_DUE},  // never, without overflow
      {0, 0, Work::NOT_DUE},  // no interval: never due, no ping storm
      {-5, 0, Work::NOT_DUE},    {-5, 86400000, Work::NOT_DUE},
  };
  for (const Case& c : cases) {
    Pinged p(c.seconds);
    if (c.seconds <= 0) {
      EXPECT_EQ(p.ping.getTimeUntilDue(), Work::NOT_DUE) << c.seconds << " s";
    }
    p.ping.run();
    p.clock.now += c.after;
    EXPECT_EQ(p.ping.getTimeUntilDue(), c.expected) << c.seconds << " s, " << c.after << " ms";
  }
}

TEST(IdlePing, WithoutAPositiveIntervalTheWorkerNeverPings) {
  IdleThread thread(heap());
  SharedReference<PingedConnection> handle = makeShared<PingedConnection>(heap());
  thread.addWork(makeShared<IdlePing>(heap(), PhysicalConnectionHandle(handle), -1, false, heap(),
                                      WallClock::system()));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(handle->tries, 0);
  EXPECT_EQ(handle->sends(), 0u);
}

TEST(IdlePing, ABusyConnectionIsSkippedForAWholeInterval) {
  Pinged p(10);
  p.connection.busy = true;
  p.ping.run();
  EXPECT_EQ(p.connection.tries, 1);
  EXPECT_EQ(p.connection.sends(), 0u);
  EXPECT_EQ(p.ping.getTimeUntilDue(), 10000000u);
  p.connection.busy = false;
  p.clock.now += 9999;
  EXPECT_NE(p.ping.getTimeUntilDue(), 0u);
  p.clock.now += 1;
  p.ping.run();
  EXPECT_EQ(p.connection.sends(), 1u);
}

TEST(IdlePing, WhenTheConnectionIsSkipped) {
  struct Case {
    const char* name;
    bool duringRequest, outstanding, connected;
    bool sends;
  };
  const Case cases[] = {
      {"idle", false, false, true, true},
      {"waiting for a reply", false, true, true, false},
      {"waiting for a reply, ping allowed", true, true, true, true},
      {"not connected", true, false, false, false},
      {"not connected, waiting", false, true, false, false},
  };
  for (const Case& c : cases) {
    Pinged p(10, c.duringRequest);
    p.connection.outstanding = c.outstanding;
    p.connection.connected = c.connected;
    p.ping.run();
    EXPECT_EQ(p.connection.sends(), c.sends ? 1u : 0u) << c.name;
    EXPECT_EQ(p.connection.mutex.owner(), 0u) << c.name << ": the mutex was not released";
    EXPECT_EQ(p.ping.getTimeUntilDue(), 10000000u) << c.name;
  }
}

TEST(IdlePing, TheSendRunsUnderTheConnectionsMutexWithAFiveSecondTimeout) {
  Pinged p;
  p.ping.run();
  ASSERT_EQ(p.connection.sends(), 1u);
  EXPECT_EQ(p.connection.sent[0].size(), IdlePing::REQUEST_SIZE);
  EXPECT_EQ(p.connection.sent[0][45], 25);
  EXPECT_EQ(p.connection.timeoutsAtSend[0], 5000);
  EXPECT_TRUE(p.connection.heldWhileSending);
  EXPECT_EQ(p.connection.getCommunicationTimeout(), 60000);  // restored
  EXPECT_EQ(p.connection.errorsStored, 0);
}

TEST(IdlePing, AFailedSendIsKeptAsTheConnectionsError) {
  Pinged p;
  p.connection.failSend = true;
  p.ping.run();
  EXPECT_EQ(p.connection.errorsStored, 1);
  EXPECT_EQ(p.connection.stored.code, 89008);
  EXPECT_STREQ(p.connection.stored.message, "Socket closed by peer");
  EXPECT_EQ(p.connection.getCommunicationTimeout(), 60000);
  EXPECT_EQ(p.connection.mutex.owner(), 0u);
}

TEST(IdlePing, WithoutMemoryForTheRequestNothingIsSent) {
  zqtc::testing::counting_allocator none;
  none.fail_after(0);
  FakeClock clock;
  SharedReference<PingedConnection> handle = makeShared<PingedConnection>(heap());
  IdlePing ping(PhysicalConnectionHandle(handle), 10, false, none, clock);
  ping.run();
  EXPECT_EQ(handle->sends(), 0u);
  EXPECT_EQ(handle->mutex.owner(), 0u);
  EXPECT_EQ(handle->getCommunicationTimeout(), 60000);
  EXPECT_EQ(ping.getTimeUntilDue(), 10000000u);  // tried again next interval
  none.stop_failing();
  clock.now += 10000;
  ping.run();
  EXPECT_EQ(handle->sends(), 1u);
}

TEST(IdlePing, WorkThatFindsNoMemoryIsNotAdded) {
  zqtc::testing::counting_allocator none;
  none.fail_after(0);
  IdleThread thread(none);
  SharedReference<PingedConnection> handle = makeShared<PingedConnection>(heap());
  const WorkHandle ping = makeShared<IdlePing>(heap(), PhysicalConnectionHandle(handle), 10, false,
                                               heap(), WallClock::system());
  EXPECT_THROW(thread.addWork(ping), zqtc::bad_alloc);
  EXPECT_EQ(ping.useCount(), 1u);
}

TEST(IdlePing, ThePingDoesNotKeepItsConnectionAlive) {
  std::atomic<int> destroyed{0};
  FakeClock clock;
  SharedReference<PingedConnection> handle = makeShared<PingedConnection>(heap(), &destroyed);
  IdlePing ping(PhysicalConnectionHandle(handle), 10, false, heap(), clock);
  EXPECT_EQ(handle.useCount(), 1u);
  handle.release();
  EXPECT_EQ(destroyed, 1);
  EXPECT_TRUE(ping.isObsolete());
  ping.run();  // nothing to ping
}

TEST(IdlePing, OnTheWorkerThread) {
  constexpr auto BOUND = std::chrono::seconds(10);
  IdleThread thread(heap());
  std::atomic<int> destroyed{0};
  SharedReference<PingedConnection> handle = makeShared<PingedConnection>(heap(), &destroyed);
  thread.addWork(makeShared<IdlePing>(heap(), PhysicalConnectionHandle(handle), 3600, false, heap(),
                                      WallClock::system()));
  const auto start = std::chrono::steady_clock::now();
  while (handle->sends() == 0 && std::chrono::steady_clock::now() - start < BOUND) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(handle->sends(), 1u);
  // A connection in use when its ping is due gets none.
  SharedReference<PingedConnection> busy = makeShared<PingedConnection>(heap(), &destroyed);
  busy->busy = true;
  thread.addWork(makeShared<IdlePing>(heap(), PhysicalConnectionHandle(busy), 3600, false, heap(),
                                      WallClock::system()));
  while (busy->tries == 0 && std::chrono::steady_clock::now() - start < BOUND) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(busy->sends(), 0u);
  // Once the connections are gone, their pings are dropped without a send.
  // The worker may still hold the strong reference of a run in progress:
  // the last one goes when that run ends.
  handle.release();
  busy.release();
  const auto released = std::chrono::steady_clock::now();
  while (destroyed != 2 && std::chrono::steady_clock::now() - released < BOUND) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(destroyed, 2);
}

}  // namespace
}  // namespace ORVEX
