// The engine beside std::regex (ECMAScript, multiline) over one table of
// patterns, texts and outcomes (testdata/match_cases.tsv); Python's re
// checks the same table (kelp/tests/regexp_python_reference.py). Each row
// names the references that implement its rule; the engine must give the
// row's outcome always.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "kelp/base/testing/case_table.h"
#include "kelp/regexp/regex.h"
#include "zqt/base/allocator.h"
#include "zqt/base/zqt_except.h"

namespace {

const char* const kErrorNames[] = {
    "error_collate",   "error_ctype",      "error_escape",   "error_backref", "error_brack",
    "error_paren",     "error_brace",      "error_badbrace", "error_range",   "error_space",
    "error_badrepeat", "error_complexity", "error_stack",    "error_parse",   "error_syntax"};

// The outcome and groups in the table's words.
std::vector<std::string> engineOutcome(const std::string& thePattern, const std::string& theText) {
  zqtc::allocator& anAllocator = zqtc::allocator::get_default();
  try {
    const zqt::regex anExpression(thePattern.data(), thePattern.size(), anAllocator);
    zqt::smatch aMatch(anAllocator);
    if (!zqt::regex_match(theText.data(), theText.data() + theText.size(), aMatch, anExpression,
                          anAllocator)) {
      return {"nomatch"};
    }
    std::vector<std::string> anOutcome{"match"};
    for (std::size_t i = 1; i < aMatch.size(); ++i) {
      anOutcome.push_back(aMatch[i].matched ? std::string(aMatch[i].first, aMatch[i].length())
                                            : "(unset)");
    }
    return anOutcome;
  } catch (const zqtc::regex_error& anError) {
    const auto aNumber = static_cast<std::size_t>(anError.error_number());
    return {aNumber < std::size(kErrorNames) ? kErrorNames[aNumber] : "error_unknown"};
  }
}

// std::regex's outcome; its error numbers differ from the engine's, so a
// compile error is compared as an error only.
std::vector<std::string> standardOutcome(const std::string& thePattern,
                                         const std::string& theText) {
  try {
    const std::regex anExpression(thePattern, std::regex::ECMAScript | std::regex::multiline);
    std::smatch aMatch;
    if (!std::regex_match(theText, aMatch, anExpression)) return {"nomatch"};
    std::vector<std::string> anOutcome{"match"};
    for (std::size_t i = 1; i < aMatch.size(); ++i) {
      anOutcome.push_back(aMatch[i].matched ? aMatch[i].str() : "(unset)");
    }
    return anOutcome;
  } catch (const std::regex_error&) {
    return {"error"};
  }
}

std::string shown(const std::vector<std::string>& theOutcome) {
  std::string aText;
  for (const std::string& aField : theOutcome) aText += "[" + aField + "]";
  return aText;
}

TEST(RegexDifferentialTest, TableAgainstEngineAndStandardLibrary) {
  const std::vector<kelp_testing::TableLine> aLines = kelp_testing::readTable(
      std::string(CALDER_SOURCE_DIR) + "/kelp/regexp/testdata/match_cases.tsv");
  ASSERT_GT(aLines.size(), 150u);
  for (const kelp_testing::TableLine& aLine : aLines) {
    ASSERT_GE(aLine.itsFields.size(), 4u) << "line " << aLine.itsNumber;
    const std::string& aReferences = aLine.itsFields[0];
    const std::string& aPattern = aLine.itsFields[1];
    const std::string& aText = aLine.itsFields[2];
    const std::vector<std::string> anExpected(aLine.itsFields.begin() + 3, aLine.itsFields.end());
    SCOPED_TRACE(testing::Message()
                 << "line " << aLine.itsNumber << ": /" << aPattern << "/ on \"" << aText << "\"");
    EXPECT_EQ(shown(engineOutcome(aPattern, aText)), shown(anExpected));
    if (aReferences.find('S') != std::string::npos) {
      const bool anError = anExpected[0].starts_with("error_");
      EXPECT_EQ(shown(standardOutcome(aPattern, aText)),
                anError ? std::string("[error]") : shown(anExpected))
          << "std::regex";
    }
  }
}

}  // namespace
