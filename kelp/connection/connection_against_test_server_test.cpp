// The repository connection against the test server: the logon, the held
// connection, the system-view facts and the repository call (replies around
// the 1,024 bytes of the first read and of 1 MB, simulation of write
// requests, the request echo, an empty request).

#include "kelp/connection/connection.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/run_logs.h"
#include "kelp/base/testing/failure_message.h"
#include "kelp/connection/connection_parameters.h"
#include "kelp/connection/testing/repository_server.h"
#include "kelp/objects/repository_user.h"
#include "kelp/repository/requests_base.h"
#include "kelp/repository/requests_objects.h"
#include "kelp/repository/requests_packages.h"
#include "kelp/repository/responses.h"
#include "kelp/workspace/testing/workspace_fixture.h"
#include "zqt/base/iostream.h"

namespace {

using namespace RepositoryAccess;
using kelp_testing::RepositoryServerTest;

std::string text(const zqtc::string& theText) { return std::string(theText.c_str()); }

class ConnectionAgainstTheServer : public RepositoryServerTest {};

TEST_F(ConnectionAgainstTheServer, LogsOnOnceAndReadsTheSessionsFacts) {
  EXPECT_TRUE(Connection::isClosed());
  EXPECT_EQ(failureOf([] { Connection::get(); }), "RCP nullpointer exception");
  logOn();
  ASSERT_FALSE(Connection::isClosed());
  Connection& aConnection = Connection::get();
  // After a host logon the session's user is the given one, upper-cased.
  EXPECT_EQ(text(aConnection.getCurrentUser()), "DEVELOPER");
  EXPECT_EQ(text(objects::connectedUser()), "DEVELOPER");
  EXPECT_EQ(text(aConnection.getHostName()), itsServer->hostName());
  Connection::connect();
  EXPECT_EQ(&Connection::get(), &aConnection);
  EXPECT_EQ(aConnection.getRepositoryAPIVersion(), 16);
  EXPECT_EQ(text(aConnection.getDatabaseName()), "CALDER");
  aConnection.disconnect();
  EXPECT_TRUE(Connection::isClosed());
  EXPECT_EQ(failureOf([] { objects::connectedUser(); }), "RCP nullpointer exception");
}

// A server without the repository's row in M_FEATURES.
class ConnectionWithoutTheApiRow : public RepositoryServerTest {
  std::vector<std::string> serverOptions() const override {
    return {"--repository-api-version", "none", "--database-name", "DB1"};
  }
};

TEST_F(ConnectionWithoutTheApiRow, KeepsTheApiVersionAtZeroAndStillConnects) {
  logOn();
  EXPECT_EQ(Connection::get().getRepositoryAPIVersion(), 0);
  EXPECT_EQ(text(Connection::get().getDatabaseName()), "DB1");
}

TEST_F(ConnectionAgainstTheServer, ANewConnectAfterDisconnectTakesTheNewSettings) {
  logOn();
  Connection::get().disconnect();
  eraseParameter(parameters::hostName());
  setParameterValue(parameters::hostName(), zqtc::string("127.0.0.1:1"));
  const std::string aFailure = failureOf([] { Connection::connect(); });
  EXPECT_EQ(aFailure.rfind("Connecting to the database failed: ", 0), 0u) << aFailure;
  EXPECT_NE(aFailure.find("\nVerify your host (\"127.0.0.1:1\"), user (\"DEVELOPER\"), and "
                          "password (<non-empty password>)."),
            std::string::npos)
      << aFailure;
  EXPECT_TRUE(Connection::isClosed());
}

TEST_F(ConnectionAgainstTheServer, AWrongPasswordFailsWithoutShowingIt) {
  setLogon();
  eraseParameter(parameters::passWord());
  setParameterValue(parameters::passWord(), zqtc::string("not-the-password"));
  const std::string aFailure = failureOf([] { Connection::connect(); });
  EXPECT_EQ(aFailure.rfind("Connecting to the database failed: ", 0), 0u) << aFailure;
  EXPECT_EQ(aFailure.find("not-the-password"), std::string::npos) << aFailure;
  EXPECT_TRUE(Connection::isClosed());
}

// A request of no name.
class NamelessRequest : public RepositoryReadRequest {
 public:
  void write(zqtc::ostream& theStream) const override { theStream << "{}"; }
  const zqtc::string& getName() const override {
    static const zqtc::string anEmpty;
    return anEmpty;
  }
};

TEST_F(ConnectionAgainstTheServer, AnEmptyRequestIsRefusedBeforeAnythingIsSent) {
  EXPECT_EQ(failureOf([] {
              RCP<RepositoryMessage> aReply;
              Connection::call(aReply, NamelessRequest());
            }),
            "RCP nullpointer exception");
  logOn();
  setParameterFlag(parameters::jsonRequest());
  testing::internal::CaptureStdout();
  const std::string aFailure = failureOf([] {
    RCP<RepositoryMessage> aReply;
    Connection::call(aReply, NamelessRequest());
  });
  zqtc::cout().flush();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(aFailure, "Empty request");
}

// The framed size of theMessage.
std::size_t framedSize(const RepositoryMessage& theMessage) {
  std::size_t aSize = 14 + theMessage.getJson()->size();
  for (const RCP<zqtc::string>& aPart : theMessage.getCDataVec()) aSize += 4 + aPart->size();
  for (const RCP<zqtc::string>& aPart : theMessage.getBDataVec()) aSize += 4 + aPart->size();
  return aSize;
}

TEST_F(ConnectionAgainstTheServer, RepliesAroundTheFirstReadAndOfAMegabyteArriveWhole) {
  logOn();
  const objects::ObjectId anObject(
      parsed(R"({"package":"sandbox","name":"sized","suffix":"bin"})"));
  auto writeAndRead = [&](const std::string& theContent) {
    RCP<zqtc::string> aContent(new zqtc::string(theContent.data(), theContent.size()));
    RCP<RepositoryMessage> aReply;
    Connection::call(
        aReply, WriteObjectRequest(Session(zqtc::string("DEVELOPER"), zqtc::string("ws")), anObject,
                                   RCP<zqtc::string>(), aContent));
    EXPECT_EQ(text(WriteObjectResponse(*aReply).getErrorCode()), "0");
    objects::ObjectId anInactive = anObject;
    anInactive.getVersion().itsVersionType = objects::inactiveVersion;
    anInactive.getVersion().itsOwner = zqtc::string("DEVELOPER");
    anInactive.getVersion().itsWorkSpace = zqtc::string("ws");
    Connection::call(
        aReply,
        ReadObjectRequest(Session(zqtc::string("DEVELOPER"), zqtc::string("ws")), anInactive));
    return aReply;
  };
  // The reply's size less the content's, from a first read.
  const std::size_t anOverhead = framedSize(*writeAndRead("x")) - 1;
  ASSERT_LT(anOverhead, 1000u);
  for (const std::size_t aSize :
       {std::size_t(1023), std::size_t(1024), std::size_t(1025), std::size_t(1024 * 1024)}) {
    std::string aContent(aSize - anOverhead, '\0');
    for (std::size_t i = 0; i < aContent.size(); ++i) aContent[i] = static_cast<char>(i * 7 + 3);
    RCP<RepositoryMessage> aReply = writeAndRead(aContent);
    EXPECT_EQ(framedSize(*aReply), aSize);
    ASSERT_EQ(aReply->getBDataVec().size(), 1u) << aSize;
    EXPECT_TRUE(*aReply->getBDataVec()[0] == zqtc::string(aContent.data(), aContent.size()))
        << aSize;
    EXPECT_EQ(text(GetObjectResponse(*aReply).getErrorCode()), "0");
  }
}

TEST_F(ConnectionAgainstTheServer, SimulationAnswersWriteRequestsLocallyAndSendsReads) {
  logOn();
  setParameterFlag(parameters::simulate());
  setParameterFlag(parameters::trace());
  traceLog().str();
  Package aPackage;
  aPackage.itsPackage = zqtc::string("sandbox.simulated");
  testing::internal::CaptureStdout();
  RCP<RepositoryMessage> aReply;
  Connection::call(aReply, CreatePackageRequest(aPackage, false));
  zqtc::cout().flush();
  const std::string anOutput = testing::internal::GetCapturedStdout();
  EXPECT_EQ(anOutput.rfind("Simulation: Repository write request: CreatePackageRequest\n{", 0), 0u)
      << anOutput;
  EXPECT_EQ(text(*aReply->getJson()),
            "{\"error-arg\":\"\", \"error-code\":\"0\", \"error-msg\":\"No error\"}");
  EXPECT_TRUE(aReply->getCDataVec().empty());
  EXPECT_EQ(text(traceLog().str()), anOutput);
  // The read request reaches the repository, which has no such package.
  Connection::call(aReply, ExistsPackageRequest(aPackage.itsPackage));
  ExistsPackageResponse anExists(*aReply);
  EXPECT_EQ(text(anExists.getErrorCode()), "0");
  EXPECT_FALSE(anExists.itsExists);
}

TEST_F(ConnectionAgainstTheServer, TheRequestEchoShowsNameAndJson) {
  logOn();
  setParameterFlag(parameters::jsonRequest());
  testing::internal::CaptureStdout();
  RCP<RepositoryMessage> aReply;
  Connection::call(aReply, GetContentVendorRequest());
  zqtc::cout().flush();
  zqtc_adp::stringstream aJson;
  GetContentVendorRequest().write(aJson);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "<---------- JSON request: GetContentVendorRequest\n" + text(aJson.str()) +
                "\nJSON request GetContentVendorRequest ---------->\n");
  EXPECT_EQ(text(GetContentVendorResponse(*aReply).itsContentVendor), "calder.example");
}

}  // namespace
