// The send and receive steps when the transfer cannot happen: no physical
// connection, a reconnect in progress, a kept communication error, and a
// channel that is gone; each failed transfer leaves the connection's last
// communication error, and a request with borrowed bytes is whole again.
#include "interfaces/orvex/impl/physicalconnection/send_receive_steps.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "interfaces/orvex/impl/client_runtime/runtime_error_record.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/physicalconnection/physical_connection.h"
#include "interfaces/orvex/impl/physicalconnection/testing/test_server_session.h"
#include "interfaces/orvex/impl/protocol/client_request_packet.h"
#include "interfaces/orvex/impl/trace/testing/error_trace_runtime_double.h"
#include "interfaces/orvex/impl/trace/trace_level_word.h"

namespace ORVEX {
namespace {

// A request of one segment from the session's packet connection.
void startRequest(testing::PhysicalSession& s, Error& error, RequestPacket& request) {
  ASSERT_EQ(s.owner.packets.getRequestPacket(request, error, 0), 0);
  ASSERT_TRUE(request.Communication::Protocol::RequestPacket::addSegment(25).isValid());
}

// A send on a session that is not connected, its trace runtime's level word
// `flags`: the steps, while a reconnect is in progress, and the request.
struct TracedSend {
  explicit TracedSend(TraceLevelWord flags) {
    trace.setTraceFlags(flags);
    s.owner.packets.errorTrace = &trace;
    steps.setReconnectInProgress(true);
  }
  ~TracedSend() {
    s.owner.packets.errorTrace = nullptr;
    trace.setTraceFlags(0);
  }
  // The send, refused: the session is not connected.
  bool send() {
    RuntimeErrorRecord record;
    std::uint8_t* buffer = nullptr;
    std::uint64_t capacity = 0;
    return steps.doSend(s.connection, request, error, record, true, buffer, capacity);
  }

