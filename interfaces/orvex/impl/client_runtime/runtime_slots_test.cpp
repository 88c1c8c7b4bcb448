// The operations of the runtime interface as the client runtime (C) and the
// single-thread runtime (S) answer them: one row per operation, S either
// with its own answer or forwarding to C (the same answer, the same
// object, or an effect seen through C); the single-thread runtime's lock
// and trace record.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/orvex/impl/client_runtime/authenticate_and_connect.h"
#include "interfaces/orvex/impl/client_runtime/connect_options.h"
#include "interfaces/orvex/impl/client_runtime/single_thread_client_runtime.h"
#include "interfaces/orvex/impl/client_runtime/testing/isolated_client_runtime.h"
#include "interfaces/orvex/impl/client_runtime/testing/scripted_channel.h"
#include "interfaces/orvex/impl/client_runtime/testing/scripted_initiator.h"
#include "interfaces/orvex/impl/properties/connect_properties.h"
#include "interfaces/orvex/impl/protocol/connect_options_part.h"
#include "interfaces/orvex/impl/trace/trace_settings.h"
#include "platform/thread.h"
#include "zqt/base/allocator.h"

namespace ORVEX {
namespace {

std::vector<std::string> gSlotExternalCalls;
void recordSlotExternal(const char* text, std::uint64_t length) {
  gSlotExternalCalls.emplace_back(text, static_cast<std::size_t>(length));
}

std::string yesNo(bool value) { return value ? "yes" : "no"; }

class RuntimeSlots : public ::testing::Test, public testing::IsolatedClientRuntime {
 protected:
  RuntimeSlots() : single(runtime) {}

