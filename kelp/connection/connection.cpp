// Opening and closing the repository connection: the logon and the three
// system-view queries after it.
#include "kelp/connection/connection.h"

#include <cstring>

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/run_logs.h"
#include "kelp/base/utils.h"
#include "kelp/objects/repository_user.h"
#include "zqt/base/exception.h"
#include "zqt/base/iostream.h"

namespace RepositoryAccess {

namespace {

constexpr auto kUtf8 = ORVEX_StringEncodingType::UTF8;

const zqtc::string& connectedUserOfHeldConnection() { return Connection::get().getCurrentUser(); }

// Releases a statement of the connection when it goes out of scope.
class StatementGuard {
 public:
  StatementGuard(ORVEX_Connection& theConnection, ORVEX_Statement* theStatement)
      : itsConnection(theConnection), itsStatement(theStatement) {}
  ~StatementGuard() {
    if (itsStatement != nullptr) itsConnection.releaseStatement(itsStatement);
  }
  StatementGuard(const StatementGuard&) = delete;
  StatementGuard& operator=(const StatementGuard&) = delete;

 private:
  ORVEX_Connection& itsConnection;
  ORVEX_Statement* itsStatement;
};

bool succeeded(ORVEX_Retcode theCode) {
  return theCode == ORVEX_OK || theCode == ORVEX_SUCCESS_WITH_INFO;
}

// Runs theQuery and reads column 1 of its first row with theRead; false
// (nothing read) when a step does not succeed.
template <class Read>
bool readFirstValue(ORVEX_Connection& theConnection, const char* theQuery, Read theRead) {
  ORVEX_Statement* aStatement = theConnection.createStatement();
  if (aStatement == nullptr) return false;
  StatementGuard aGuard(theConnection, aStatement);
  if (!succeeded(aStatement->execute(theQuery, kUtf8))) return false;
  ORVEX_ResultSet* aResultSet = aStatement->getResultSet();
  if (aResultSet == nullptr || !succeeded(aResultSet->next())) return false;
  return theRead(*aResultSet);
}

// Column 1 as UTF-8 text of at most 255 bytes into theValue.
bool readText(ORVEX_Connection& theConnection, const char* theQuery, zqtc::string& theValue) {
  return readFirstValue(theConnection, theQuery, [&](ORVEX_ResultSet& theResultSet) {
    char aBuffer[256];
    std::int64_t aLength = 0;
    if (!succeeded(theResultSet.getObject(1, ORVEX_HOSTTYPE_UTF8, aBuffer, &aLength, sizeof aBuffer,
                                          true)))
      return false;
    // A NULL value (a negative indicator) leaves the default.
    if (aLength < 0 || aLength >= static_cast<std::int64_t>(sizeof aBuffer)) return false;
    theValue.assign(aBuffer, static_cast<std::size_t>(aLength));
    return true;
  });
}

}  // namespace

RCP<Connection>& Connection::instance() {
  static RCP<Connection> aHeld;
  return aHeld;
}

void Connection::connect() {
  if (!instance().isNull()) return;
  const ConnectionParameters aParameters = ConnectionParameters::collect();
  RCP<Connection> aConnection(new Connection(aParameters));
  instance() = aConnection;
  objects::installConnectedUserSource(&connectedUserOfHeldConnection);
}

Connection& Connection::get() { return instance().getValue(); }

bool Connection::isClosed() { return instance().isNull(); }

Connection::Connection(const ConnectionParameters& theParameters) {
  char aBuffer[200] = {};
  ORVEX::Runtime* aRuntime = ORVEX::GetClientRuntime(aBuffer, sizeof aBuffer);
  if (aRuntime == nullptr) KELP_FAIL("aRuntime", "Could not get runtime");
  itsEnvironment = RCP<ORVEX_Environment>(new ORVEX_Environment(aRuntime));
  itsConnection = itsEnvironment->createConnection();
  if (itsConnection == nullptr) KELP_FAIL("itsConnection", "Invalid Connection");
  itsKey = theParameters.itsKey;
  itsSslEncrypt = theParameters.itsSslEncrypt;
  itsSslCryptoProvider = theParameters.itsSslCryptoProvider;
  itsSslKeyStore = theParameters.itsSslKeyStore;
  itsSslTrustStore = theParameters.itsSslTrustStore;
  itsSslValidateCertificate = theParameters.itsSslValidateCertificate;
  try {
    logOn(theParameters);
  } catch (...) {
    itsEnvironment->releaseConnection(itsConnection);
    itsConnection = nullptr;
    throw;
  }
  readSystemViews();
  if (itsKey.empty()) {
    itsCurrentUser = theParameters.itsUserName;
    itsHostName = theParameters.itsHostName;
    itsDatabase = theParameters.itsDatabase;
  }
}

Connection::~Connection() = default;

void Connection::logOn(const ConnectionParameters& theParameters) {
  ORVEX_ConnectProperties aProperties;
  for (const ConnectProperty& aProperty : connectProperties(theParameters))
    aProperties.setProperty(aProperty.first.c_str(), aProperty.second.c_str());
  const bool aKeyLogon = !theParameters.itsKey.empty();
  const ORVEX_Retcode aResult =
      aKeyLogon ? itsConnection->connect("", "", "", "", kUtf8, aProperties)
                : itsConnection->connect(theParameters.itsHostName.c_str(), "",
                                         theParameters.itsUserName.c_str(),
                                         theParameters.itsPassWord.c_str(), kUtf8, aProperties);
  if (aResult == ORVEX_OK) return;
  if (aResult == ORVEX_SUCCESS_WITH_INFO) {
    zqtc::cout() << "Connecting to the database succeeded with warnings: "
                 << itsConnection->error().getErrorText() << "\n";
    if (isParameterSet(parameters::trace()))
      traceLog() << "Connecting to the database succeeded with warnings: "
                 << itsConnection->error().getErrorText() << "\n";
    return;
  }
  KELP_FAIL("aResult == ORVEX_OK",
            logonFailureText(theParameters, itsConnection->error().getErrorText()));
}

void Connection::readSystemViews() {
  readFirstValue(*itsConnection,
                 "select feature_version from \"PUBLIC\".\"M_FEATURES\" where "
                 "component_name='REPOSITORY' and feature_name='API'",
                 [&](ORVEX_ResultSet& theResultSet) {
                   std::int64_t aVersion = 0;
                   if (!succeeded(theResultSet.getObject(1, ORVEX_HOSTTYPE_INT8, &aVersion, nullptr,
                                                         sizeof aVersion, false)))
                     return false;
                   itsRepositoryAPIVersion = aVersion;
                   return true;
                 });
  readText(*itsConnection, "select database_name from \"PUBLIC\".\"M_DATABASE\"", itsDatabaseName);
  readText(*itsConnection,
           "select user_name from \"PUBLIC\".\"M_CONNECTIONS\" where own='TRUE' and "
           "connection_status='RUNNING'",
           itsCurrentUser);
}

ORVEX_Connection& Connection::getConnection() const {
  if (itsConnection == nullptr) KELP_FAIL("itsConnection", "Invalid Connection");
  return *itsConnection;
}

void Connection::disconnect() {
  if (itsConnection == nullptr) return;
  try {
    itsConnection->close();
    itsEnvironment->releaseConnection(itsConnection);
    itsConnection = nullptr;
    // Keeps this object alive until the function ends.
    RCP<Connection> aLast = instance();
    instance() = RCP<Connection>();
  } catch (const zqtc::exception& theError) {
    zqtc::cerr() << "Error exiting connection: " << theError.what() << "\n";
    zqtc::cerr().flush();
    exitCode = 1;
    zqtc::cout() << theError;
    zqtc::cout().flush();
  }
}

void Connection::call(RCP<RepositoryMessage>& theResponse, const RepositoryRequest& theRequest,
                      PartHandler* theParts) {
  theResponse = get().callRepo(theRequest, theParts);
}

}  // namespace RepositoryAccess
