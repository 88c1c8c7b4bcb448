// Change tracking's records (the header of a change, its contributors, the
// change with its entries) and the check results of activations and
// imports, read by the rules of record_members.h, with their printers.
// Check results carry a severity "1" DEBUG, "2" WARNING, "3" ERROR or "4"
// SUMMARY (exactly one character); results of any other severity are never
// printed, and of the known ones only ERROR without verbose.
#pragma once

#include <cstdint>

#include "kelp/json/json.h"
#include "kelp/objects/object_id.h"
#include "zqt/base/ostream.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace RepositoryAccess {

// Every member optional.
struct ChangeHeader {
  ChangeHeader() = default;
  explicit ChangeHeader(const json::Object& theObject);

  zqtc::string itsChangeId;     // "changeID"
  std::int32_t itsStatus = 0;   // "status": 0 undefined, 1 open, 2 released, 3 abandoned, 4 eoct
  zqtc::string itsDescription;  // "description"
  zqtc::string itsCreatedAt;    // "createdAt"
  zqtc::string itsCreatedBy;    // "createdBy"
  zqtc::string itsReleasedAt;   // "releasedAt"
  zqtc::string itsReleasedBy;   // "releasedBy"
};

// Every member optional; without "status" the status is 0 (undefined).
struct Contributor {
  Contributor() = default;
  explicit Contributor(const json::Object& theObject);

  zqtc::string itsUser;         // "user"
  std::int32_t itsStatus = 0;   // "status": 0 undefined, 1 open, 2 validated
  zqtc::string itsDescription;  // "description"
  zqtc::string itsValidatedAt;  // "validatedAt"
};

// The header members stand in the change's own object, beside the optional
// lists "entries" and "contributors".
struct Change {
  Change() = default;
  explicit Change(const json::Object& theObject);

  ChangeHeader itsHeader;
  zqtc::vector<objects::ObjectId> itsEntries;
  zqtc::vector<Contributor> itsContributors;
};

// Every member required.
struct CheckResult {
  CheckResult() = default;
  explicit CheckResult(const json::Object& theObject);

  objects::ObjectId itsObject;  // "object"
  zqtc::string itsErrorCode;    // "error-code"
  zqtc::string itsErrorMsg;     // "error-msg"
  zqtc::string itsLocation;     // "location"
  zqtc::string itsSeverity;     // "severity"
  zqtc::string itsTimestamp;    // "timestamp"
};

// The label lines of the record, then a flush.
void printChangeHeader(const ChangeHeader& theHeader, zqtc::ostream& theStream);
void printContributor(const Contributor& theContributor, zqtc::ostream& theStream);
// The sections chosen: "Change:" with the header, "Contributors:" with the
// contributors, and the entries' workspace files relative to the open
// workspace, each object once, in object id order.
void printChange(const Change& theChange, zqtc::ostream& theStream, bool theWithHeader,
                 bool theWithContributors, bool theWithEntries);
// Two lines, or nothing for an unknown severity.
void printCheckResult(const CheckResult& theResult, zqtc::ostream& theStream);
// The results in order: ERROR always, DEBUG, WARNING and SUMMARY only with
// theVerbose.
void printCheckResults(const zqtc::vector<CheckResult>& theResults, zqtc::ostream& theStream,
                       bool theVerbose);

}  // namespace RepositoryAccess
