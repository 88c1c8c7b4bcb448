#include "kelp/command_line/dispatcher.h"

#include "kelp/commands/command.h"
#include "kelp/command_line/names.h"
#include "kelp/command_line/neighbour_services.h"
#include "kelp/command_line/parameter_store.h"
#include "kelp/command_line/run_logs.h"
#include "kelp/command_line/statistics.h"
#include "kelp/command_line/sys.h"
#include "zqt/base/iostream.h"

using namespace RepositoryAccess;

namespace {

// Creates the command on the stack for one call of execute.
template <class TheCommand>
void run() {
  TheCommand aCommand;
  aCommand.execute();
}

template <class TheCommand>
void runStep(const char* theLabel) {
  writeStepLabel(zqtc::string(theLabel));
  run<TheCommand>();
}

using NameConstant = const RCP<zqtc::string>& (*)();

// Whether the WHAT value is one of the two keywords, case ignored.
bool whatIs(NameConstant theFirst, NameConstant theSecond) {
  const SharedString aWhat = getParameter(parameters::what());
  return matchesKeyword(aWhat, theFirst()) || matchesKeyword(aWhat, theSecond());
}

void replaceParameter(const SharedString& theName, const zqtc::string& theValue) {
  eraseParameter(theName);
  setParameterValue(theName, theValue);
}

void printAndResetStatistics() {
  statistics::print(zqtc::cout());
  statistics::print(commandLog());
  statistics::print(traceLog());
  statistics::reset();
}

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

void writeStepLabel(const zqtc::string& theLabel) {
  if (isParameterSet(parameters::verbose())) {
    zqtc::cout() << theLabel << "\n";
    zqtc::cout().flush();
  }
  if (isParameterSet(parameters::trace())) {
    traceLog() << theLabel << "\n";
    traceLog().flush();
  }
}

void runActivateSequence() {
  const bool aNoCheckOut = isParameterSet(parameters::noCheckOut());
  const bool aNoTips = isParameterSet(parameters::noTips());
  // The activation shows no tips when a checkout may follow.
  if (!aNoCheckOut) setParameterFlag(parameters::noTips());
  runStep<actionActivate>("-activate");
  if (!aNoCheckOut && statistics::activationConflicts > 0) {
    statistics::reset();
    if (!aNoTips) eraseParameter(parameters::noTips());
    runStep<actionCheckOut>("-checkout");
  }
}

void runAssignSequence() { runStep<actionUpdate>("-update"); }

void runUnAssignSequence() {
  eraseParameter(parameters::deliveryUnit());
  eraseParameter(parameters::vendor());
  setParameterValue(parameters::deliveryUnit(), zqtc::string());
  setParameterValue(parameters::vendor(), zqtc::string());
  runStep<actionUpdate>("-update");
}

void runMergeToolSequence() {
  setParameterValue(parameters::with(), parameters::mergeTool().getValue());
  runStep<actionResolve>("-resolve");
}

void runCheckOutSequence() {
  if (!isParameterSet(parameters::noTrack()) && !isParameterSet(parameters::noRecursive()) &&
      whatIs(&whats::package, &whats::objects)) {
    runStep<actionTrack>("-track");
  }
  runStep<actionCheckOut>("-checkout");
}

void runDiscardSequence() {
  runStep<actionDiscard>("-discard");
  if (!isParameterSet(parameters::noUnTrack()) && !isParameterSet(parameters::noRecursive()) &&
      whatIs(&whats::package, &whats::objects)) {
    runStep<actionUnTrack>("-untrack");
  }
}

void runRevertSequence() {
  if (!isParameterSet(parameters::noCheckOut())) {
    setParameterFlag(parameters::base());
    setParameterFlag(parameters::overwrite());
    runStep<actionCheckOut>("-checkout");
  }
  runStep<actionRevert>("-revert");
}

void runTakeOverSequence() {
  runStep<actionTakeOver>("-takeover");
  if (!isParameterSet(parameters::noCheckOut()) && statistics::takenOverObjects > 0) {
    setParameterFlag(parameters::inactive());
    runStep<actionCheckOut>("-checkout");
  }
}

void runPushSequence() {
  const bool aForce = isParameterSet(parameters::force());
  const bool aLocal = isParameterSet(parameters::local());
  const bool aNoCompare = isParameterSet(parameters::noCompare());
  if (aForce) {
    eraseParameter(parameters::force());
    setParameterFlag(parameters::local());
    setParameterFlag(parameters::noCompare());
  }
  const bool aResolvePass =
      !getParameterValue(parameters::with()).empty() || isParameterSet(parameters::local()) ||
      isParameterSet(parameters::base()) || isParameterSet(parameters::remote()) ||
      isParameterSet(parameters::mergeTool());
  const bool aNoTips = isParameterSet(parameters::noTips());
  if (aResolvePass) setParameterFlag(parameters::noTips());
  runStep<actionCommit>("-commit");
  runActivateSequence();
  if (aResolvePass) {
    exitCode = 0;  // only the outcome of the resolve pass counts
    printAndResetStatistics();
    runStep<actionResolve>("-resolve");
    runStep<actionCommit>("-commit");
    if (!aNoTips) eraseParameter(parameters::noTips());
    run<actionActivate>();
  }
  if (aForce) {
    setParameterFlag(parameters::force());
    if (!aLocal) eraseParameter(parameters::local());
    if (!aNoCompare) eraseParameter(parameters::noCompare());
  }
}

void runDeleteSequence() {
  const bool aPackages = whatIs(&whats::package, &whats::packages);
  const bool aForce = isParameterSet(parameters::force());
  const bool aNoRecursive = isParameterSet(parameters::noRecursive());
  const bool aNoServerRecursion = isParameterSet(parameters::noDeletePackageRecursively());
  workSpace().openWorkSpace(false);
  repositoryConnection().connect();
  // From API version 16 on the server deletes packages recursively itself.
  const bool aLocalDeletion = aPackages && aForce && !aNoRecursive &&
                              (aNoServerRecursion || repositoryConnection().apiVersion() < 16) &&
                              workSpace().isInWorkSpace();
  if (aLocalDeletion) {
    workSpace().lock();
    runCheckOutSequence();
    printAndResetStatistics();
    zqtc::vector<zqtc::string> aPackageNames;
    getParameterValues(parameters::package(), aPackageNames);
    zqtc::vector<zqtc::string> aFiles;
    workSpace().collectFilesOnDisk(aPackageNames, true, false, aNoRecursive, aFiles);
    for (const zqtc::string& aFile : aFiles) sys::deleteFile(aFile);
    runPushSequence();
    runStep<actionDelete>("-delete");
  } else {
    run<actionDelete>();
  }
  if (aPackages && aForce && !aNoRecursive && workSpace().isInWorkSpace()) runDiscardSequence();
}

void runTransportSequence() {
  workSpace().openWorkSpace(false);
  const RCP<WorkSpaceConfigFile> aConfig = workSpace().getConfigFile();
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
    run<actionExport>();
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
  run<actionImport>();
}

void dispatchAction() {
  struct Dispatch {
    NameConstant itsAction;
    void (*itsRun)();
  };
  static const Dispatch kDispatch[] = {
      {&actions::activate, &runActivateSequence},   {&actions::checkOut, &runCheckOutSequence},
      {&actions::commit, &run<actionCommit>},       {&actions::create, &run<actionCreate>},
      {&actions::delete_, &runDeleteSequence},      {&actions::discard, &runDiscardSequence},
      {&actions::export_, &run<actionExport>},      {&actions::help, &run<actionHelp>},
      {&actions::import, &run<actionImport>},       {&actions::list, &run<actionList>},
      {&actions::merge, &run<actionMerge>},         {&actions::move, &run<actionMove>},
      {&actions::release, &run<actionRelease>},     {&actions::resolve, &run<actionResolve>},
      {&actions::revert, &runRevertSequence},       {&actions::set, &run<actionSet>},
      {&actions::show, &run<actionShow>},           {&actions::status, &run<actionStatus>},
      {&actions::track, &run<actionTrack>},         {&actions::takeOver, &runTakeOverSequence},
      {&actions::unDeploy, &run<actionUnDeploy>},   {&actions::unTrack, &run<actionUnTrack>},
      {&actions::update, &run<actionUpdate>},       {&actions::validate, &run<actionValidate>},
      {&actions::version, &run<actionVersion>},     {&actions::assign, &runAssignSequence},
      {&actions::mergeTool, &runMergeToolSequence}, {&actions::push, &runPushSequence},
      {&actions::transport, &runTransportSequence}, {&actions::unAssign, &runUnAssignSequence},
  };
  const zqtc::string anAction = getParameterValue(parameters::action());
  for (const Dispatch& anEntry : kDispatch) {
    if (matchesIgnoreCase(anEntry.itsAction(), anAction)) {
      anEntry.itsRun();
      return;
    }
  }
  run<actionHelp>();
}
