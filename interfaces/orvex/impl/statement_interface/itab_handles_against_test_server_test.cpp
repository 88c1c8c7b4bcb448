// The internal-table handles as an application uses them, against the test
// server through the exported interface alone: executeItab makes the
// writer a prepared INSERT hands out (the same handle until the next
// prepare, execute or executeItab), the unsupported shared-memory forms,
// close, and a write after close refused on the statement before anything
// is sent. One server for the program.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "interfaces/orvex/impl/client_runtime/client_runtime.h"
#include "interfaces/orvex/impl/connection/testing/test_server_system.h"
#include "interfaces/orvex/impl/physicalconnection/testing/test_server_session.h"
#include "interfaces/orvex/orvex.h"

namespace ORVEX {
namespace {

using testing::TestServerSystem;

constexpr auto kItabTextEncoding = ORVEX_StringEncodingType::UTF8;

class ItabHandlesAgainstTheServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { system_ = new TestServerSystem({"a,master"}); }
  static void TearDownTestSuite() {
    delete system_;
    system_ = nullptr;
  }
  void SetUp() override {
    ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
    ASSERT_TRUE(system_->started()) << system_->output();
    connection_ = environment_.createConnection();
    ASSERT_NE(connection_, nullptr);
    ORVEX_ConnectProperties props;
    ASSERT_EQ(connection_->connect(system_->hostList({"a"}).c_str(), "", testing::kSystemUser,
                                   testing::kSystemPassword, props),
              ORVEX_OK)
        << connection_->error().getErrorText();
  }
  void TearDown() override {
    if (connection_ != nullptr) environment_.releaseConnection(connection_);
  }

  static TestServerSystem* system_;
  ClientRuntime runtime_{testing::physicalConnectionTestSetup()};
  ORVEX_Environment environment_{&runtime_};
  ORVEX_Connection* connection_ = nullptr;
};

TestServerSystem* ItabHandlesAgainstTheServer::system_ = nullptr;

TEST_F(ItabHandlesAgainstTheServer, WriterHandleLivesUntilTheNextPrepare) {
  ORVEX_Statement* s = connection_->createStatement();
  ASSERT_EQ(s->execute("CREATE TABLE IT (K INTEGER)", kItabTextEncoding), ORVEX_OK)
      << s->error().getErrorText();
  connection_->releaseStatement(s);
  ORVEX_PreparedStatement* p = connection_->createPreparedStatement();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->prepare("INSERT INTO IT VALUES (?)", kItabTextEncoding), ORVEX_OK) << p->error().getErrorText();
  EXPECT_EQ(p->getItabWriter(), nullptr);

  std::vector<std::uint8_t> memory(256, 0);
  ItabFieldDescriptor field{0, 8, 0, 4, 0, 0};
  ORVEX_ItabDescriptor table{4, 0, nullptr, nullptr, nullptr, &field, 1, {}};
  ORVEX_ShmDescriptor shm{1, 0, memory.data(), 0, memory.size(), 0, 0};
  ExecuteModifyParamData_v0_0 record{0, 0, &table, &shm};
  ASSERT_EQ(p->executeItab(&record, false), ORVEX_OK) << p->error().getErrorText();
  ORVEX_ItabWriter* w = p->getItabWriter();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(p->getItabWriter(), w);
  EXPECT_EQ(p->getItabReader(), nullptr);  // leaves the writer's handle alone
  EXPECT_EQ(w->write(shm), ORVEX_NOT_OK);
  EXPECT_EQ(w->getServerProcessingTime(), 0);
  w->close();
  EXPECT_EQ(w->write(), ORVEX_NOT_OK);
  EXPECT_EQ(p->error().getErrorCode(), -10688) << p->error().getErrorText();

  ASSERT_EQ(p->prepare("INSERT INTO IT VALUES (?)", kItabTextEncoding), ORVEX_OK);
  EXPECT_EQ(p->getItabWriter(), nullptr);
  EXPECT_EQ(w->write(), ORVEX_NOT_OK);  // a handle that is gone
  connection_->releaseStatement(p);
}

}  // namespace
}  // namespace ORVEX
