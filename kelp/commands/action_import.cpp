// The import command: delivery-unit archives (together in one call when
// the repository takes several and the user did not forbid it, else one
// call each) and language archives (one call each) sent from the named
// files, with the check results and a report per call on standard output,
// in traceLog with trace and in a log file with log. A refused import is
// reported on standard error and sets the exit code to 1; the command goes
// on with the next file.
#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/progress.h"
#include "kelp/base/run_logs.h"
#include "kelp/base/utils.h"
#include "kelp/commands/command.h"
#include "kelp/commands/command_values.h"
#include "kelp/commands/transport_report.h"
#include "kelp/connection/connection.h"
#include "kelp/objects/object_metadata.h"
#include "kelp/operations/delivery_unit_archives.h"
#include "kelp/repository/change_records.h"
#include "kelp/repository/history_records.h"
#include "kelp/workspace/workspace.h"
#include "zqt/base/iostream.h"

using namespace RepositoryAccess;

namespace {

using Copy = TransportReport::Copy;

// The value of theName, or theDefault when it is empty.
zqtc::string valueOr(const SharedString& theName, const char* theDefault) {
  const zqtc::string& aValue = getParameterValue(theName);
  return aValue.empty() ? zqtc::string(theDefault) : aValue;
}

// The open workspace's name as the reports show it: empty for the
// repository's workspace without a name and outside a workspace.
zqtc::string workSpaceName() {
  return objects::repositoryWorkSpaceName(WorkSpace::getWorkSpace()->getWorkSpaceName());
}

bool succeeded(const repofun::ReplyError& theError) {
  return theError.itsErrorCode == zqtc::string("0") ||
         theError.itsErrorCode == zqtc::string("40137");
}

// The failure line on standard error at once, the exit code, and the same
// text in traceLog and the log copy.
void reportFailure(const repofun::ReplyError& theError, TransportReport& theReport) {
  const zqtc::string aText = "\nImport failed (" + theError.itsErrorCode +
                             "): " + theError.itsErrorMsg + ": " + theError.itsErrorArg + "\n";
  zqtc::cerr() << aText;
  zqtc::cerr().flush();
  exitCode = 1;
  theReport.add([&](zqtc::ostream& theStream, Copy theCopy) {
    if (theCopy != Copy::standardOutput) theStream << aText;
  });
}

void addCheckResults(const zqtc::vector<CheckResult>& theResults, TransportReport& theReport) {
  const bool aVerbose = isParameterSet(parameters::verbose());
  theReport.add([&](zqtc::ostream& theStream, Copy theCopy) {
    printCheckResults(theResults, theStream, theCopy == Copy::logFile || aVerbose);
  });
}

// The option lines from "Force Remove" to the second separator.
void addOptions(const ImportOptions& theOptions, const zqtc::string& theActivationId,
                TransportReport& theReport) {
  theReport.add("Force Remove            : " + theOptions.itsForceRemove + "\n");
  theReport.add("Auto Activate           : " + theOptions.itsAutoActivate + "\n");
  theReport.add("Activation mode         : " + theOptions.itsActivationMode + "\n");
  theReport.add("Only test import        : " + theOptions.itsOnlyTestImport + "\n");
  theReport.add("Determine Xrefs         : " + theOptions.itsDetermineXrefs + "\n");
  theReport.add("--\n");
  theReport.add("Activation ID           : " + theActivationId + "\n");
  theReport.add("--\n");
}

void addFileLine(const zqtc::string& theFile, std::uint64_t theSize, TransportReport& theReport) {
  theReport.add("\n--> File                : " + theFile + " (" + decimalText(theSize) +
                " bytes)\n");
}

// theProgress counts the files; it is hidden before anything is written.
void importOneFile(const zqtc::string& theFile, const ImportOptions& theOptions,
                   Progress& theProgress) {
  repofun::ReplyError anError;
  zqtc::string anActivationId;
  std::uint64_t aSize = 0;
  ImportSummary aSummary;
  zqtc::vector<CheckResult> aResults;
  repofun::importFile(theFile, theOptions, anError, anActivationId, aSize, aSummary, aResults);
  theProgress.hide();
  TransportReport aReport;
  addCheckResults(aResults, aReport);
  if (succeeded(anError)) {
    addFileLine(theFile, aSize, aReport);
    aReport.add("Workspace               : " + workSpaceName() + "\n");
    addOptions(theOptions, anActivationId, aReport);
    aReport.add([&](zqtc::ostream& theStream, Copy) { printImportSummary(aSummary, theStream); });
    aReport.add("\nImport successful.\n");
  } else {
    reportFailure(anError, aReport);
  }
  aReport.writeLogFile(zqtc::string("import_file"), "Import");
  aReport.print();
}

void importFilesTogether(const zqtc::vector<zqtc::string>& theFiles,
                         const ImportOptions& theOptions) {
  repofun::ReplyError anError;
  zqtc::string anActivationId;
  zqtc::vector<std::uint64_t> aSizes;
  MultipleImportSummary aSummaries;
  zqtc::vector<CheckResult> aResults;
  {
    // One call for all: nothing is done until its reply.
    Progress aProgress("Importing", theFiles.size(), "files");
    aProgress.start();
    repofun::importMultipleFiles(theFiles, theOptions, anError, anActivationId, aSizes, aSummaries,
                                 aResults);
  }
  TransportReport aReport;
  addCheckResults(aResults, aReport);
  if (succeeded(anError)) {
    aReport.add("\nWorkspace               : " + workSpaceName() + "\n");
    addOptions(theOptions, anActivationId, aReport);
    aReport.add("Revert count            : " + aSummaries.itsRevertCount + "\n");
    aReport.add("Import count            : " + aSummaries.itsImportCount + "\n");
    aReport.add("Activate count          : " + aSummaries.itsActivateCount + "\n");
    aReport.add("Delete count            : " + aSummaries.itsDeleteCount + "\n");
    for (std::size_t i = 0; i < theFiles.size(); ++i) {
      if (!(aSizes.size() > i)) KELP_FAIL("aSizes.size() > i", "Internal error");
      if (!(aSummaries.getImportHeaders().size() > i))
        KELP_FAIL("aImportSummaries.getImportHeaders().size() > i", "Internal error");
      addFileLine(theFiles[i], aSizes[i], aReport);
      aReport.add([&](zqtc::ostream& theStream, Copy) {
        printExportHeader(aSummaries.getImportHeaders()[i], theStream);
      });
    }
    aReport.add("\nImport successful.\n");
  } else {
    reportFailure(anError, aReport);
  }
  aReport.writeLogFile(zqtc::string("import_multiple_files"), "Import");
  aReport.print();
}

void importDeliveryUnits() {
  zqtc::vector<zqtc::string> aFiles;
  getParameterValues(parameters::fileName(), aFiles);
  ImportOptions anOptions;
  anOptions.itsForceRemove = valueOr(parameters::forceRemove(), "1");
  anOptions.itsAutoActivate = valueOr(parameters::autoActivate(), "1");
  anOptions.itsActivationMode = valueOr(parameters::activationMode(), "0");
  anOptions.itsOnlyTestImport = valueOr(parameters::onlyTestImport(), "0");
  anOptions.itsDetermineXrefs = valueOr(parameters::determineXrefs(), "0");
  if (aFiles.size() >= 2 && Connection::get().getRepositoryAPIVersion() >= 1 &&
      !isParameterSet(parameters::noMultiImport())) {
    importFilesTogether(aFiles, anOptions);
  } else {
    // A stop signal ends the import between two files (Progress::step).
    Progress aProgress("Importing", aFiles.size(), "files");
    aProgress.start();
    for (const zqtc::string& aFile : aFiles) {
      importOneFile(aFile, anOptions, aProgress);
      aProgress.step();
    }
  }
}

void importLanguages() {
  zqtc::vector<zqtc::string> aFiles;
  getParameterValues(parameters::fileName(), aFiles);
  const zqtc::string anOnlyTestImport = valueOr(parameters::onlyTestImport(), "0");
  // A stop signal ends the import between two files (Progress::step).
  Progress aProgress("Importing", aFiles.size(), "files");
  aProgress.start();
  for (const zqtc::string& aFile : aFiles) {
    repofun::ReplyError anError;
    std::uint64_t aSize = 0;
    ImportLanguageSummary aSummary;
    repofun::importLanguages(aFile, anOnlyTestImport, anError, aSize, aSummary);
    aProgress.hide();
    TransportReport aReport;
    if (succeeded(anError)) {
      addFileLine(aFile, aSize, aReport);
      aReport.add("Workspace               : " + workSpaceName() + "\n");
      aReport.add("Only test import        : " + anOnlyTestImport + "\n");
      aReport.add(
          [&](zqtc::ostream& theStream, Copy) { printImportLanguageSummary(aSummary, theStream); });
      aReport.add("\nImport successful.\n");
    } else {
      reportFailure(anError, aReport);
    }
    aReport.writeLogFile(zqtc::string("import_languages"), "Import");
    aReport.print();
    aProgress.step();
  }
}

}  // namespace

void RepositoryAccess::actionImport::execute() {
  WorkSpace::openWorkSpace(false);
  Connection::connect();
  const SharedString aWhat = getParameter(parameters::what());
  if (matchesKeyword(aWhat, whats::deliveryUnit())) {
    importDeliveryUnits();
  } else if (matchesKeyword(aWhat, whats::languages())) {
    importLanguages();
  }
}
