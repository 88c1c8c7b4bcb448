// transport: the export of delivery units (or their languages) from a
// source system into temporary files and their import into a target
// system.
#include "kelp/actions/sequences.h"

#include "kelp/actions/sequence_steps.h"
#include "kelp/base/neighbour_services.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/run_logs.h"
#include "kelp/base/sys.h"
#include "kelp/commands/command.h"
#include "zqt/base/iostream.h"

using namespace RepositoryAccess;

namespace {

// The connection values of one side of a transport.
struct Side {
  zqtc::string itsHostName;
  zqtc::string itsKey;
  zqtc::string itsPassWord;
  zqtc::string itsUserName;
};

Side transportSide(const Side& theCurrent, NameConstant theHostName, NameConstant theKey,
                   NameConstant thePassWord, NameConstant theUserName) {
  auto aValueOr = [](NameConstant theName, const zqtc::string& theDefault) {
    const zqtc::string& aValue = getParameterValue(theName());
    return aValue.empty() ? theDefault : aValue;
  };
  return Side{aValueOr(theHostName, theCurrent.itsHostName), aValueOr(theKey, theCurrent.itsKey),
              aValueOr(thePassWord, theCurrent.itsPassWord),
              aValueOr(theUserName, theCurrent.itsUserName)};
}

void useSide(const Side& theSide) {
  replaceParameter(parameters::hostName(), theSide.itsHostName);
  replaceParameter(parameters::key(), theSide.itsKey);
  replaceParameter(parameters::passWord(), theSide.itsPassWord);
  replaceParameter(parameters::userName(), theSide.itsUserName);
}

// "\nSource key: K\n", or the host and user lines; the trace log gets the key
// line without its leading line feed when theTraceKeyBare.
void announceSide(const char* theSide, const Side& theValues, bool theTraceKeyBare) {
  zqtc_adp::stringstream aText;
  if (!theValues.itsKey.empty()) {
    aText << theSide << " key: " << theValues.itsKey << "\n";
  } else {
    aText << "\n"
          << theSide << " host name: " << theValues.itsHostName << "\n"
          << theSide << " user name: " << theValues.itsUserName << "\n";
  }
  const zqtc::string aLines = aText.str();
  const bool aKeyLine = !theValues.itsKey.empty();
  zqtc::cout() << (aKeyLine ? "\n" : "") << aLines;
  zqtc::cout().flush();
  if (isParameterSet(parameters::trace())) {
    traceLog() << (aKeyLine && !theTraceKeyBare ? "\n" : "") << aLines;
  }
}

void closeConnection() {
  if (!repositoryConnection().isClosed()) repositoryConnection().disconnect();
}

}  // namespace

void runTransportSequence() {
  const RCP<WorkSpaceConnectionFields> aConfig = workSpace().getConfigFile();
  Side aCurrent;
  if (!aConfig.isNull()) {
    aCurrent.itsKey = aConfig->itsKey;
    aCurrent.itsHostName = aConfig->itsHostName;
    aCurrent.itsUserName = aConfig->itsUser;
  } else {
    aCurrent.itsKey = getParameterValue(parameters::key());
    aCurrent.itsHostName = getParameterValue(parameters::hostName());
    aCurrent.itsUserName = getParameterValue(parameters::userName());
  }
  aCurrent.itsPassWord = getParameterValue(parameters::passWord());
  const Side aSource = transportSide(aCurrent, &parameters::sourceHostName, &parameters::sourceKey,
                                     &parameters::sourcePassWord, &parameters::sourceUserName);
  const Side aTarget = transportSide(aCurrent, &parameters::targetHostName, &parameters::targetKey,
                                     &parameters::targetPassWord, &parameters::targetUserName);

  writeStepLabel(zqtc::string("-export"));
  useSide(aSource);
  announceSide("Source", aSource, true);
  zqtc::vector<zqtc::string> aDeliveryUnits;
  getParameterValues(parameters::deliveryUnit(), aDeliveryUnits);
  zqtc::vector<zqtc::string> aFiles;
  for (const zqtc::string& aDeliveryUnit : aDeliveryUnits) {
    replaceParameter(parameters::deliveryUnit(), aDeliveryUnit);
    zqtc::string aFile;
    sys::makeTempFileName(zqtc::string("transport"), zqtc::string("tgz"), true, aFile);
    aFiles.push_back(aFile);
    replaceParameter(parameters::fileName(), aFile);
    runCommand<actionExport>();
  }
  const char* const aSeparator = "\n------------------------------------------------------------\n";
  zqtc::cout() << aSeparator;
  zqtc::cout().flush();
  if (isParameterSet(parameters::trace())) traceLog() << aSeparator;
  closeConnection();

  writeStepLabel(zqtc::string("-import"));
  useSide(aTarget);
  announceSide("Target", aTarget, false);
  eraseParameter(parameters::fileName());
  setParameterValues(parameters::fileName(), aFiles);
  runCommand<actionImport>();
}
