// The tool's one database connection and the repository call through it.
//
// A run holds at most one connection, opened by the first command step
// that needs the repository and closed by the program entry at exit. It
// logs on through the exported interface of the connectivity library only
// (interfaces/orvex/*.h) with the settings of the parameter store, the
// workspace configuration as their fallback (connection_parameters.h), and
// reads three facts from system views right after the logon: the
// repository API version, the database name and the session's user.
//
// Every repository operation is one call of the procedure
// "{CALL SYS.REPOSITORY_REST(?, ?)}" on a prepared statement of its own:
// the framed request (repository_message.h) in the binary IN parameter, the
// framed reply in the binary OUT parameter, read into 1,024 bytes first and,
// when it is longer, again piece by piece. In simulation mode a write
// request is not sent and answered locally with success.
//
// Failures go through utils::assertionFailed. The password is never shown,
// logged or kept beyond the logon. One thread only; nothing is locked.
//
// The library kelp_connection (kelp/connection/) holds the tool's one database connection (logon
// settings from the parameters and the workspace configuration, the logon through the exported
// interface interfaces/orvex/*.h only, the repository API version, database name and session user
// from system views) and the repository call: a prepared {CALL SYS.REPOSITORY_REST(?, ?)} per call
// with binary IN and OUT parameters, the reply read into 1,024 bytes and again piece by piece,
// simulation of write requests, the request echo.
#pragma once

#include <cstdint>

#include "interfaces/orvex/orvex.h"
#include "kelp/base/rcp.h"
#include "kelp/connection/connection_parameters.h"
#include "kelp/repository/framed_message_reader.h"
#include "kelp/repository/repository_message.h"
#include "kelp/repository/repository_request.h"
#include "zqt/base/string.h"

namespace RepositoryAccess {

class Connection {
 public:
  // Logs on with theParameters and reads the three facts; fails with "Could
  // not get runtime", "Invalid Connection" or "Connecting to the database
  // failed: " and the library's text with the settings to verify.
  explicit Connection(const ConnectionParameters& theParameters);
  // Releases the strings and the environment reference; the library
  // connection is closed by disconnect only.
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens the process's connection unless one is held (parameters changed
  // since are not looked at); a failure leaves none held.
  static void connect();
  // The held connection; "RCP nullpointer exception" without one.
  static Connection& get();
  static bool isClosed();
  // Closes the library connection and drops the held connection (this
  // object included). A failure is reported as "Error exiting connection: "
  // on standard error, its full report on standard output, and sets the
  // exit code to 1; nothing is raised.
  void disconnect();

  // The library connection; "Invalid Connection" when there is none.
  ORVEX_Connection& getConnection() const;

  // Calls the repository with theRequest on the held connection and puts
  // the reply into theResponse; theParts (may be null) decides for each
  // attachment part of the reply whether the message keeps it, as
  // readFramedMessage says (framed_message_reader.h).
  static void call(RCP<RepositoryMessage>& theResponse, const RepositoryRequest& theRequest,
                   PartHandler* theParts = nullptr);
  // One call of the repository procedure; the reply belongs to the caller.
  RCP<RepositoryMessage> callRepo(const RepositoryRequest& theRequest,
                                  PartHandler* theParts = nullptr);

  // The user the repository session runs as: the given user, upper-cased,
  // after a host logon; the queried one after a key logon.
  const zqtc::string& getCurrentUser() const noexcept { return itsCurrentUser; }
  // 0 when the server does not report it.
  std::int64_t getRepositoryAPIVersion() const noexcept { return itsRepositoryAPIVersion; }
  // Empty when the server does not report it.
  const zqtc::string& getDatabaseName() const noexcept { return itsDatabaseName; }
  const zqtc::string& getKey() const noexcept { return itsKey; }
  const zqtc::string& getHostName() const noexcept { return itsHostName; }
  const zqtc::string& getDatabase() const noexcept { return itsDatabase; }

 private:
  static RCP<Connection>& instance();
  void logOn(const ConnectionParameters& theParameters);
  void readSystemViews();

  RCP<ORVEX_Environment> itsEnvironment;
  ORVEX_Connection* itsConnection = nullptr;  // the environment's; released by disconnect
  zqtc::string itsCurrentUser;
  std::int64_t itsRepositoryAPIVersion = 0;
  zqtc::string itsDatabaseName;
  zqtc::string itsKey;
  zqtc::string itsHostName;
  zqtc::string itsDatabase;
  zqtc::string itsSslEncrypt;
  zqtc::string itsSslCryptoProvider;
  zqtc::string itsSslKeyStore;
  zqtc::string itsSslTrustStore;
  zqtc::string itsSslValidateCertificate;
};

}  // namespace RepositoryAccess
