// The repository connection: the logon settings and their precedence, the
// connect properties, the text of a failed logon (its exchanges with the test
// server are in connection_against_test_server_test.cpp).
#include "kelp/connection/connection.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/run_logs.h"
#include "kelp/base/testing/failure_message.h"
#include "kelp/connection/connection_parameters.h"
#include "kelp/objects/repository_user.h"
#include "kelp/repository/requests_base.h"
#include "kelp/repository/requests_objects.h"
#include "kelp/repository/requests_packages.h"
#include "kelp/repository/responses.h"
#include "kelp/workspace/testing/workspace_fixture.h"
#include "zqt/base/iostream.h"

namespace {

using namespace RepositoryAccess;

std::string text(const zqtc::string& theText) { return std::string(theText.c_str()); }

// A workspace whose configuration names key, host, user and database.
class ConnectionParametersTest : public kelp_testing::WorkSpaceTest {
 protected:
  void open(const std::string& theKey) {
    makeWorkSpace("ws");
    std::ofstream(path("ws/._SYS_KELP_settings/.kelpConfig"))
        << "{\"name\":\"ws\",\"hostname\":\"confighost:1\",\"user\":\"configuser\","
           "\"database\":\"CONFIGDB\",\"key\":\""
        << theKey << "\",\"trackedPackages\":[]}";
    enter("ws");
    WorkSpace::openWorkSpace(false);
  }
};

std::string properties(const ConnectionParameters& theParameters) {
  std::string aList;
  for (const ConnectProperty& aProperty : connectProperties(theParameters))
    aList += text(aProperty.first) + "=" + text(aProperty.second) + ";";
  return aList;
}

TEST_F(ConnectionParametersTest, AKeyOfTheConfigurationWinsOverHostUserAndPassword) {
  open("CONFIGKEY");
  setParameterValue(parameters::hostName(), zqtc::string("h:2"));
  setParameterValue(parameters::userName(), zqtc::string("u"));
  setParameterValue(parameters::passWord(), zqtc::string("p"));
  setParameterValue(parameters::database(), zqtc::string("D"));
  const ConnectionParameters aParameters = ConnectionParameters::collect();
  EXPECT_EQ(text(aParameters.itsKey), "CONFIGKEY");
  EXPECT_EQ(text(aParameters.itsHostName), "");
  EXPECT_EQ(text(aParameters.itsUserName), "");
  EXPECT_EQ(text(aParameters.itsPassWord), "");
  EXPECT_EQ(properties(aParameters), "KEY=CONFIGKEY;");
}

TEST_F(ConnectionParametersTest, OptionsComeBeforeTheConfigurationAndTheUserIsUpperCased) {
  open("");
  ConnectionParameters aParameters = ConnectionParameters::collect();
  EXPECT_EQ(text(aParameters.itsHostName), "confighost:1");
  EXPECT_EQ(text(aParameters.itsUserName), "CONFIGUSER");
  EXPECT_EQ(text(aParameters.itsDatabase), "CONFIGDB");
  EXPECT_EQ(properties(aParameters), "DATABASENAME=CONFIGDB;");

  setParameterValue(parameters::hostName(), zqtc::string("h:2"));
  setParameterValue(parameters::userName(), zqtc::string("system"));
  setParameterValue(parameters::database(), zqtc::string("D"));
  setParameterValue(parameters::sslEncrypt(), zqtc::string("true"));
  setParameterValue(parameters::sslTrustStore(), zqtc::string("trust.pem"));
  aParameters = ConnectionParameters::collect();
  EXPECT_EQ(text(aParameters.itsHostName), "h:2");
  EXPECT_EQ(text(aParameters.itsUserName), "SYSTEM");
  // Empty ssl settings set nothing; sslEncrypt is passed as ENCRYPT.
  EXPECT_EQ(properties(aParameters), "ENCRYPT=true;sslTrustStore=trust.pem;DATABASENAME=D;");
}

TEST_F(ConnectionParametersTest, APasswordNeedsAUserAndIsNeverReadFromTheConsoleWhenGiven) {
  makeWorkSpace("ws");
  enter("ws");
  WorkSpace::openWorkSpace(false);
  setParameterValue(parameters::passWord(), zqtc::string("secret"));
  EXPECT_EQ(failureOf([] { ConnectionParameters::collect(); }), "No user specified");
  // With the password given no prompt reads standard input (closed here).
  setParameterValue(parameters::userName(), zqtc::string("u"));
  setParameterFlag(parameters::readFromStdIn());
  EXPECT_EQ(text(ConnectionParameters::collect().itsPassWord), "secret");
  // Neither user nor password: the logon goes on with both empty.
  freshRun();
  WorkSpace::openWorkSpace(false);
  EXPECT_EQ(text(ConnectionParameters::collect().itsUserName), "");
}

TEST_F(ConnectionParametersTest, WithoutAWorkspaceNothingIsCollected) {
  EXPECT_EQ(failureOf([] { ConnectionParameters::collect(); }), "RCP nullpointer exception");
}

TEST(LogonFailureText, NamesWhatToVerifyButNeverThePassword) {
  ConnectionParameters aHost;
  aHost.itsHostName = zqtc::string("h:1");
  aHost.itsUserName = zqtc::string("U");
  EXPECT_EQ(text(logonFailureText(aHost, "no route")),
            "Connecting to the database failed: no route\nVerify your host (\"h:1\"), user "
            "(\"U\"), and password (<empty password>).\nNo password was given, so single "
            "sign-on was tried. Give the password in the environment variable KELP_PASSWD, type "
            "it at a prompt with --stdIn, or log on with a profile key (--key=KEY, made with "
            "\"wyduserstore\").");
  aHost.itsPassWord = zqtc::string("s3cr3t");
  EXPECT_EQ(text(logonFailureText(aHost, "denied")),
            "Connecting to the database failed: denied\nVerify your host (\"h:1\"), user "
            "(\"U\"), and password (<non-empty password>).");
  ConnectionParameters aKey;
  aKey.itsKey = zqtc::string("K1");
  EXPECT_EQ(text(logonFailureText(aKey, "bad key")),
            "Connecting to the database failed: bad key\nVerify your \"wyduserstore\" key "
            "(\"K1\").");
}

}  // namespace
