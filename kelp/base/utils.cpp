#include "kelp/base/utils.h"

#include <cstdlib>

#include "basisclient/ascii_case.h"
#include "basisclient/text.h"
#include "kelp/base/interruption.h"
#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/run_logs.h"
#include "zqt/base/exception.h"
#include "zqt/base/iostream.h"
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

void assertionFailed(const char* theCondition, const char* theFile, int theLine,
                     zqtc_adp::stringstream& theMessage, const zqtc::exception& theCause) {
  zqtc::string aText;
  if (theCondition != nullptr) aText = theMessage.str();
  const zqtc::string aTemplate = literalTemplate(aText);
  zqtc::logic_error anError(theFile, theLine, logicErrorCode, aTemplate.c_str());
  anError << theCause;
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

std::int32_t leadingNumber(const zqtc::string& theText) noexcept {
  const long long aValue = std::strtoll(theText.c_str(), nullptr, 10);
  return aValue > 2147483647LL    ? 2147483647
         : aValue < -2147483648LL ? -2147483647 - 1
                                  : static_cast<std::int32_t>(aValue);
}

bool isPositiveInteger(const zqtc::string& theText) noexcept {
  if (theText.empty()) return false;
  for (char aChar : theText) {
    if (aChar < '0' || aChar > '9') return false;
  }
  return true;
}

bool endsWith(const zqtc::string& theText, char theChar) noexcept {
  return !theText.empty() && theText[theText.size() - 1] == theChar;
}

zqtc::pair<zqtc::string, zqtc::string> splitFirst(const zqtc::string& theText, char theSeparator) {
  bool anOpenQuote = false;
  for (zqtc::string::size_type i = 0; i < theText.size(); ++i) {
    const char aChar = theText[i];
    if (aChar == '"') {
      anOpenQuote = !anOpenQuote;
    } else if (aChar == theSeparator && !anOpenQuote) {
      return zqtc::pair<zqtc::string, zqtc::string>(zqtc::string(theText.data(), i),
                                                    theText.substr(i + 1));
    }
  }
  if (anOpenQuote) KELP_FAIL("!aOpenQuote", "Unclosed quote: " << theText);
  return zqtc::pair<zqtc::string, zqtc::string>(theText, zqtc::string());
}

zqtc::string replaceAll(const zqtc::string& theText, const zqtc::string& theFrom,
                        const zqtc::string& theTo) {
  zqtc::string aResult(theText);
  if (theFrom.empty()) return aResult;
  for (zqtc::string::size_type aPosition = aResult.find(theFrom); aPosition != zqtc::string::npos;
       aPosition = aResult.find(theFrom, aPosition + theTo.size())) {
    aResult.replace(aPosition, theFrom.size(), theTo);
  }
  return aResult;
}

zqtc::string quote(const zqtc::string& theText) { return "\"" + theText + "\""; }

zqtc::string toString(std::int32_t theValue) {
  zqtc_adp::stringstream aText;
  aText << theValue;
  return aText.str();
}

RCP<zqtc::string> toUTF8(const zqtc::string& theText) {
  RCP<zqtc::string> aResult(new zqtc::string());
  aResult->reserve(theText.size());
  for (char aChar : theText) {
    const auto aByte = static_cast<unsigned char>(aChar);
    if (aByte < 0x80) {
      aResult->push_back(aChar);
    } else {
      aResult->push_back(static_cast<char>(0xC0 | (aByte >> 6)));
      aResult->push_back(static_cast<char>(0x80 | (aByte & 0x3F)));
    }
  }
  return aResult;
}

namespace {

// The byte as the UTF-8 messages show it: the byte itself, then its value
// in lower-case hexadecimal in a field of two characters filled with
// blanks.
zqtc::string describeByte(unsigned char theByte) {
  static const char kDigits[] = "0123456789abcdef";
  zqtc::string aText;
  aText.push_back(static_cast<char>(theByte));
  aText.append("\" 0x");
  aText.push_back(theByte < 0x10 ? ' ' : kDigits[theByte >> 4]);
  aText.push_back(kDigits[theByte & 0x0F]);
  return aText;
}

}  // namespace

RCP<zqtc::string> fromUTF8(const zqtc::string& theText) {
  RCP<zqtc::string> aResult(new zqtc::string());
  aResult->reserve(theText.size());
  Latin1FromUTF8().convert(theText.data(), theText.size(), *aResult);
  return aResult;
}

void Latin1FromUTF8::convert(const char* theBytes, std::size_t theCount, zqtc::string& theOut) {
  for (std::size_t i = 0; i < theCount; ++i) {
    const char aChar = theBytes[i];
    const auto aByte = static_cast<unsigned char>(aChar);
    if (itsContinuationDue) {
      if ((aByte & 0xC0) != 0x80) {
        KELP_FAIL("(aByte & 0xC0) == 0x80",
                  "Invalid second UTF-8 byte (\"" << describeByte(aByte) << ")");
      }
      theOut.push_back(static_cast<char>(((itsLead << 6) | (aByte & 0x3Fu)) & 0xFFu));
      itsContinuationDue = false;
    } else if (aByte < 0x80) {
      theOut.push_back(aChar);
    } else if ((aByte & 0xE0) == 0xC0) {
      itsLead = aByte;
      itsContinuationDue = true;
    } else {
      KELP_FAIL("(aByte & 0xE0) == 0xC0",
                "Invalid UTF-8 start byte (\"" << describeByte(aByte) << ")");
    }
  }
}

bool askYesNo(const zqtc::string& theQuestion, bool theDefault, bool* theInputEnded) {
  const char* const aSuffix = theDefault ? " (Y/n): " : " (y/N): ";
  const bool aTrace = isParameterSet(parameters::trace());
  zqtc::cout() << theQuestion << aSuffix;
  zqtc::cout().flush();
  if (aTrace) {
    traceLog() << theQuestion << aSuffix;
    traceLog().flush();
  }
  zqtc::istream& anIn = zqtc::cin();
  try {
    sys::waitForConsoleInput();
  } catch (...) {
    zqtc::cout() << "\n";  // the question's line ends before the message
    zqtc::cout().flush();
    throw;
  }
  const auto aFirst = anIn.get();
  if (theInputEnded != nullptr) *theInputEnded = !anIn.good();
  bool anAnswer = false;
  if (aFirst == '\n') {
    anAnswer = theDefault;
  } else if (aFirst == 'y' || aFirst == 'Y') {
    anAnswer = true;
  }
  // One answer line per question: the rest of the typed line goes.
  for (auto aNext = aFirst; aNext != '\n' && anIn.good();) aNext = anIn.get();
  anIn.clear();
  return anAnswer;
}

void stripListNumbers(const zqtc::string& theText, zqtc::string& theOut) {
  // The states: 0 anywhere, 1-3 after "<", "<l", "<li", 4 after "<li>".
  int aState = 0;
  for (char aByte : theText) {
    if (aState == 4) {
      if (aByte >= '0' && aByte <= '9') continue;
      aState = 0;
      if (aByte == '*' || aByte == ')') continue;
      theOut.push_back(aByte);
      continue;
    }
    theOut.push_back(aByte);
    static const char kOpening[] = "<li>";
    aState = aByte == kOpening[aState] ? aState + 1 : 0;
  }
}

void writeHtmlPage(const zqtc::string& theBody, const zqtc::string& theTitle,
                   zqtc::string& theOut) {
  // The fixed parts are strings, not literals: appending a literal longer
  // than the inline buffer after a text of unknown length makes GCC -O3
  // warn of the in-place copy that the length check never takes.
  static const zqtc::string kHead(
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>\n");
  static const zqtc::string kStyle(
      "\n</title>\n<style type=\"text/css\">\n<!--\nli {margin-bottom: 8px;}\n"
      "pre {margin-bottom: 0;}\n//-->\n</style>\n</head>\n<body>\n");
  static const zqtc::string kEnd("\n</body>\n</html>");
  zqtc::string aPage(kHead);
  aPage.append(theTitle);
  aPage.append(kStyle);
  aPage.append(theBody);
  aPage.append(kEnd);
  stripListNumbers(aPage, theOut);
}

void stripTags(const zqtc::string& theText, zqtc::string& theOut) {
  bool anInTag = false;
  for (char aByte : theText) {
    if (anInTag) {
      if (aByte == '>') anInTag = false;
    } else if (aByte == '<') {
      anInTag = true;
    } else {
      theOut.push_back(aByte);
    }
  }
}

zqtc::allocator& getAllocator() {
  static const zqtc::allocator_ref anAllocator =
      zqtc::allocator::get_malloc_allocator().get_child("kelp");
  return *anAllocator;
}

CharBuf::CharBuf(std::uint64_t theSize)
    : itsCharPtr(static_cast<char*>(std::malloc(theSize == 0 ? 1 : theSize))), itsSize(theSize) {
  if (itsCharPtr == nullptr) {
    KELP_FAIL("itsCharPtr", "Could not allocate: " << theSize << " bytes.");
  }
}

CharBuf::~CharBuf() { std::free(itsCharPtr); }

}  // namespace utils

zqtc::string escapeRegExp(const zqtc::string& theText) {
  zqtc::string aResult;
  aResult.reserve(theText.size() + theText.size() / 4);
  for (char aChar : theText) {
    switch (aChar) {
      case '\\':
      case '.':
      case '(':
      case ')':
      case '[':
      case ']':
      case '{':
      case '}':
      case '*':
      case '+':
      case '?':
      case '^':
      case '$':
      case '|':
        aResult.push_back('\\');
        break;
      default:
        break;
    }
    aResult.push_back(aChar);
  }
  return aResult;
}
