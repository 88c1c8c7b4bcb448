#include "kelp/command_line/utils.h"

#include "basisclient/ascii_case.h"
#include "basisclient/text.h"
#include "zqt/base/exception.h"
#include "zqt/base/stdexcept.h"

namespace utils {

namespace {

// The message as a template that renders to exactly `theText`: '\' and '$'
// are made literal.
zqtc::string literalTemplate(const zqtc::string& theText) {
  zqtc::string aTemplate;
  aTemplate.reserve(theText.size() + 8);
  for (char aChar : theText) {
    if (aChar == '\\' || aChar == '$') aTemplate.push_back('\\');
    aTemplate.push_back(aChar);
  }
  return aTemplate;
}

}  // namespace

void assertionFailed(const char* theCondition, const char* theFile, int theLine,
                     zqtc_adp::stringstream& theMessage) {
  zqtc::string aText;
  if (theCondition != nullptr) aText = theMessage.str();
  const zqtc::string aTemplate = literalTemplate(aText);
  zqtc::logic_error anError(theFile, theLine, logicErrorCode, aTemplate.c_str());
  zqtc::raise_exception(anError);
}

void rcpNullPointer() { KELP_FAIL("itsPointer", "RCP nullpointer exception"); }

bool equalsIgnoreCase(const zqtc::string& theFirst, const zqtc::string& theSecond) noexcept {
  return theFirst.size() == theSecond.size() &&
         Basis::memcasecmp(theFirst.data(), theSecond.data(), theFirst.size()) == 0;
}

zqtc::string toUpper(const zqtc::string& theText) {
  zqtc::string aResult;
  aResult.reserve(theText.size());
  for (char aChar : theText) {
    aResult.push_back(Basis::toUpperASCII(aChar));
  }
  return aResult;
}

zqtc::string trimRight(const zqtc::string& theText) {
  zqtc::string::size_type aLength = theText.size();
  while (aLength > 0) {
    const char aChar = theText[aLength - 1];
    if (aChar != ' ' && aChar != '\n' && aChar != '\r' && aChar != '\t') break;
    --aLength;
  }
  return zqtc::string(theText.data(), aLength);
}

void split(const zqtc::string& theText, char theDelimiter, zqtc::vector<zqtc::string>& theParts) {
  zqtc::string::size_type aStart = 0;
  while (aStart < theText.size()) {
    zqtc::string::size_type anEnd = theText.find(theDelimiter, aStart);
    if (anEnd == zqtc::string::npos) anEnd = theText.size();
    theParts.push_back(zqtc::string(theText.data() + aStart, anEnd - aStart));
    aStart = anEnd + 1;
  }
}

void join(const zqtc::vector<zqtc::string>& theParts, char theSeparator, zqtc::string& theResult) {
  zqtc::string aResult;
  for (zqtc::vector<zqtc::string>::size_type i = 0; i < theParts.size(); ++i) {
    if (i != 0) aResult.push_back(theSeparator);
    aResult.append(theParts[i]);
  }
  theResult = aResult;
}

}  // namespace utils
