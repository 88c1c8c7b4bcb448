#include "kelp/regexp/reg_exp.h"

#include "kelp/base/utils.h"
#include "zqt/base/stdexcept.h"
#include "zqt/base/zqt_except.h"

RegExp::RegExp(const zqtc::string& thePattern)
    : itsRegExp(new zqt::regex(thePattern.data(), thePattern.size(), utils::getAllocator())),
      itsPattern(thePattern) {}

bool RegExp::matches(const zqtc::string& theText) const {
  zqt::smatch aMatch(utils::getAllocator());
  return zqt::regex_match(theText.data(), theText.data() + theText.size(), aMatch, *itsRegExp,
                          utils::getAllocator());
}

zqtc::string RegExp::getSubMatch(const zqtc::string& theText, std::uint32_t theGroup) const {
  zqt::smatch aMatch(utils::getAllocator());
  if (!zqt::regex_match(theText.data(), theText.data() + theText.size(), aMatch, *itsRegExp,
                        utils::getAllocator())) {
    KELP_FAIL("zqt::regex_match(theString, aSmatch, *itsRegExp, ALLOC)",
              "String: " << theText << " does not match.");
  }
  if (theGroup == 0) KELP_FAIL("thePosition > 0", "Invalid position");
  if (theGroup >= aMatch.size()) {
    zqtc::throw_out_of_range(__FILE__, __LINE__, theGroup, 0, aMatch.size());
  }
  return aMatch[theGroup].str();
}
