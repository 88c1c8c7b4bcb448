// The object listings of the list command: the active objects that match
// the package, object and suffix patterns, the inactive objects of one
// repository workspace, and the activated versions of objects named by
// their workspace files. The objects of the first two are written as the
// repository's reply hands them out, one line each, in its order.
#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/progress.h"
#include "kelp/base/run_logs.h"
#include "kelp/commands/command_values.h"
#include "kelp/commands/inactive_object_printer.h"
#include "kelp/commands/list_variants.h"
#include "kelp/commands/listing_output.h"
#include "kelp/commands/workspace_command_support.h"
#include "kelp/connection/connection.h"
#include "kelp/objects/object_id.h"
#include "kelp/operations/object_search.h"
#include "kelp/repository/history_records.h"
#include "kelp/workspace/package_names.h"
#include "kelp/workspace/workspace.h"
#include "zqt/base/sstream.h"

using namespace RepositoryAccess;
using workspace_commands::relativeName;

namespace {

struct NamePatterns {
  zqtc::string itsPackage;
  zqtc::string itsName;
  zqtc::string itsSuffix;
};

// An object or suffix pattern: the empty text any ("*"), "__empty__" the
// empty one.
zqtc::string namePattern(const zqtc::string& theValue) {
  if (theValue.empty()) return zqtc::string("*");
  if (theValue == "__empty__") return zqtc::string();
  return theValue;
}

NamePatterns namePatterns() {
  NamePatterns aPatterns;
  const zqtc::string& aPackage = getParameterValue(parameters::package());
  if (!aPackage.empty()) normalizePackage(aPackage, aPatterns.itsPackage);
  aPatterns.itsName = namePattern(getParameterValue(parameters::object()));
  aPatterns.itsSuffix = namePattern(getParameterValue(parameters::suffix()));
  return aPatterns;
}

class ActiveObjectLines : public repofun::ObjectVisitor {
 public:
  void visit(const objects::ObjectId& theObject) override {
    const objects::ObjectMetaData& aMetaData = theObject.getMetaData();
    itsOutput << "\t" << relativeName(theObject.getWorkSpaceFileName()) << " (version #"
              << aMetaData.itsVersionId << ")";
    if (!aMetaData.itsChangeNumber.empty() && !(aMetaData.itsChangeNumber == "0"))
      itsOutput << " (change number #" << aMetaData.itsChangeNumber << ", released "
                << aMetaData.itsReleasedAt << ")";
    if (aMetaData.itsObjectStatus == "1") itsOutput << " broken";
    itsOutput << "\n";
  }
  void end() { itsOutput.end(); }

 private:
  ListingOutput itsOutput;
};

// Both copies of each line as it comes; each printer reads the advanced
// mode itself.
class InactiveObjectLines : public repofun::ObjectVisitor {
 public:
  InactiveObjectLines() : itsOutputPrinter(itsOutput.toOutput()), itsTracePrinter(traceLog()) {}
  void visit(const objects::ObjectId& theObject) override {
    itsOutputPrinter.print(theObject);
    if (itsOutput.tracing()) itsTracePrinter.print(theObject);
  }
  void end() { itsOutput.end(); }

 private:
  ListingOutput itsOutput;
  workspace_commands::InactiveObjectPrinter itsOutputPrinter;
  workspace_commands::InactiveObjectPrinter itsTracePrinter;
};

}  // namespace

namespace list_variants {

void activeObjects() {
  const NamePatterns aPatterns = namePatterns();
  ActiveObjectLines aLines;
  repofun::findObjects(Session(), aPatterns.itsPackage, aPatterns.itsName, aPatterns.itsSuffix,
                       aLines);
  aLines.end();
}

void inactiveObjects() {
  const NamePatterns aPatterns = namePatterns();
  zqtc::string anOwner = getParameterValue(parameters::inactiveWorkSpaceUser());
  if (anOwner.empty()) anOwner = Connection::get().getCurrentUser();
  zqtc::string aWorkSpace = getParameterValue(parameters::inactiveWorkSpace());
  if (aWorkSpace.empty()) aWorkSpace = WorkSpace::getWorkSpace()->getWorkSpaceName();
  InactiveObjectLines aLines;
  repofun::listInactiveObjects(Session(anOwner, aWorkSpace), aPatterns.itsPackage,
                               aPatterns.itsName, aPatterns.itsSuffix, aLines);
  aLines.end();
}

void history() {
  const zqtc::vector<zqtc::string> aFileNames = parameterValues(parameters::object());
  // One request per object; the line is hidden while the object's lines are
  // written.
  Progress aProgress("Listing history", aFileNames.size());
  aProgress.start();
  for (const zqtc::string& aFileName : aFileNames) {
    const objects::ObjectId anObject(aFileName);
    zqtc::vector<HistoryEntry> anEntries;
    repofun::listHistory(anObject, anEntries);
    aProgress.hide();
    ListingOutput anOutput;
    zqtc::ostream* aTrace = anOutput.toTrace();
    if (anEntries.empty()) {
      const zqtc::string aNote =
          "No historic versions for \"" + relativeName(anObject.getWorkSpaceFileName()) + "\"\n";
      anOutput.toOutput() << "\n" << aNote;
      if (aTrace != nullptr) *aTrace << aNote;
    } else {
      anOutput.toOutput() << "\nHistoric versions:\n";
      if (aTrace != nullptr) *aTrace << "Historic versions:\n";
      for (const HistoryEntry& anEntry : anEntries) {
        zqtc_adp::stringstream aLine;
        printHistoryEntry(anEntry, aLine);
        anOutput << aLine.str();
      }
    }
    anOutput.end();
    aProgress.step();
  }
}

}  // namespace list_variants
