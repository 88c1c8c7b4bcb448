// The tool's JSON reader: one token of look-ahead, no backtracking, string
// tokens referred to in place unless they hold an escape. A value read
// into no target is checked by the same rules and builds nothing: that is
// how a list left unread is checked.
#include <cstdlib>
#include <cstring>

#include "kelp/base/perf_trace.h"
#include "kelp/base/utils.h"
#include "kelp/json/json.h"

namespace json {

namespace {

bool isHexDigit(char theChar) {
  return (theChar >= '0' && theChar <= '9') || (theChar >= 'A' && theChar <= 'F') ||
         (theChar >= 'a' && theChar <= 'f');
}

unsigned hexValue(char theChar) {
  if (theChar >= '0' && theChar <= '9') return static_cast<unsigned>(theChar - '0');
  if (theChar >= 'A' && theChar <= 'F') return static_cast<unsigned>(theChar - 'A' + 10);
  return static_cast<unsigned>(theChar - 'a' + 10);
}

bool isDigit(char theChar) { return theChar >= '0' && theChar <= '9'; }

// The token kinds that are not the byte itself.
constexpr int kEnd = 0;
constexpr int kString = '"';
constexpr int kInteger = '0';
constexpr int kReal = '.';
constexpr int kTrue = 't';
constexpr int kFalse = 'f';
constexpr int kNull = 'n';
constexpr int kWord = 'w';

// The levels of a list left unread: inside the root object's list.
constexpr int kUnreadListDepth = 2;
// The lists of the root a parse leaves unread at most.
constexpr std::size_t kMostUnreadLists = 4;

// The state of one parse. The parse functions return 0 when the text
// holds a well-formed value; a null target reads it into nothing.
class Parser {
 public:
  // theDepth: the lists and objects open around the text.
  Parser(const char* theText, const char* theTextEnd, Allocator& theAllocator, int theDepth = 0)
      : itsTextEnd(theTextEnd),
        itsTokenEnd(theText),
        itsDepth(theDepth),
        itsAllocator(theAllocator) {}

  void nextToken();
  int parseObject(Object* theObject);
  int parseValue(Value* theValue);
  int token() const { return itsToken; }
  const char* tokenStart() const { return itsTokenStart; }
  // The root's members theLists names, when they are lists, are read into
  // nothing; unreadList(i) then is where the i-th starts (null: absent or
  // no list).
  void leaveUnread(const UnreadList* theLists, std::size_t theCount) {
    itsUnread = theLists;
    itsUnreadCount = theCount < kMostUnreadLists ? theCount : kMostUnreadLists;
  }
  const char* unreadList(std::size_t theIndex) const { return itsUnreadStarts[theIndex]; }

 private:
  int parseList(List* theList);
  void scanString();
  void scanNumber();
  void unescapeString(const char* theStart, const char* theEnd);

