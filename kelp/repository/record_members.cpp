#include "kelp/repository/record_members.h"

#include "kelp/objects/number_text.h"

namespace RepositoryAccess {

const zqtc::string& requiredText(const json::Object& theObject, const char* theName) {
  return json::getString(theObject, zqtc::string(theName));
}

zqtc::string optionalText(const json::Object& theObject, const char* theName) {
  return has(theObject, theName) ? requiredText(theObject, theName) : zqtc::string();
}

std::int32_t requiredNumber(const json::Object& theObject, const char* theName) {
  return objects::numberOfText(requiredText(theObject, theName));
}

std::int32_t optionalNumber(const json::Object& theObject, const char* theName) {
  return has(theObject, theName) ? requiredNumber(theObject, theName) : 0;
}

bool optionalFlag(const json::Object& theObject, const char* theName) {
  return has(theObject, theName) && requiredText(theObject, theName) == zqtc::string("1");
}

bool has(const json::Object& theObject, const char* theName) {
  return json::hasMember(theObject, zqtc::string(theName));
}

const json::Object& requiredObject(const json::Object& theObject, const char* theName) {
  return json::getObject(theObject, zqtc::string(theName));
}

const json::List& requiredList(const json::Object& theObject, const char* theName) {
  return json::getList(theObject, zqtc::string(theName));
}

void readTexts(const json::List& theList, zqtc::vector<zqtc::string>& theTexts) {
  for (const json::Value& anElement : theList) theTexts.push_back(json::asString(anElement));
}

void readOptionalTexts(const json::Object& theObject, const char* theName,
                       zqtc::vector<zqtc::string>& theTexts) {
  if (has(theObject, theName)) readTexts(requiredList(theObject, theName), theTexts);
}

void printLabel(zqtc::ostream& theStream, const char* theLabel, const zqtc::string& theValue) {
  theStream << theLabel << theValue << '\n';
}

}  // namespace RepositoryAccess
