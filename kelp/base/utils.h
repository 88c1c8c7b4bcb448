// The repository tool's small text routines and its one failure path.
//
// Every failure of the tool is raised through utils::assertionFailed: a
// zqtc::logic_error with error code 100 whose rendered message is exactly
// the text the caller wrote into its message stream. The text routines work
// on bytes; case folding changes ASCII letters only, whatever the process
// locale (basisclient/ascii_case.h). None of them keeps state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kelp/base/rcp.h"
#include "zqt/base/allocator.h"
#include "zqt/base/exception.h"
#include "zqt/base/pair.h"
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
// The same failure with theCause's record chained to it as its cause.
[[noreturn]] void assertionFailed(const char* theCondition, const char* theFile, int theLine,
                                  zqtc_adp::stringstream& theMessage,
                                  const zqtc::exception& theCause);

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

// True when theText is not empty and every byte is a decimal digit.
bool isPositiveInteger(const zqtc::string& theText) noexcept;
// The leading decimal number of theText as the C library reads it (white
// space and a sign before the digits), cut to the 32-bit range at its
// ends; 0 when theText begins with no number.
std::int32_t leadingNumber(const zqtc::string& theText) noexcept;
// True when theText is not empty and its last byte is theChar.
bool endsWith(const zqtc::string& theText, char theChar) noexcept;
// theText cut at the first theSeparator that stands outside double quotes
// (a double quote flips the quoted state and stays in the text): the bytes
// before it and the bytes after it; without such a separator theText and
// the empty text. Fails with "Unclosed quote: " and theText when the text
// ends inside quotes and holds no separator outside them.
zqtc::pair<zqtc::string, zqtc::string> splitFirst(const zqtc::string& theText, char theSeparator);
// A copy with every occurrence of theFrom (not empty) replaced by theTo;
// the search goes on after the inserted text, which is never searched.
zqtc::string replaceAll(const zqtc::string& theText, const zqtc::string& theFrom,
                        const zqtc::string& theTo);
// theText between double quotes; nothing is escaped.
zqtc::string quote(const zqtc::string& theText);
// The decimal text of theValue, a '-' before a negative one.
zqtc::string toString(std::int32_t theValue);
// theText read as Latin-1 and written as UTF-8.
RCP<zqtc::string> toUTF8(const zqtc::string& theText);
// theText read as UTF-8 of one- and two-byte characters and written one
// byte per character (the low eight bits of a code above 0xFF). A byte
// that cannot start a character fails with "Invalid UTF-8 start byte
// (\"<byte>\" 0x<hex>)", a bad continuation with "Invalid second UTF-8
// byte (...)" (the value in lower-case hexadecimal, two characters, space
// filled); a lead byte at the end is dropped.
RCP<zqtc::string> fromUTF8(const zqtc::string& theText);
// fromUTF8 of a text that comes in pieces: a character may be split
// between two pieces. Each piece's result is appended to theOut; the same
// failures as fromUTF8, and a lead byte at the very end is dropped alike.
class Latin1FromUTF8 {
 public:
  void convert(const char* theBytes, std::size_t theCount, zqtc::string& theOut);

 private:
  bool itsContinuationDue = false;
  unsigned itsLead = 0;
};

// Asks theQuestion on standard output (and in traceLog with trace),
// followed by " (Y/n): " or " (y/N): ", and reads one answer line from
// standard input: an empty line gives theDefault, a first character 'y' or
// 'Y' yes, anything else (end of input included) no. The rest of the line
// is discarded; the answer is not logged. *theInputEnded, when given, tells
// whether standard input ended (or failed) before an answer was read.
bool askYesNo(const zqtc::string& theQuestion, bool theDefault, bool* theInputEnded = nullptr);
// Appends to theOut the HTML page with theTitle and theBody (the head with
// its style sheet, the body), passed through stripListNumbers.
void writeHtmlPage(const zqtc::string& theBody, const zqtc::string& theTitle, zqtc::string& theOut);
// Appends to theOut every byte of theText outside a tag ('<' up to and
// including the next '>'; an unclosed tag drops the rest).
void stripTags(const zqtc::string& theText, zqtc::string& theOut);
// Appends theText to theOut without the item numbers that follow "<li>": a
// run of digits after "<li>" is dropped, and so is a '*' or ')' that ends
// it.
void stripListNumbers(const zqtc::string& theText, zqtc::string& theOut);

// The tool's allocator: the child "kelp" of the process malloc allocator,
// made on first use and kept until the process ends. Compiled regular
// expressions and their matches take their memory from it.
zqtc::allocator& getAllocator();

// An owned, uninitialised buffer of a fixed size from the C library's heap
// (the framed bytes of repository requests and replies, shared through
// RCP). Not copied; the destructor frees the bytes.
class CharBuf {
 public:
  // Fails with "Could not allocate: " theSize " bytes." when the heap has
  // no memory.
  explicit CharBuf(std::uint64_t theSize);
  ~CharBuf();
  CharBuf(const CharBuf&) = delete;
  CharBuf& operator=(const CharBuf&) = delete;

  char* get() const noexcept { return itsCharPtr; }
  std::uint64_t getSize() const noexcept { return itsSize; }

 private:
  char* itsCharPtr;
  std::uint64_t itsSize;
};

}  // namespace utils

// A copy of theText in which every character that has a meaning in a
// regular expression (the backslash and . ( ) [ ] { } * + ? ^ $ |) is
// preceded by a backslash, so that the expression built from it matches
// exactly theText: a path embedded in a pattern matches only itself, also
// under a directory named "c++" or "a+b".
zqtc::string escapeRegExp(const zqtc::string& theText);

// Raises the tool's logic error with the streamed message, for example
//   KELP_FAIL("it != end", "The parameter: " << aName << " is not supported");
#define KELP_FAIL(condition, streamed)                                      \
  do {                                                                      \
    zqtc_adp::stringstream aFailureMessage;                                 \
    aFailureMessage << streamed;                                            \
    utils::assertionFailed(condition, __FILE__, __LINE__, aFailureMessage); \
  } while (false)