  const char* const itsTextEnd;
  const char* itsTokenStart = nullptr;
  const char* itsTokenEnd;
  int itsToken = kEnd;
  double itsReal = 0;
  std::int32_t itsInteger = 0;
  zqtc::string itsUnescaped;
  // The text of a string token: in the parsed text, or in itsUnescaped.
  const char* itsStringText = nullptr;
  std::size_t itsStringSize = 0;
  // Lists and objects open around the current token.
  int itsDepth;
  Allocator& itsAllocator;
  const UnreadList* itsUnread = nullptr;
  std::size_t itsUnreadCount = 0;
  const char* itsUnreadStarts[kMostUnreadLists] = {};
};

void Parser::nextToken() {
  const char* p = itsTokenEnd;
  while (p < itsTextEnd && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
  itsTokenStart = p;
  if (p == itsTextEnd || *p == '\0') {
    itsToken = kEnd;
    itsTokenEnd = p;
    return;
  }
  const char aChar = *p;
  if (aChar == '"') {
    scanString();
  } else if (isDigit(aChar) || aChar == '-' || aChar == '.') {
    scanNumber();
  } else if (aChar >= 'a' && aChar <= 'z') {
    const std::size_t aLeft = static_cast<std::size_t>(itsTextEnd - p);
    if (aLeft >= 4 && std::memcmp(p, "true", 4) == 0) {
      itsToken = kTrue;
      itsTokenEnd = p + 4;
    } else if (aLeft >= 5 && std::memcmp(p, "false", 5) == 0) {
      itsToken = kFalse;
      itsTokenEnd = p + 5;
    } else if (aLeft >= 4 && std::memcmp(p, "null", 4) == 0) {
      itsToken = kNull;
      itsTokenEnd = p + 4;
    } else {
      itsToken = kWord;
      itsTokenEnd = p + 1;
    }
  } else {
    itsToken = static_cast<unsigned char>(aChar);
    itsTokenEnd = p + 1;
  }
}

void Parser::scanString() {
  const char* const aStart = itsTokenStart + 1;
  const char* p = aStart;
  bool anEscaped = false;
  while (p < itsTextEnd && *p != '"') {
    if (*p == '\\' && p + 1 < itsTextEnd) {
      anEscaped = true;
      ++p;
    }
    ++p;
  }
  const char* aTextEnd;
  if (p < itsTextEnd) {
    aTextEnd = p;
    itsTokenEnd = p + 1;
  } else {
    // No closing quote: the bytes after the opening quote less the last.
    aTextEnd = itsTextEnd > aStart ? itsTextEnd - 1 : aStart;
    itsTokenEnd = itsTextEnd;
  }
  itsToken = kString;
  if (anEscaped) {
    unescapeString(aStart, aTextEnd);
  } else {
    itsStringText = aStart;
    itsStringSize = static_cast<std::size_t>(aTextEnd - aStart);
  }
}

void Parser::scanNumber() {
  const char* p = itsTokenStart;
  itsToken = kInteger;
  if (*p == '-') ++p;
  while (p < itsTextEnd && isDigit(*p)) ++p;
  if (p < itsTextEnd && *p == '.') {
    itsToken = kReal;
    ++p;
    while (p < itsTextEnd && isDigit(*p)) ++p;
  }
  if (p < itsTextEnd && (*p == 'e' || *p == 'E')) {
    itsToken = kReal;
    ++p;
    if (p < itsTextEnd && (*p == '+' || *p == '-' || *p == ' ')) ++p;
    while (p < itsTextEnd && isDigit(*p)) ++p;
  }
  itsTokenEnd = p;
  // The C library converts a terminated copy: the token may end the text.
  const zqtc::string aText(itsTokenStart, static_cast<std::size_t>(p - itsTokenStart));
  if (itsToken == kReal) {
    itsReal = std::atof(aText.c_str());
  } else {
    itsInteger = utils::leadingNumber(aText);
  }
}

void Parser::unescapeString(const char* theStart, const char* theEnd) {
  // The result is never longer than the token.
  itsUnescaped.resize_uninitialized(static_cast<std::size_t>(theEnd - theStart) + 8, true);
  char* const anOut = itsUnescaped.begin();
  char* o = anOut;
  const char* p = theStart;
  while (p < theEnd) {
    if (*p != '\\' || p + 1 == theEnd) {
      *o++ = *p++;
      continue;
    }
    const char anEscape = p[1];
    const std::size_t aLeft = static_cast<std::size_t>(theEnd - p);
    switch (anEscape) {
      case '"':
      case '/':
      case '\\':
        *o++ = anEscape;
        p += 2;
        continue;
      case 'b':
        *o++ = '\b';
        p += 2;
        continue;
      case 'f':
        *o++ = '\f';
        p += 2;
        continue;
      case 'n':
        *o++ = '\n';
        p += 2;
        continue;
      case 'r':
        *o++ = '\r';
        p += 2;
        continue;
      case 't':
        *o++ = '\t';
        p += 2;
        continue;
      case 'u':
        if (aLeft >= 6 && isHexDigit(p[2]) && isHexDigit(p[3]) && isHexDigit(p[4]) &&
            isHexDigit(p[5])) {
          const std::uint32_t aCodePoint = (hexValue(p[2]) << 12) | (hexValue(p[3]) << 8) |
                                           (hexValue(p[4]) << 4) | hexValue(p[5]);
          encodeUtf8(aCodePoint, o);
          p += 6;
          continue;
        }
        break;
      case 'x':
        if (aLeft >= 4 && isHexDigit(p[2]) && isHexDigit(p[3])) {
          *o++ = static_cast<char>((hexValue(p[2]) << 4) | hexValue(p[3]));
          p += 4;
          continue;
        }
        break;
      default:
        break;
    }
    // Unknown or short: the backslash and the byte after it stay.
    *o++ = p[0];
    *o++ = p[1];
    p += 2;
  }
  itsUnescaped.resize_uninitialized(static_cast<std::size_t>(o - anOut), false);
  itsStringText = itsUnescaped.data();
  itsStringSize = itsUnescaped.size();
}

int Parser::parseObject(Object* theObject) {
  if (itsToken != '{') return -1;
  if (++itsDepth > maxNestingDepth) return -1;
  nextToken();
  if (itsToken == kString) {
    for (;;) {
      zqtc::string aName;
      if (theObject != nullptr) aName.assign(itsStringText, itsStringSize);
      nextToken();
      if (itsToken != ':') return -1;
      nextToken();
      Value aValue;
      std::size_t anUnread = itsUnreadCount;
      if (itsDepth == 1 && theObject != nullptr) {
        for (std::size_t i = 0; i < itsUnreadCount && anUnread == itsUnreadCount; ++i)
          if (aName == itsUnread[i].itsName) anUnread = i;
      }
      if (anUnread < itsUnreadCount)
        itsUnreadStarts[anUnread] = itsToken == '[' ? itsTokenStart : nullptr;
      if (anUnread < itsUnreadCount && itsToken == '[') {
        itsAllocator.createList(aValue);
        if (const int anError = parseList(nullptr); anError != 0) return anError;
      } else if (const int anError = parseValue(theObject != nullptr ? &aValue : nullptr);
                 anError != 0) {
        return anError;
      }
      if (theObject != nullptr) (*theObject)[aName] = aValue;
      if (itsToken != ',') break;
      nextToken();
      if (itsToken != kString) return -1;
    }
  }
  if (itsToken != '}') return -1;
  --itsDepth;
  nextToken();
  return 0;
}

int Parser::parseList(List* theList) {
  if (++itsDepth > maxNestingDepth) return -1;
  nextToken();
  if (itsToken == ']') {
    --itsDepth;
    nextToken();
    return 0;
  }
  for (;;) {
    Value aValue;
    if (const int anError = parseValue(theList != nullptr ? &aValue : nullptr); anError != 0)
      return anError;
    if (theList != nullptr) theList->push_back(aValue);
    if (itsToken == ',') {
      nextToken();
      continue;
    }
    if (itsToken != ']') return -1;
    --itsDepth;
    nextToken();
    return 0;
  }
}

int Parser::parseValue(Value* theValue) {
  if (theValue == nullptr) {
    if (itsToken == '[') return parseList(nullptr);
    if (itsToken == '{') return parseObject(nullptr);
    if (itsToken == kString || itsToken == kInteger || itsToken == kReal || itsToken == kTrue ||
        itsToken == kFalse || itsToken == kNull)
      nextToken();
    return 0;
  }
  switch (itsToken) {
    case kString:
      itsAllocator.createString(*theValue, itsStringText, itsStringSize);
      nextToken();
      return 0;
    case kInteger:
      theValue->t = JT_NUMBER;
      theValue->u.numberValue = itsInteger;
      nextToken();
      return 0;
    case kReal:
      theValue->t = JT_NUMBER;
      theValue->u.numberValue = itsReal;
      nextToken();
      return 0;
    case kTrue:
    case kFalse:
      theValue->t = JT_BOOLEAN;
      theValue->u.boolValue = itsToken == kTrue;
      nextToken();
      return 0;
    case kNull:
      nextToken();
      return 0;
    case '[':
      itsAllocator.createList(*theValue);
      return parseList(theValue->u.listValue);
    case '{':
      itsAllocator.createObject(*theValue);
      return parseObject(theValue->u.objectValue);
    default:
      // Nothing in the value position: null, and the enclosing structure
      // checks the token.
      return 0;
  }
}

}  // namespace

void Allocator::createString(Value& theValue, const char* theText, std::size_t theSize) {
  theValue.u.stringValue = &itsStrings.emplace_back(theText, theSize);
  theValue.t = JT_STRING;
}

void Allocator::createList(Value& theValue) {
  theValue.u.listValue = &itsLists.emplace_back();
  theValue.t = JT_LIST;
}

void Allocator::createObject(Value& theValue) {
  theValue.u.objectValue = &itsObjects.emplace_back();
  theValue.t = JT_OBJECT;
}

bool jsonParse(const char* theText, std::size_t theSize, Object& theObject,
               Allocator& theAllocator) {
  const PerfTrace::Scope aTraceScope("json::jsonParse()");
  Parser aParser(theText, theText + theSize, theAllocator);
  aParser.nextToken();
  return aParser.parseObject(&theObject) == 0;
}

bool jsonParse(const char* theText, std::size_t theSize, Object& theObject, Allocator& theAllocator,
               const zqtc::string& theListName, ListReader& theElements) {
  const UnreadList aList{theListName, theElements};
  return jsonParse(theText, theSize, theObject, theAllocator, &aList, 1);
}

bool jsonParse(const char* theText, std::size_t theSize, Object& theObject, Allocator& theAllocator,
               const UnreadList* theLists, std::size_t theCount) {
  const PerfTrace::Scope aTraceScope("json::jsonParse()");
  if (theCount > kMostUnreadLists)
    KELP_FAIL("theCount <= kMostUnreadLists", "Too many lists left unread: " << theCount);
  const char* const aTextEnd = theText + theSize;
  Parser aParser(theText, aTextEnd, theAllocator);
  aParser.leaveUnread(theLists, theCount);
  aParser.nextToken();
  const bool aRead = aParser.parseObject(&theObject) == 0;
  for (std::size_t i = 0; i < theCount; ++i) {
    theLists[i].itsElements = aRead && aParser.unreadList(i) != nullptr
                                  ? ListReader(aParser.unreadList(i), aTextEnd)
                                  : ListReader();
  }
  return aRead;
}

bool ListReader::next(Value& theValue, Allocator& theAllocator) {
  if (itsAt == nullptr) return false;
  Parser aParser(itsAt, itsTextEnd, theAllocator, kUnreadListDepth);
  aParser.nextToken();
  const bool aFirst = aParser.token() == '[';
  aParser.nextToken();
  if (aFirst && aParser.token() == ']') {
    itsAt = nullptr;
    return false;
  }
  theValue = Value();
  // The parse that made the reader accepted this text by the same rules.
  if (aParser.parseValue(&theValue) != 0 || (aParser.token() != ',' && aParser.token() != ']'))
    KELP_FAIL("element of a checked list", "The list changed after it was read");
  itsAt = aParser.token() == ',' ? aParser.tokenStart() : nullptr;
  return true;
}

int encodeUtf8(std::uint32_t theCodePoint, char*& theCursor) {
  char* const aStart = theCursor;
  auto put = [&theCursor](std::uint32_t theByte) { *theCursor++ = static_cast<char>(theByte); };
  if (theCodePoint < 0x80) {
    put(theCodePoint);
  } else if (theCodePoint < 0x800) {
    put(0xC0 | (theCodePoint >> 6));
    put(0x80 | (theCodePoint & 0x3F));
  } else if (theCodePoint < 0x10000) {
    put(0xE0 | (theCodePoint >> 12));
    put(0x80 | ((theCodePoint >> 6) & 0x3F));
    put(0x80 | (theCodePoint & 0x3F));
  } else if (theCodePoint <= 0x10FFFF) {
    const std::uint32_t aValue = theCodePoint - 0x10000;
    put(0xED);
    put(0xA0 | (aValue >> 16));
    put(0x80 | ((aValue >> 10) & 0x3F));
    put(0xED);
    put(0xB0 | ((aValue >> 6) & 0x0F));
    put(0x80 | (aValue & 0x3F));
  }
  return static_cast<int>(theCursor - aStart);
}

}  // namespace json
