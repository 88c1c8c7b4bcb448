// The logon settings of the repository connection, collected once per
// connect: each from its parameter (command line, then the KELP_
// environment defaults), else from the open workspace's configuration.
// With a key only the key counts; otherwise host, user (upper-cased),
// password and database. A password comes from the parameter "passWord" or,
// with "readFromStdIn", from the console prompt, never from the
// configuration. Also what the logon makes of them: its connect properties
// and the text of a failed logon, which never shows the password.
#pragma once

#include "zqt/base/pair.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace RepositoryAccess {

struct ConnectionParameters {
  // Collects the settings; needs the open workspace ("RCP nullpointer
  // exception" without one) and fails with "No user specified" for a
  // password without a user.
  static ConnectionParameters collect();

  zqtc::string itsKey;
  zqtc::string itsHostName;
  zqtc::string itsUserName;
  zqtc::string itsPassWord;
  zqtc::string itsDatabase;
  zqtc::string itsSslEncrypt;
  zqtc::string itsSslCryptoProvider;
  zqtc::string itsSslKeyStore;
  zqtc::string itsSslTrustStore;
  zqtc::string itsSslValidateCertificate;
};

using ConnectProperty = zqtc::pair<zqtc::string, zqtc::string>;

// The connect properties of the logon, in the order they are set: the ssl
// settings that are not empty (sslEncrypt as "ENCRYPT"), then "KEY" for a
// key logon or "DATABASENAME" for a host logon with a database.
zqtc::vector<ConnectProperty> connectProperties(const ConnectionParameters& theParameters);

// "Connecting to the database failed: ", theErrorText and what to verify:
// the key, or host, user and whether a password was given; without key and
// password also the ways to give a password.
zqtc::string logonFailureText(const ConnectionParameters& theParameters, const char* theErrorText);

}  // namespace RepositoryAccess
