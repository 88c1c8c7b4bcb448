// The repository tool's small text routines and its one failure path.
//
// Every failure of the tool is raised through utils::assertionFailed: a
// zqtc::logic_error with error code 100 whose rendered message is exactly
// the text the caller wrote into its message stream. The text routines work
// on bytes; case folding changes ASCII letters only, whatever the process
// locale (basisclient/ascii_case.h). None of them keeps state.
#pragma once

#include <cstdint>

#include "zqt/base/sstream.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace utils {

// The error code of the tool's logic errors.
inline constexpr std::int32_t logicErrorCode = 100;

// Raises the tool's logic error raised at theFile:theLine whose message is
// the text of theMessage (every character shown as written: '$' and '\' are
// not template syntax here). With a null condition text the message is
// empty. Never returns.
[[noreturn]] void assertionFailed(const char* theCondition, const char* theFile, int theLine,
                                  zqtc_adp::stringstream& theMessage);

// True when both have the same length and all bytes are equal but for the
// case of ASCII letters.
bool equalsIgnoreCase(const zqtc::string& theFirst, const zqtc::string& theSecond) noexcept;
// A copy with every ASCII letter in upper case; other bytes stay.
zqtc::string toUpper(const zqtc::string& theText);
// A copy without the trailing run of blanks, line feeds, carriage returns
// and tabs.
zqtc::string trimRight(const zqtc::string& theText);
// Appends the pieces of theText between occurrences of theDelimiter to
// theParts: "a//b" gives a, "", b; "/a" gives "", a; "a/" gives only a; the
// empty text gives nothing.
void split(const zqtc::string& theText, char theDelimiter, zqtc::vector<zqtc::string>& theParts);
// Replaces theResult by theParts with theSeparator between neighbours.
void join(const zqtc::vector<zqtc::string>& theParts, char theSeparator, zqtc::string& theResult);

}  // namespace utils

// Raises the tool's logic error with the streamed message, for example
//   KELP_FAIL("it != end", "The parameter: " << aName << " is not supported");
#define KELP_FAIL(condition, streamed)                                      \
  do {                                                                      \
    zqtc_adp::stringstream aFailureMessage;                                 \
    aFailureMessage << streamed;                                            \
    utils::assertionFailed(condition, __FILE__, __LINE__, aFailureMessage); \
  } while (false)