  SingleThreadClientRuntime single;
};

TEST_F(RuntimeSlots, EachOperationOfTheClientAndTheSingleThreadRuntime) {
  ClientRuntime& c = runtime;
  ConnectProperties sqlOn(zqtc::allocator::get_default());
  sqlOn.setProperty("SQL", "1");
  ClientRuntime::Channel empty;
  ClientRuntime::Channel named;
  testing::ScriptedChannel* scripted = nullptr;
  named = testing::ScriptedChannel::make(c, "vexa:remote://db:1/", &scripted);
  scripted->setUserName("SYSTEM", 6, ORVEX_StringEncodingType::UTF8);

  // What the row observes through the runtime it is given; "same as C":
  // S's answer must be C's.
  const std::string kAsClient = "same as C";
  struct Row {
    const char* operation;
    std::function<std::string(Runtime&)> observe;
    std::string client;
    std::string singleThread;
  };
  const std::vector<Row> rows = {
      {"isSingleThreaded", [](Runtime& r) { return yesNo(r.isSingleThreaded()); }, "no", "yes"},
      {"isMultiThreaded", [](Runtime& r) { return std::to_string(r.isMultiThreaded()); }, "1", "0"},
      {"reservedBoolean1", [](Runtime& r) { return yesNo(r.reservedBoolean1()); }, "no", "no"},
      {"getAllocator",
       [](Runtime& r) { return yesNo(&r.getAllocator() == &zqtc::allocator::get_default()); },
       "yes", "yes"},
      {"openCommunication",
       [&](Runtime& r) {
         RuntimeErrorRecord error;
         std::uint64_t size = 0;
         std::uint64_t limit = 0;
         ClientRuntime::Channel kept = named;
         const bool opened = r.openCommunication("http://db:1/", kept, size, limit, error, 100);
         return yesNo(opened) + " " + std::to_string(error.code) + " " + yesNo(&*kept == scripted);
       },
       "no 200100 yes", kAsClient},
      {"getLocalAddress",
       [&](Runtime& r) {
         zqtc::string address(r.getAllocator());
         address = "old";
         r.getLocalAddress(empty, address);
         const std::string seen = std::string("[") + address.c_str() + "] [";
         r.getLocalAddress(named, address);
         return seen + address.c_str() + "]";
       },
       "[] [192.0.2.7]", kAsClient},
      {"authenticateAndConnect",
       [&](Runtime& r) {
         testing::ScriptedInitiator initiator;
         std::uint8_t packet[64] = {};
         std::uint8_t* reply = nullptr;
         AuthenticateArguments a;
         a.channel = &empty;
         a.packet = packet;
         a.reply = &reply;
         a.allocator = &r.getAllocator();
         a.initiator = &initiator;
         RuntimeErrorRecord error;
         const bool done = r.authenticateAndConnect(a, error);
         return yesNo(done) + " " + std::to_string(error.code);
       },
       "no 200102", kAsClient},
      {"getUserName",
       [&](Runtime& r) {
         std::string seen;
         for (const ClientRuntime::Channel* channel : {&named, &empty}) {
           const char* text = nullptr;
           std::int64_t length = -1;
           auto encoding = ORVEX_StringEncodingType::CESU8;
           r.getUserName(*channel, text, length, encoding);
           seen += std::string(text, static_cast<std::size_t>(length)) + "/" +
                   std::to_string(length) + "/" + std::to_string(int(encoding)) + " ";
         }
         return seen;
       },
       "SYSTEM/6/4 /0/1 ", kAsClient},
      {"send",
       [&](Runtime& r) {
         RuntimeErrorRecord error;
         std::int64_t micros = 0;
         const bool sent = r.send(empty, "x", 1, -1, micros, false, error);
         return yesNo(sent) + " " + std::to_string(error.code) + " " + error.message;
       },
       "no 200102 Session not connected", kAsClient},
      {"receive",
       [&](Runtime& r) {
         RuntimeErrorRecord error;
         std::int64_t micros = 0;
         std::uint8_t buffer[16];
         std::uint8_t* b = buffer;
         std::size_t length = sizeof buffer;
         const bool received = r.receive(empty, b, length, r.getAllocator(), -1, micros, error);
         return yesNo(received) + " " + std::to_string(error.code);
       },
       "no 200102", kAsClient},
      {"getLastTransferSize",
       [&](Runtime& r) {
         return std::to_string(r.getLastTransferSize(empty)) + " " +
                std::to_string(r.getLastTransferSize(named));
       },
       "0 0", kAsClient},
      {"abortCommunication",
       [&](Runtime& r) {
         scripted->aborted = false;
         r.abortCommunication(empty);
         r.abortCommunication(named);
         return yesNo(scripted->aborted);
       },
       "yes", kAsClient},
      {"reservedHook1, reservedBoolean2",
       [](Runtime& r) {
         r.reservedHook1();
         return yesNo(r.reservedBoolean2());
       },
       "yes", "yes"},
      {"getCurrentThreadId",
       [](Runtime& r) { return yesNo(r.getCurrentThreadId() == platform::current_thread_id()); },
       "yes", "no"},
      {"traceMethodEnter while the trace is off",
       [](Runtime& r) { return yesNo(r.traceMethodEnter() == nullptr); }, "yes", "yes"},
      {"traceMethodEnter",
       [&](Runtime& r) {
         c.setTraceOptions(sqlOn);
         const TraceSettings* settings = r.traceMethodEnter();
         return settings == nullptr ? "null" : std::to_string(settings->levelWord);
       },
       std::to_string(traceLevelBits(TRACE_SHIFT_SQL, 15) |
                      traceLevelBits(TRACE_SHIFT_DISTRIBUTION, 4)),
       kAsClient},
      {"copyTraceSettings",
       [&](Runtime& r) {
         c.applyTraceFlags("E7,8/4096/2:p100:e9/3:d");
         TraceSettings target;
         target.stopCode = 55;
         r.copyTraceSettings(&target);
         r.copyTraceSettings(nullptr);
         return std::to_string(target.levelWord) + " p" + std::to_string(target.packetLimit) +
                " E" + std::to_string(target.errorCodeCount) + ":" +
                std::to_string(target.errorCodes[0]) + "," + std::to_string(target.errorCodes[1]) +
                "/" + std::to_string(target.errorBufferSize) + "/" +
                std::to_string(target.maxOccurrences) + " e" + yesNo(target.stopOnError) +
                std::to_string(target.stopCode);
       },
       std::to_string(
           traceLevelBits(TRACE_SHIFT_METHOD, 15) | traceLevelBits(TRACE_SHIFT_DEBUG, 15) |
           traceLevelBits(TRACE_SHIFT_APPLICATION, 15) | traceLevelBits(TRACE_SHIFT_PACKET, 15)) +
           " p100 E2:7,8/4096/2 eno55",
       kAsClient},
      {"getTraceWriter", [&](Runtime& r) { return yesNo(r.getTraceWriter() == &c.traceWriter()); },
       "yes", "yes"},
      {"getTraceFlags",
       [&](Runtime& r) {
         c.applyTraceFlags("A");
         return std::to_string(r.getTraceFlags());
       },
       std::to_string(traceLevelBits(TRACE_SHIFT_API, 15)), kAsClient},
      {"refreshTraceSettings",
       [&](Runtime& r) {
         c.applyTraceFlags("D2");
         return yesNo(r.refreshTraceSettings());
       },
       "yes", kAsClient},
      {"traceRefreshPending", [](Runtime& r) { return yesNo(r.traceRefreshPending(&r, 1, 2)); },
       "no", "no"},
      {"switchTraceOff",
       [&](Runtime& r) {
         c.applyTraceFlags("A");
         r.switchTraceOff();
         return std::to_string(c.getTraceFlags());
       },
       "0", kAsClient},
      {"setTraceOptions",
       [&](Runtime& r) {
         r.setTraceOptions(sqlOn);
         return std::to_string(c.getTraceFlags());
       },
       std::to_string(traceLevelBits(TRACE_SHIFT_SQL, 15) |
                      traceLevelBits(TRACE_SHIFT_DISTRIBUTION, 4)),
       kAsClient},
      {"getTraceOptions",
       [&](Runtime& r) {
         c.applyTraceFlags("A");
         ConnectProperties options(zqtc::allocator::get_default());
         r.getTraceOptions(options);
         return std::string(options.getProperty("API", "absent")) +
                options.getProperty("SQL", "absent");
       },
       "10", kAsClient},
      {"getReservedText1",
       [](Runtime& r) {
         zqtc::string out("old text", zqtc::allocator::get_default());
         const zqtc::string& result = r.getReservedText1(out);
         return yesNo(&result == &out) + " [" + out.c_str() + "] " +
                yesNo(&out.get_allocator() == &zqtc::allocator::get_default());
       },
       "yes [] yes", kAsClient},
      {"getOSUserName", [&](Runtime& r) { return yesNo(&r.getOSUserName() == &c.getOSUserName()); },
       "yes", "yes"},
      {"fillConnectOptions",
       [&](Runtime& r) {
         Communication::Protocol::ConnectOptionsPart part;
         return std::to_string(r.fillConnectOptions(empty, nullptr, part));
       },
       std::to_string(CONNECT_OPTIONS_WRITTEN), kAsClient},
      {"getReservedText2", [](Runtime& r) { return std::string("[") + r.getReservedText2() + "]"; },
       "[]", kAsClient},
      {"external trace writer",
       [&](Runtime& r) {
         gSlotExternalCalls.clear();
         r.setExternalTraceWriter(recordSlotExternal);
         r.writeExternalTrace("line", 4);
         r.flushTrace();
         const std::string seen = yesNo(c.hasExternalTraceWriter()) +
                                  yesNo(r.hasExternalTraceWriter()) +
                                  (gSlotExternalCalls.empty() ? "" : gSlotExternalCalls.back());
         c.setExternalTraceWriter(nullptr);
         return seen;
       },
       "yesyesline", kAsClient},
      {"countTraceStopError",
       [&](Runtime& r) {
         c.applyTraceFlags("e100/2");
         const bool first = r.countTraceStopError(100);
         return yesNo(first) + yesNo(c.countTraceStopError(100));
       },
       "noyes", kAsClient},
      {"getThreadTraceStreams",
       [&](Runtime& r) { return yesNo(r.getThreadTraceStreams() == c.getTraceStreamMap()); }, "yes",
       "yes"},
      {"getReservedCount", [](Runtime& r) { return std::to_string(r.getReservedCount()); }, "0",
       "0"},
      {"getFactory", [&](Runtime& r) { return yesNo(&r.getFactory() == &c.getFactory()); }, "yes",
       "yes"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.operation);
    const std::string client = row.observe(c);
    c.switchTraceOff();
    const std::string singleThread = row.observe(single);
    c.switchTraceOff();
    EXPECT_EQ(client, row.client);
    EXPECT_EQ(singleThread, row.singleThread == kAsClient ? client : row.singleThread);
  }
}

TEST_F(RuntimeSlots, TheSingleThreadRuntimeTakesNoLock) {
  // The client runtime's operation lock stays free while the single-thread
  // runtime is locked: another thread takes and leaves it.
  single.lock();
  auto other = std::async(std::launch::async, [this] {
    runtime.lock();
    runtime.unlock();
  });
  const bool finished = other.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  single.unlock();
  EXPECT_TRUE(finished);
  // The client runtime's lock is recursive for its owner.
  runtime.lock();
  runtime.lock();
  runtime.unlock();
  runtime.unlock();
}

TEST_F(RuntimeSlots, TheSingleThreadRuntimeKeepsItsTraceRecordItself) {
  ConnectProperties options(zqtc::allocator::get_default());
  options.setProperty("API", "1");
  runtime.setTraceOptions(options);
  // The first caller is a thread that ends; its thread-local record goes
  // with it, the single-thread runtime's stays.
  const TraceSettings* first = nullptr;
  const TraceSettings* clientsOnThatThread = nullptr;
  std::thread([&] {
    first = single.traceMethodEnter();
    clientsOnThatThread = runtime.traceMethodEnter();
  }).join();
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, clientsOnThatThread);
  options.setProperty("PACKET", "1");
  runtime.setTraceOptions(options);
  const TraceSettings* again = single.traceMethodEnter();
  EXPECT_EQ(again, first);
  EXPECT_EQ(again->levelWord, runtime.getTraceFlags());
  runtime.switchTraceOff();
  EXPECT_EQ(single.traceMethodEnter(), nullptr);
}

}  // namespace
}  // namespace ORVEX
