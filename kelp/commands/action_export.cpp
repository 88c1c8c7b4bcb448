// The export command: the archive of a delivery unit (whole, or a patch
// from a point in time) or of its languages, written unchanged into the
// file the user named (replaced at once: written beside it and renamed),
// then the report of the file, the unit and the options on standard
// output, in traceLog with trace and in a log file with log.
#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/progress.h"
#include "kelp/base/sys.h"
#include "kelp/base/utils.h"
#include "kelp/commands/command.h"
#include "kelp/commands/command_values.h"
#include "kelp/commands/transport_report.h"
#include "kelp/connection/connection.h"
#include "kelp/operations/delivery_unit_archives.h"
#include "kelp/repository/history_records.h"
#include "kelp/workspace/workspace.h"

using namespace RepositoryAccess;

namespace {

using Copy = TransportReport::Copy;

// Fails, before anything is sent, when an export version is asked of a
// repository that cannot take one.
void requireExportVersionSupport(const zqtc::string& theExportVersion) {
  const std::int64_t aVersion = Connection::get().getRepositoryAPIVersion();
  if (!theExportVersion.empty() && aVersion < 12) {
    KELP_FAIL("aVersionForExport.empty() || aSetExportVersionSupport",
              "Failed to set export version (Repository API version 12 required; you have "
              "version "
                  << aVersion << ").");
  }
}

// The archive theExport asks the repository for: one call, during which the
// line says that the archive is on its way; hidden before the report.
template <class Export>
RCP<zqtc::string> receivedArchive(const Export& theExport) {
  Progress aProgress("Exporting", 1, "archives");
  aProgress.start();
  return theExport();
}

// The archive theExport receives, written unchanged into theFileName
// (replaced at once); fails, naming theWhat, when none came.
template <class Export>
RCP<zqtc::string> writtenArchive(const Export& theExport, const zqtc::string& theFileName,
                                 const char* theWhat) {
  const RCP<zqtc::string> aContent = receivedArchive(theExport);
  if (aContent.isNull()) {
    KELP_FAIL("!apContent.empty()", "Failed to get export " << theWhat << " content.");
  }
  sys::overwriteFile(theFileName, *aContent);
  return aContent;
}

// The report's lines of the options DU check and export version, each
// where it was given.
void addExportOptions(TransportReport& theReport, const zqtc::string& theDuCheck,
                      const zqtc::string& theExportVersion) {
  if (!theDuCheck.empty()) theReport.add("DU Check                : " + theDuCheck + "\n");
  if (!theExportVersion.empty())
    theReport.add("Export version          : " + theExportVersion + "\n");
}

void exportDeliveryUnit() {
  ExportDeliveryUnitArguments anArguments;
  anArguments.itsDeliveryUnit = getParameterValue(parameters::deliveryUnit());
  anArguments.itsVendor = getParameterValue(parameters::vendor());
  const zqtc::string aFileName = getParameterValue(parameters::fileName());
  anArguments.itsAlias = getParameterValue(parameters::alias());
  anArguments.itsFrom = getParameterValue(parameters::from());
  anArguments.itsTo = getParameterValue(parameters::to());
  anArguments.itsReleasedOnly = zqtc::string(isParameterSet(parameters::released()) ? "1" : "0");
  anArguments.itsDuCheck = getParameterValue(parameters::dUCheck());
  anArguments.itsVersion4Export = getParameterValue(parameters::exportVersion());
  requireExportVersionSupport(anArguments.itsVersion4Export);
  const bool aVerbose = isParameterSet(parameters::verbose());
  anArguments.itsExportSummary = zqtc::string(
      aVerbose || isParameterSet(parameters::trace()) || isParameterSet(parameters::log()) ? "1"
                                                                                           : "0");

  zqtc::string aName;
  zqtc::string aVendor;
  ExportSummary aSummary;
  const RCP<zqtc::string> aContent = writtenArchive(
      [&] { return repofun::exportDeliveryUnit(anArguments, aName, aVendor, aSummary); }, aFileName,
      "delivery unit");

  TransportReport aReport;
  aReport.add("\n--> File                : " + aFileName + " (" + decimalText(aContent->size()) +
              " bytes)\n");
  aReport.add("Delivery Unit           : " + aName + "\n");
  aReport.add("Vendor                  : " + aVendor + "\n");
  addExportOptions(aReport, anArguments.itsDuCheck, anArguments.itsVersion4Export);
  if (!anArguments.itsAlias.empty())
    aReport.add("Alias                   : " + anArguments.itsAlias + "\n");
  aReport.add("\n");
  aReport.add([&](zqtc::ostream& theStream, Copy theCopy) {
    if (theCopy != Copy::standardOutput || aVerbose) printExportSummary(aSummary, theStream);
  });
  aReport.add("Export successful.\n");
  aReport.writeLogFile(zqtc::string(anArguments.itsFrom.empty() ? "export_delivery_unit"
                                                                : "export_delivery_unit_patch") +
                           "_" + aName + "_" + aVendor,
                       "Export");
  aReport.print();
}

void exportLanguages() {
  ExportLanguagesArguments anArguments;
  anArguments.itsDeliveryUnit = getParameterValue(parameters::deliveryUnit());
  anArguments.itsVendor = getParameterValue(parameters::vendor());
  const zqtc::string aFileName = getParameterValue(parameters::fileName());
  getParameterValues(parameters::language(), anArguments.itsLanguages);
  anArguments.itsAlias = getParameterValue(parameters::alias());
  anArguments.itsDuCheck = getParameterValue(parameters::dUCheck());
  anArguments.itsVersion4Export = getParameterValue(parameters::exportVersion());
  requireExportVersionSupport(anArguments.itsVersion4Export);

  zqtc::string aName;
  zqtc::string aVendor;
  const RCP<zqtc::string> aContent =
      writtenArchive([&] { return repofun::exportLanguages(anArguments, aName, aVendor); },
                     aFileName, "languages");

  TransportReport aReport;
  aReport.add("\n--> File      : " + aFileName + " (" + decimalText(aContent->size()) +
              " bytes)\n");
  aReport.add("Delivery Unit : " + aName + "\n");
  aReport.add("Vendor        : " + aVendor + "\n");
  addExportOptions(aReport, anArguments.itsDuCheck, anArguments.itsVersion4Export);
  if (!anArguments.itsAlias.empty()) aReport.add("Alias         : " + anArguments.itsAlias + "\n");
  aReport.add("\nExport successful.\n");
  aReport.writeLogFile("export_languages_" + aName + "_" + aVendor, "Export");
  aReport.print();
}

}  // namespace

void RepositoryAccess::actionExport::execute() {
  WorkSpace::openWorkSpace(false);
  Connection::connect();
  const SharedString aWhat = getParameter(parameters::what());
  if (matchesKeyword(aWhat, whats::deliveryUnit())) {
    exportDeliveryUnit();
  } else if (matchesKeyword(aWhat, whats::languages())) {
    exportLanguages();
  }
}
