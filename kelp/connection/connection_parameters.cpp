// Collecting the logon settings and what the logon makes of them.
#include "kelp/connection/connection_parameters.h"

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/sys_process.h"
#include "kelp/base/utils.h"
#include "kelp/workspace/workspace.h"
#include "zqt/base/sstream.h"

namespace RepositoryAccess {

namespace {

// The parameter's value, else theFallback.
zqtc::string parameterOr(const SharedString& theName, const zqtc::string& theFallback) {
  const zqtc::string& aValue = getParameterValue(theName);
  return aValue.empty() ? theFallback : aValue;
}

}  // namespace

ConnectionParameters ConnectionParameters::collect() {
  RCP<WorkSpaceConfigFile> aConfig = WorkSpace::getWorkSpace()->getConfigFile();
  const zqtc::string anEmpty;
  auto configured = [&](const zqtc::string& (WorkSpaceConfigFile::*theField)()
                            const noexcept) -> const zqtc::string& {
    return aConfig.isNull() ? anEmpty : (aConfig.get()->*theField)();
  };

  ConnectionParameters aParameters;
  aParameters.itsKey = parameterOr(parameters::key(), configured(&WorkSpaceConfigFile::getKey));
  if (aParameters.itsKey.empty()) {
    aParameters.itsHostName =
        parameterOr(parameters::hostName(), configured(&WorkSpaceConfigFile::getHostName));
    aParameters.itsUserName = utils::toUpper(
        parameterOr(parameters::userName(), configured(&WorkSpaceConfigFile::getUser)));
    aParameters.itsPassWord = getParameterValue(parameters::passWord());
    if (aParameters.itsPassWord.empty() && isParameterSet(parameters::readFromStdIn()))
      sys::readPassword(aParameters.itsPassWord);
    if (aParameters.itsUserName.empty() && !aParameters.itsPassWord.empty())
      KELP_FAIL("!itsUserName.empty()", "No user specified");
    aParameters.itsDatabase =
        parameterOr(parameters::database(), configured(&WorkSpaceConfigFile::getDatabase));
  }
  aParameters.itsSslEncrypt = getParameterValue(parameters::sslEncrypt());
  aParameters.itsSslCryptoProvider = getParameterValue(parameters::sslCryptoProvider());
  aParameters.itsSslKeyStore = getParameterValue(parameters::sslKeyStore());
  aParameters.itsSslTrustStore = getParameterValue(parameters::sslTrustStore());
  aParameters.itsSslValidateCertificate = getParameterValue(parameters::sslValidateCertificate());
  return aParameters;
}

zqtc::vector<ConnectProperty> connectProperties(const ConnectionParameters& theParameters) {
  zqtc::vector<ConnectProperty> aProperties;
  auto add = [&](const char* theName, const zqtc::string& theValue) {
    if (!theValue.empty()) aProperties.push_back(ConnectProperty(zqtc::string(theName), theValue));
  };
  add("ENCRYPT", theParameters.itsSslEncrypt);
  add("sslCryptoProvider", theParameters.itsSslCryptoProvider);
  add("sslKeyStore", theParameters.itsSslKeyStore);
  add("sslTrustStore", theParameters.itsSslTrustStore);
  add("sslValidateCertificate", theParameters.itsSslValidateCertificate);
  if (!theParameters.itsKey.empty())
    add("KEY", theParameters.itsKey);
  else
    add("DATABASENAME", theParameters.itsDatabase);
  return aProperties;
}

zqtc::string logonFailureText(const ConnectionParameters& theParameters, const char* theErrorText) {
  zqtc_adp::stringstream aText;
  aText << "Connecting to the database failed: " << theErrorText;
  if (!theParameters.itsKey.empty()) {
    aText << "\nVerify your \"wyduserstore\" key (\"" << theParameters.itsKey << "\").";
  } else {
    aText << "\nVerify your host (\"" << theParameters.itsHostName << "\"), user (\""
          << theParameters.itsUserName << "\"), and password ("
          << (theParameters.itsPassWord.empty() ? "<empty password>" : "<non-empty password>")
          << ").";
    // Without a password the logon falls back to single sign-on, whose
    // failure names no way to give one.
    if (theParameters.itsPassWord.empty())
      aText << "\nNo password was given, so single sign-on was tried. Give the password in the "
               "environment variable KELP_PASSWD, type it at a prompt with --stdIn, or log on "
               "with a profile key (--key=KEY, made with \"wyduserstore\").";
  }
  return aText.str();
}

}  // namespace RepositoryAccess
