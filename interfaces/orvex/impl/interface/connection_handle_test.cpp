// The connection handle's particular rules beyond its frames: the first
// table-types pointer stays, statement creation gives back what it cannot
// hand out and follows the routing of direct executions, the unsupported
// batch statement, the features call on an empty map, the client-info
// handle (keys as given, encodings, bounds), and the calls that run while
// another thread holds the API mutex.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/interface/connection_storage.h"
#include "interfaces/orvex/impl/interface/testing/connection_handle_fixture.h"
#include "interfaces/orvex/orvex_client_info.h"
#include "interfaces/orvex/orvex_connect_properties.h"
#include "interfaces/orvex/orvex_xid.h"

namespace ORVEX {
namespace {

class ConnectionHandleTest : public testing::ConnectionHandleFixture {
 protected:
  // A stale entry, as an earlier call leaves it.
  void leaveStaleError() { implementation().recordError(10, "28000", "stale"); }
  const Error& implementationError() { return implementation().applicationCheckError(); }
};

TEST_F(ConnectionHandleTest, TheFirstTableTypesPointerStays) {
  int p = 0;
  int q = 0;
  connection->setTableTypes(nullptr);
  EXPECT_EQ(connection->getTableTypes(), nullptr);
  connection->setTableTypes(&p);
  connection->setTableTypes(&q);
  EXPECT_EQ(connection->getTableTypes(), &p);
  connection->setTableTypes(nullptr);
  EXPECT_EQ(implementation().tableTypes, &p);
}

TEST_F(ConnectionHandleTest, XaCallsReceiveTheCallersIdentifier) {
  const ORVEX_Xid xid;
  const std::vector<std::function<ORVEX_Retcode(ORVEX_Connection&)>> calls = {
      [&](ORVEX_Connection& c) { return c.xaStart(&xid, ORVEX_Connection::TMRESUME); },
      [&](ORVEX_Connection& c) { return c.xaEnd(&xid, ORVEX_Connection::TMSUSPEND); },
      [&](ORVEX_Connection& c) { return c.xaPrepare(&xid); },
      [&](ORVEX_Connection& c) { return c.xaCommit(&xid, false); },
      [&](ORVEX_Connection& c) { return c.xaRollback(&xid); },
      [&](ORVEX_Connection& c) { return c.xaForget(&xid); },
  };
  for (const auto& call : calls) {
    implementation().lastXid = nullptr;
    EXPECT_EQ(call(*connection), ORVEX_OK);
    EXPECT_EQ(implementation().lastXid, &xid);
  }
}

TEST_F(ConnectionHandleTest, StatementsWithoutHandleAreGivenBackAndReported) {
  char statement = 0;
  implementation().statement = &statement;
  struct Case {
    const char* name;
    std::function<bool(ORVEX_Connection&)> create;  // true: a handle came back
    bool route;
    const char* calls;
  };
  const std::vector<Case> cases = {
      {"statement", [](ORVEX_Connection& c) { return c.createStatement() != nullptr; }, false,
       "isRouteDirectExecute (locked), createStatement (locked), releaseStatement (locked)"},
      {"prepared", [](ORVEX_Connection& c) { return c.createPreparedStatement() != nullptr; },
       false, "createPreparedStatement (locked), releasePreparedStatement (locked)"},
      {"routed statement", [](ORVEX_Connection& c) { return c.createStatement() != nullptr; }, true,
       "isRouteDirectExecute (locked), createPreparedStatement (locked), "
       "releasePreparedStatement (locked)"},
  };
  for (const Case& k : cases) {
    testing::FakeConnection& c = implementation();
    c.routeDirectExecute = k.route;
    c.calls.clear();
    leaveStaleError();
    EXPECT_FALSE(k.create(*connection)) << k.name;
    std::string calls;
    for (const std::string& call : c.calls) calls += (calls.empty() ? "" : ", ") + call;
    EXPECT_EQ(calls, k.calls) << k.name;
    // One entry-less error, the stale one cleared.
    ORVEX_ErrorHndl& error = connection->error();
    EXPECT_EQ(implementationError().getErrorCount(), 1u) << k.name;
    EXPECT_EQ(error.getErrorCode(), -10760) << k.name;
    EXPECT_STREQ(error.getSQLState(), "HY001") << k.name;
    EXPECT_STREQ(error.getErrorText(), "Memory allocation failed.") << k.name;
    EXPECT_EQ(error.nextError(), ORVEX_NO_DATA_FOUND) << k.name;
    EXPECT_EQ(c.depth, 0) << k.name;
  }
  // The connection stays usable.
  EXPECT_EQ(connection->commit(), ORVEX_OK);
  EXPECT_EQ(connection->error().getErrorCode(), 0);
}

TEST_F(ConnectionHandleTest, BatchStatementsAppendRuntimeError63) {
  leaveStaleError();
  EXPECT_EQ(connection->createBatchPreparedStatement(), nullptr);
  connection->releaseStatement(static_cast<ORVEX_BatchPreparedStatement*>(nullptr));
  ORVEX_ErrorHndl& error = connection->error();
  ASSERT_EQ(implementationError().getErrorCount(), 3u);
  EXPECT_EQ(error.getErrorCode(), 10);  // nothing cleared
  for (int entry = 0; entry < 2; ++entry) {
    ASSERT_EQ(error.nextError(), ORVEX_OK);
    EXPECT_EQ(error.getErrorCode(), -10602);
    EXPECT_STREQ(error.getErrorText(), "ORVEX does not support BatchPreparedStatement");
  }
  EXPECT_EQ(error.nextError(), ORVEX_NO_DATA_FOUND);
}

TEST_F(ConnectionHandleTest, FeaturesOfAnEmptyMapTouchNothing) {
  ORVEX_ConnectProperties empty;
  ORVEX::ConnectProperties* kept = empty.get();
  ORVEX::ConnectProperties* const none = nullptr;
  std::memcpy(static_cast<void*>(&empty), &none, sizeof none);  // what a failed allocation leaves
  leaveStaleError();
  const int clears = implementation().clears;
  EXPECT_EQ(connection->getConnectionFeatures(empty), ORVEX_NOT_OK);
  EXPECT_EQ(implementation().clears, clears);
  EXPECT_TRUE(implementation().calls.empty());
  EXPECT_EQ(connection->error().getErrorCode(), 10);
  std::memcpy(static_cast<void*>(&empty), &kept, sizeof kept);
}

TEST_F(ConnectionHandleTest, ClientInfoHandleActsOnTheConnectionsMap) {
  ORVEX_ClientInfo* info = connection->getClientInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(connection->getClientInfo(), info);  // the storage's one handle
  ClientInfo& map = implementation().clientInfo();
  info->setProperty("application", "calder");
  info->setProperty("FORCE_ROUTE_TO_SITE", "3", ORVEX_StringEncodingType::Ascii);
  info->setProperty("Word", "caf\xc3\xa9-and-more", 5, ORVEX_StringEncodingType::UTF8);
  info->setProperty("EMPTY", "");
  info->setProperty("CUT",
                    "ab\xff"
                    "cd",
                    ORVEX_StringEncodingType::UTF8);
  EXPECT_STREQ(map.getProperty("application", nullptr, true), "calder");
  EXPECT_EQ(map.getForceRouteToSite(), 3);  // the client-info set operation
  // Keys as given, no upper case.
  EXPECT_STREQ(info->getProperty("application"), "calder");
  EXPECT_STREQ(info->getProperty("APPLICATION", "absent"), "absent");
  EXPECT_EQ(info->getProperty("EMPTY", "absent"), nullptr);
  EXPECT_STREQ(info->getProperty("CUT"), "ab");  // cut before the malformed byte

  // The buffer form; the references are the standard library's literals.
  const std::u16string cafe16 = u"caf\u00e9";
  struct Case {
    const char* key;
    ORVEX_StringEncodingType::Encoding encoding;
    std::int64_t size;
    bool terminate;
    ORVEX_Retcode result;
    std::int64_t indicator;
    std::string bytes;  // the start of the buffer
  };
  const std::vector<Case> cases = {
      {"absent", ORVEX_StringEncodingType::UTF8, 16, true, ORVEX_NO_DATA_FOUND, -99, ""},
      {"Application", ORVEX_StringEncodingType::UTF8, 16, true, ORVEX_NO_DATA_FOUND, -99, ""},
      {"EMPTY", ORVEX_StringEncodingType::UTF8, 16, true, ORVEX_OK, -1, ""},
      {"application", ORVEX_StringEncodingType::UTF8, 16, true, ORVEX_OK, 6,
       std::string("calder\0", 7)},
      {"application", ORVEX_StringEncodingType::UTF8, 4, true, ORVEX_DATA_TRUNC, 6,
       std::string("cal\0", 4)},
      {"Word", ORVEX_StringEncodingType::UCS2_LE, 16, false, ORVEX_OK, 8,
       std::string(reinterpret_cast<const char*>(cafe16.data()), 8)},
      {"Word", ORVEX_StringEncodingType::Ascii, 16, true, ORVEX_OK, 4, std::string("caf\xe9\0", 5)},
  };
  for (const Case& k : cases) {
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    std::int64_t indicator = -99;
    EXPECT_EQ(info->getProperty(k.key, buffer, &indicator, k.size, k.encoding, k.terminate),
              k.result)
        << k.key << " " << k.size;
    EXPECT_EQ(indicator, k.indicator) << k.key << " " << k.size;
    EXPECT_EQ(std::string(buffer, k.bytes.size()), k.bytes) << k.key << " " << k.size;
  }

  // A copy shares the map.
  ORVEX_ClientInfo copy = *info;
  copy.setProperty("APPLICATIONUSER", "someone");
  EXPECT_STREQ(info->getProperty("APPLICATIONUSER"), "someone");

  // Without client information on the connection: null.
  implementation().hasClientInfo = false;
  EXPECT_EQ(connection->getClientInfo(), nullptr);
}

TEST(ClientInfoHandleTest, AnEmptyHandleReadsAsEmpty) {
  ConnectionStorage storage;  // its client-info handle is empty until filled
  ORVEX_ClientInfo& info = storage.clientInfo;
  EXPECT_TRUE(info.isEmpty());
  info.setProperty("APPLICATION", "x");
  info.setProperty("APPLICATION", "x", ORVEX_StringEncodingType::UTF8);
  info.setProperty("APPLICATION", "x", 1, ORVEX_StringEncodingType::UTF8);
  EXPECT_STREQ(info.getProperty("APPLICATION", "absent"), "absent");
  char buffer[4] = {};
  std::int64_t indicator = -99;
  EXPECT_EQ(info.getProperty("APPLICATION", buffer, &indicator, sizeof buffer,
                             ORVEX_StringEncodingType::UTF8, true),
            ORVEX_NO_DATA_FOUND);
  EXPECT_EQ(indicator, -99);
}

TEST_F(ConnectionHandleTest, UnlockedCallsRunWhileAnotherThreadHoldsTheMutex) {
  ORVEX_ClientInfo* info = connection->getClientInfo();
  ASSERT_NE(info, nullptr);
  const std::vector<std::pair<const char*, std::function<int()>>> calls = {
      {"abort", [&] { return int(connection->abort()); }},
      {"cancel", [&] { return int(connection->cancel()); }},
      {"cancel force", [&] { return int(connection->cancel(true)); }},
      {"client info set",
       [&] {
         info->setProperty("APPLICATION", "x");
         return 0;
       }},
      {"client info get", [&] { return int(info->getProperty("APPLICATION") == nullptr); }},
      {"error", [&] { return connection->error().getErrorCode(); }},
      {"clearError",
       [&] {
         connection->clearError();
         return 0;
       }},
  };
  for (const auto& [name, call] : calls) {
    std::promise<void> held;
    std::promise<void> done;
    std::thread holder([&] {
      connection->lock();
      held.set_value();
      done.get_future().wait_for(std::chrono::seconds(5));
      connection->unlock();
    });
    held.get_future().wait();
    std::future<int> result = std::async(std::launch::async, call);
    EXPECT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready) << name;
    done.set_value();
    holder.join();
    EXPECT_EQ(result.get(), 0) << name;
  }
}

}  // namespace
}  // namespace ORVEX
