// How the repository's records read their members (every scalar a JSON
// string): a required member through the getter, which fails when it is
// missing or not a string ("Could not find ..." or "The type of ... is not
// a string ..."); an optional one only when present, a member of the wrong
// type failing all the same; numbers as atoi reads them; a flag true
// exactly for the text "1". Lists are read element by element in order,
// the first element of the wrong kind ending the read ("The type is
// wrong").
#pragma once

#include <cstdint>

#include "kelp/json/json.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace RepositoryAccess {

const zqtc::string& requiredText(const json::Object& theObject, const char* theName);
// The member's text, or the empty text when it is absent.
zqtc::string optionalText(const json::Object& theObject, const char* theName);
std::int32_t requiredNumber(const json::Object& theObject, const char* theName);
// 0 when absent.
std::int32_t optionalNumber(const json::Object& theObject, const char* theName);
// False when absent.
bool optionalFlag(const json::Object& theObject, const char* theName);
bool has(const json::Object& theObject, const char* theName);
const json::Object& requiredObject(const json::Object& theObject, const char* theName);
const json::List& requiredList(const json::Object& theObject, const char* theName);

// Each element an object read by the record's constructor, appended.
template <class Record>
void readRecords(const json::List& theList, zqtc::vector<Record>& theRecords) {
  for (const json::Value& anElement : theList)
    theRecords.push_back(Record(json::asObject(anElement)));
}
template <class Record>
void readRecords(const json::Object& theObject, const char* theName,
                 zqtc::vector<Record>& theRecords) {
  readRecords(requiredList(theObject, theName), theRecords);
}
// As readRecords, nothing when the member is absent.
template <class Record>
void readOptionalRecords(const json::Object& theObject, const char* theName,
                         zqtc::vector<Record>& theRecords) {
  if (has(theObject, theName)) readRecords(theObject, theName, theRecords);
}
// Each element a string.
void readTexts(const json::List& theList, zqtc::vector<zqtc::string>& theTexts);
void readOptionalTexts(const json::Object& theObject, const char* theName,
                       zqtc::vector<zqtc::string>& theTexts);

// A label line: the 26-character label, the value and a line end.
void printLabel(zqtc::ostream& theStream, const char* theLabel, const zqtc::string& theValue);

}  // namespace RepositoryAccess