  testing::PhysicalSession s{1};
  testing::FakeErrorTraceRuntime trace;
  SendReceiveSteps steps{s.owner.packets, s.runtime.getAllocator()};
  Error error{s.runtime.getAllocator()};
  RequestPacket request{nullptr, s.runtime.getAllocator()};
};

TEST(SendReceiveStepsTest, AFailedSendIsRefusedOrRecordedAsTheLastCommunicationError) {
  struct Case {
    const char* name;
    bool withPhysical;
    bool reconnecting;
    bool allowedDuringReconnect;
    std::int32_t storedCode;  // a communication error kept before (0: none)
    std::int32_t errorCode;   // on the error list (runtime error 5: -10821)
    std::string lastError;    // the last communication error ("": none)
  };
  const Case cases[] = {
      {"no physical connection", false, false, false, 0, -10821, ""},
      {"during a reconnect", true, true, false, 0, -10821, ""},
      // Not connected: the runtime's send fails with "Session not connected".
      {"allowed during a reconnect", true, true, true, 0, 0, "200102 : Session not connected"},
      {"kept error", true, false, false, 89006, 0, "89006 : kept by the idle ping"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::PhysicalSession s(1);
    if (c.storedCode != 0) {
      RuntimeErrorRecord kept;
      const char* text = "kept by the idle ping";
      kept.set(c.storedCode, text, std::strlen(text));
      s.connection->setCommunicationError(kept);
    }
    SendReceiveSteps steps(s.owner.packets, s.runtime.getAllocator());
    steps.setReconnectInProgress(c.reconnecting);
    Error error(s.runtime.getAllocator());
    RequestPacket request(nullptr, s.runtime.getAllocator());
    ASSERT_NO_FATAL_FAILURE(startRequest(s, error, request));
    // Borrowed bytes of the request are in their hole once the send failed.
    const std::uint8_t application[4] = {1, 2, 3, 4};
    std::uint8_t* hole = request.getBuffer() + 200;
    std::memset(hole, 0xEE, sizeof application);
    ASSERT_TRUE(request.borrowedBytes().borrow(hole, application, sizeof application));
    RuntimeErrorRecord record;
    std::uint8_t* buffer = nullptr;
    std::uint64_t capacity = 0;
    const SendReceiveSteps::PhysicalHandle none;
    EXPECT_FALSE(steps.doSend(c.withPhysical ? s.connection : none, request, error, record,
                              c.allowedDuringReconnect, buffer, capacity));
    EXPECT_EQ(error.getErrorCode(), c.errorCode);
    EXPECT_EQ(steps.lastCommunicationError().valid, !c.lastError.empty());
    EXPECT_EQ(steps.lastCommunicationError().text, c.lastError);
    EXPECT_EQ(steps.counters().values[ProfileCounters::SENDS], 0u);
    EXPECT_TRUE(request.borrowedBytes().empty());
    EXPECT_EQ(std::memcmp(hole, application, sizeof application), 0);
    if (!c.lastError.empty()) {
      EXPECT_EQ(std::to_string(record.code) + " : " + record.message, c.lastError);
      EXPECT_TRUE(s.connection->isBusy());  // in flight until the round trip is cleared
    }
    EXPECT_EQ(s.connection->getStatistics().bytesSent, 0u);
  }
}

// The packet trace prints the request from its buffer: with the packet
// trace on, the borrowed bytes are in their hole before it prints; with it
// off they stay borrowed until the send.
TEST(SendReceiveStepsTest, ThePacketTraceSeesBorrowedBytesInTheirHole) {
  for (const bool tracing : {false, true}) {
    SCOPED_TRACE(tracing ? "packet trace on" : "packet trace off");
    TracedSend x(tracing ? traceLevelBits(TRACE_SHIFT_PACKET, TRACE_LEVEL_INFO) : 0);
    ASSERT_NO_FATAL_FAILURE(startRequest(x.s, x.error, x.request));
    const std::uint8_t application[4] = {1, 2, 3, 4};
    std::uint8_t* hole = x.request.getBuffer() + 40;
    std::memset(hole, 0xEE, sizeof application);
    ASSERT_TRUE(x.request.borrowedBytes().borrow(hole, application, sizeof application));
    // Not connected: the request is traced, then its send fails.
    EXPECT_FALSE(x.send());
    ASSERT_EQ(x.s.owner.packets.traced.size(), 1u);
    EXPECT_EQ(x.s.owner.packets.traced[0][40], tracing ? 1 : 0xEE);
  }
}

// The in-flight slot marks its session busy while it holds it and hands a
// cancel on another thread a counted reference of its own: the session
// the slot held, or nothing, while the request's thread sets and clears it.
TEST(SendReceiveStepsTest, TheInFlightSlotHandsOtherThreadsACountedReference) {
  testing::PhysicalSession s(1);
  SendReceiveSteps steps(s.owner.packets, s.runtime.getAllocator());
  PhysicalConnection* const session = s.connection.get();
  const std::uint32_t held = s.connection.useCount();
  EXPECT_FALSE(steps.getCurrentPhysicalConnection());
  steps.setCurrentPhysicalConnection(s.connection);
  EXPECT_TRUE(session->isBusy());
  EXPECT_EQ(s.connection.useCount(), held + 1);
  {
    const SendReceiveSteps::PhysicalHandle cancel = steps.getCurrentPhysicalConnection();
    EXPECT_EQ(cancel.get(), session);
    EXPECT_EQ(s.connection.useCount(), held + 2);
  }
  steps.setCurrentPhysicalConnection(s.connection);  // again: still one reference of the slot
  EXPECT_EQ(s.connection.useCount(), held + 1);
  steps.clearCurrentPhysicalConnection();
  EXPECT_FALSE(session->isBusy());
  EXPECT_EQ(s.connection.useCount(), held);
  EXPECT_FALSE(steps.getCurrentPhysicalConnection());
  steps.clearCurrentPhysicalConnection();  // an empty slot stays empty
  EXPECT_FALSE(steps.getCurrentPhysicalConnection());

  constexpr int TRIPS = 20000;
  std::atomic<bool> done{false};
  std::atomic<int> foreign{0};
  std::atomic<int> seen{0};
  std::thread cancel([&] {
    while (!done.load(std::memory_order_acquire)) {
      const SendReceiveSteps::PhysicalHandle active = steps.getCurrentPhysicalConnection();
      if (!active) continue;
      if (active.get() != session) foreign.fetch_add(1);
      seen.fetch_add(1, std::memory_order_relaxed);
    }
  });
  for (int i = 0; i < TRIPS; ++i) {
    steps.setCurrentPhysicalConnection(s.connection);
    steps.clearCurrentPhysicalConnection();
  }
  // The cancel thread sees the slot set at least once (bounded wait).
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  steps.setCurrentPhysicalConnection(s.connection);
  while (seen.load() == 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  done.store(true, std::memory_order_release);
  cancel.join();
  steps.clearCurrentPhysicalConnection();
  EXPECT_GT(seen.load(), 0);
  EXPECT_EQ(foreign.load(), 0);
  EXPECT_FALSE(session->isBusy());
  EXPECT_EQ(s.connection.useCount(), held);
}

TEST(SendReceiveStepsTest, AFailedReceiveIsRecordedAndCountsNothing) {
  testing::PhysicalSession s(1);
  SendReceiveSteps steps(s.owner.packets, s.runtime.getAllocator());
  std::uint8_t storage[64] = {};
  std::uint8_t* buffer = storage;
  std::uint64_t length = sizeof storage;
  RuntimeErrorRecord record;
  EXPECT_FALSE(steps.doReceive(*s.connection, buffer, length, record));
  EXPECT_FALSE(steps.isReceiveInProgress());
  EXPECT_EQ(steps.lastCommunicationError().text, "200102 : Session not connected");
  EXPECT_EQ(steps.counters().values[ProfileCounters::RECEIVES], 0u);
  EXPECT_EQ(steps.counters().values[ProfileCounters::BYTES_RECEIVED], 0u);
}

TEST(SendReceiveStepsTest, TheSqlTraceShowsTheConnectionOfASendAtInfoLevel) {
  // A send on a session that is not connected: the connection line goes
  // before the transfer, the send time only after one that went out.
  for (const std::uint32_t level : {0u, TRACE_LEVEL_WARNING, TRACE_LEVEL_INFO}) {
    SCOPED_TRACE(level);
    TracedSend x(level == 0 ? 0 : traceLevelBits(TRACE_SHIFT_SQL, level));
    ASSERT_NO_FATAL_FAILURE(startRequest(x.s, x.error, x.request));
    EXPECT_FALSE(x.send());
    const std::string text = x.trace.trace();
    EXPECT_EQ(text.find("CONNECTION OBJECT : [") != std::string::npos, level == TRACE_LEVEL_INFO)
        << text;
    EXPECT_EQ(text.find("SEND TIME"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace ORVEX
