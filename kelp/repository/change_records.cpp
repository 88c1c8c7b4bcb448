#include "kelp/repository/change_records.h"

#include "kelp/regexp/name_patterns.h"
#include "kelp/repository/record_members.h"
#include "kelp/workspace/workspace.h"
#include "zqt/base/set.h"

namespace RepositoryAccess {

namespace {

void printStatus(zqtc::ostream& theStream, std::int32_t theStatus, const char* const* theNames,
                 std::int32_t theNameCount) {
  theStream << "Status                  : ";
  if (theStatus >= 0 && theStatus < theNameCount)
    theStream << theNames[theStatus];
  else
    theStream << theStatus;
  theStream << '\n';
}

// The severity's name, or nullptr for an unknown one.
const char* severityName(const zqtc::string& theSeverity) {
  if (theSeverity.size() != 1) return nullptr;
  switch (theSeverity[0]) {
    case '1':
      return "DEBUG";
    case '2':
      return "WARNING";
    case '3':
      return "ERROR";
    case '4':
      return "SUMMARY";
    default:
      return nullptr;
  }
}

}  // namespace

ChangeHeader::ChangeHeader(const json::Object& theObject)
    : itsChangeId(optionalText(theObject, "changeID")),
      itsStatus(optionalNumber(theObject, "status")),
      itsDescription(optionalText(theObject, "description")),
      itsCreatedAt(optionalText(theObject, "createdAt")),
      itsCreatedBy(optionalText(theObject, "createdBy")),
      itsReleasedAt(optionalText(theObject, "releasedAt")),
      itsReleasedBy(optionalText(theObject, "releasedBy")) {}

Contributor::Contributor(const json::Object& theObject)
    : itsUser(optionalText(theObject, "user")),
      itsStatus(optionalNumber(theObject, "status")),
      itsDescription(optionalText(theObject, "description")),
      itsValidatedAt(optionalText(theObject, "validatedAt")) {}

Change::Change(const json::Object& theObject) : itsHeader(theObject) {
  readOptionalRecords(theObject, "entries", itsEntries);
  readOptionalRecords(theObject, "contributors", itsContributors);
}

CheckResult::CheckResult(const json::Object& theObject)
    : itsObject(requiredObject(theObject, "object")),
      itsErrorCode(requiredText(theObject, "error-code")),
      itsErrorMsg(requiredText(theObject, "error-msg")),
      itsLocation(requiredText(theObject, "location")),
      itsSeverity(requiredText(theObject, "severity")),
      itsTimestamp(requiredText(theObject, "timestamp")) {}

void printChangeHeader(const ChangeHeader& theHeader, zqtc::ostream& theStream) {
  static const char* const aNames[] = {"0 (undefined)", "1 (open)", "2 (released)", "3 (abandoned)",
                                       "4 (eoct)"};
  printLabel(theStream, "Change ID               : ", theHeader.itsChangeId);
  printStatus(theStream, theHeader.itsStatus, aNames, 5);
  printLabel(theStream, "Description             : ", theHeader.itsDescription);
  printLabel(theStream, "Created at              : ", theHeader.itsCreatedAt);
  printLabel(theStream, "Created by              : ", theHeader.itsCreatedBy);
  printLabel(theStream, "Released at             : ", theHeader.itsReleasedAt);
  printLabel(theStream, "Released by             : ", theHeader.itsReleasedBy);
  theStream.flush();
}

void printContributor(const Contributor& theContributor, zqtc::ostream& theStream) {
  static const char* const aNames[] = {"0 (undefined)", "1 (open)", "2 (validated)"};
  printLabel(theStream, "User                    : ", theContributor.itsUser);
  printStatus(theStream, theContributor.itsStatus, aNames, 3);
  printLabel(theStream, "Description             : ", theContributor.itsDescription);
  printLabel(theStream, "Validated at            : ", theContributor.itsValidatedAt);
  theStream.flush();
}

void printChange(const Change& theChange, zqtc::ostream& theStream, bool theWithHeader,
                 bool theWithContributors, bool theWithEntries) {
  if (theWithHeader) {
    theStream << "Change:\n";
    printChangeHeader(theChange.itsHeader, theStream);
    theStream << '\n';
  }
  if (theWithContributors) {
    theStream << "Contributors:\n";
    if (theChange.itsContributors.empty()) theStream << "(no contributors)\n";
    for (const Contributor& aContributor : theChange.itsContributors)
      printContributor(aContributor, theStream);
    theStream << '\n';
  }
  if (theWithEntries) {
    zqtc::set<objects::ObjectId> anEntries(theChange.itsEntries.begin(),
                                           theChange.itsEntries.end());
    const WorkSpace& aWorkSpace = *WorkSpace::getWorkSpace();
    for (const objects::ObjectId& anEntry : anEntries) {
      zqtc::string aRelative;
      aWorkSpace.toRelativeFileName(anEntry.getWorkSpaceFileName(), aRelative);
      theStream << aRelative << '\n';
    }
  }
}

void printCheckResult(const CheckResult& theResult, zqtc::ostream& theStream) {
  const char* aName = severityName(theResult.itsSeverity);
  if (aName == nullptr) return;
  const bool aSummary = theResult.itsSeverity[0] == '4';
  const objects::ObjectId& anObject = theResult.itsObject;
  theStream << "ACTIVATION " << aName;
  if (!aSummary) {
    theStream << ": object: \"";
    if (!anObject.getName().empty() || !anObject.getSuffix().empty())
      theStream << anObject.getName() << '.' << anObject.getSuffix();
    theStream << "\", package: \"" << anObject.getPackage() << '"';
  }
  theStream << ", timestamp: " << theResult.itsTimestamp;
  if (!theResult.itsLocation.empty()) theStream << ", location: " << theResult.itsLocation;
  theStream << '\n';
  theStream.flush();
  if (aSummary) {
    theStream << theResult.itsErrorMsg << '\n';
    theStream.flush();
    return;
  }
  theStream << anObject.getWorkSpaceFileName();
  if (checkMessageLinePattern().matches(theResult.itsErrorMsg))
    theStream << " (" << checkMessageLinePattern().getSubMatch(theResult.itsErrorMsg, 1) << ')';
  theStream << ": code " << theResult.itsErrorCode << ": " << theResult.itsErrorMsg << '\n';
  theStream.flush();
}

void printCheckResults(const zqtc::vector<CheckResult>& theResults, zqtc::ostream& theStream,
                       bool theVerbose) {
  for (const CheckResult& aResult : theResults) {
    const char* aName = severityName(aResult.itsSeverity);
    if (aName == nullptr) continue;
    if (theVerbose || aResult.itsSeverity[0] == '3') printCheckResult(aResult, theStream);
  }
}

}  // namespace RepositoryAccess
