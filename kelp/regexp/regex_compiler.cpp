// Compiling a pattern into the node list, and the program's reference
// count.
#include <cstring>
#include <new>

#include "basisclient/ascii_case.h"
#include "kelp/regexp/regex.h"
#include "zqt/base/zqt_except.h"

namespace zqt {

using namespace regex_nodes;
using namespace regex_constants;

namespace {

[[noreturn]] void fail(error_type theError) {
  zqtc::throw_regex_error(__FILE__, __LINE__, theError, nullptr);
}

// ---- Byte classes of the classic locale ----

bool isDigit(unsigned c) { return c >= '0' && c <= '9'; }
bool isUpper(unsigned c) { return c >= 'A' && c <= 'Z'; }
bool isLower(unsigned c) { return c >= 'a' && c <= 'z'; }
bool isAlpha(unsigned c) { return isUpper(c) || isLower(c); }
bool isSpace(unsigned c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isPrint(unsigned c) { return c >= 0x20 && c <= 0x7E; }
bool isHex(unsigned c) { return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
unsigned hexValue(unsigned c) {
  return isDigit(c) ? c - '0' : (c >= 'a' ? c - 'a' + 10 : c - 'A' + 10);
}

using byte_test = bool (*)(unsigned);

struct class_name {
  const char* name;
  byte_test test;
};

const class_name kClassNames[] = {
    {"alnum", [](unsigned c) { return isAlpha(c) || isDigit(c); }},
    {"alpha", isAlpha},
    {"blank", isSpace},
    {"cntrl", [](unsigned c) { return c < 0x20 || c == 0x7F; }},
    {"d", isDigit},
    {"digit", isDigit},
    {"graph", [](unsigned c) { return isPrint(c) && c != ' '; }},
    {"lower", isLower},
    {"print", isPrint},
    {"punct", [](unsigned c) { return isPrint(c) && c != ' ' && !isAlpha(c) && !isDigit(c); }},
    {"s", isSpace},
    {"space", isSpace},
    {"upper", isUpper},
    {"w", [](unsigned c) { return isAlpha(c) || isDigit(c) || c == '_'; }},
    {"xdigit", isHex},
};

// The test of a class name (any case), or null.
byte_test findClass(const char* theName, std::size_t theLength) {
  for (const class_name& aClass : kClassNames) {
    if (std::strlen(aClass.name) != theLength) continue;
    bool anEqual = true;
    for (std::size_t i = 0; i < theLength && anEqual; ++i) {
      anEqual = Basis::toLowerASCII(theName[i]) == aClass.name[i];
    }
    if (anEqual) return aClass.test;
  }
  return nullptr;
}

// The class of \d, \s, \w (and their capitals).
byte_test escapeClass(unsigned c) {
  switch (Basis::toLowerASCII(c)) {
    case 'd':
      return findClass("d", 1);
    case 's':
      return findClass("s", 1);
    case 'w':
      return findClass("w", 1);
    default:
      return nullptr;
  }
}

// ---- Node records ----

void releaseString(node* theNode, zqtc::allocator& theAllocator) noexcept {
  auto* aString = static_cast<string_node*>(theNode);
  zqtc::allocator::deallocate(theAllocator, aString->bytes);
  aString->bytes = nullptr;
}

void releaseClass(node* theNode, zqtc::allocator& theAllocator) noexcept {
  auto* aClass = static_cast<class_node*>(theNode);
  zqtc::allocator::deallocate(theAllocator, aClass->bitmap);
  for (std::size_t i = 0; i < aClass->element_count; ++i) {
    zqtc::allocator::deallocate(theAllocator, aClass->elements[i].bytes);
  }
  zqtc::allocator::deallocate(theAllocator, aClass->elements);
  aClass->bitmap = nullptr;
  aClass->elements = nullptr;
}

// A class member that is not one byte: a class escape or class name (no
// range may end in it), or a collating element of several bytes.
struct member {
  bool is_byte = false;
  unsigned byte = 0;
  byte_test test = nullptr;  // with negated: every byte outside it
  bool negated = false;
  const char* sequence = nullptr;  // a collating element of several bytes
  std::size_t sequence_length = 0;
};

class compiler {
 public:
  compiler(const char* thePattern, std::size_t theLength, zqtc::allocator& theAllocator)
      : itsPosition(reinterpret_cast<const unsigned char*>(thePattern)),
        itsEnd(itsPosition + theLength),
        itsAllocator(theAllocator),
        itsFinished(theAllocator) {}
  compiler(const compiler&) = delete;
  compiler& operator=(const compiler&) = delete;
  ~compiler() {
    // A compile that failed: the builder owns the partial chain.
    if (itsRoot != nullptr) zqtc::impl::regex_free_nodes(itsRoot, nullptr, itsAllocator);
  }

  // The program; the compiler gives up its ownership.
  begin_node* compile();

 private:
  template <class Node>
  Node* make(std::int32_t theKind);
  // Appends theNode at the tail of the chain being built.
  void append(node* theNode);
  // Puts theNode into the chain right before theBefore.
  void insertBefore(node* theBefore, node* theNode);

  bool atEnd() const { return itsPosition == itsEnd; }
  unsigned peek() const { return atEnd() ? 0x100u : *itsPosition; }

  void parseDisjunction();
  void parseAlternative();
  // Parses one term; appends its nodes. False when the term takes no
  // repetition (an anchor, a boundary, a lookahead).
  bool parseTerm(node*& theAtomStart);
  void parseQuantifier(node* theAtomStart, std::int32_t theGroupsBefore);
  bool quantifierFollows() const;
  void parseGroup(node*& theAtomStart, bool& theRepeatable);
  void parseAtomEscape(node*& theAtomStart);
  void parseBracket();
  member parseBracketMember();
  // The value of a character escape at the position (after the backslash),
  // consumed; false when the byte starts none.
  bool characterEscape(unsigned& theValue);
  std::int32_t parseNumber();

  void appendEmptyGroup();
  node* appendLiteral(unsigned theByte);
  class_node* appendClass();
  void addByte(class_node* theClass, unsigned theByte);
  void addTest(class_node* theClass, byte_test theTest, bool theNegated);
  void addSequence(class_node* theClass, const char* theBytes, std::size_t theLength);

  const unsigned char* itsPosition;
  const unsigned char* const itsEnd;
  zqtc::allocator& itsAllocator;
  begin_node* itsRoot = nullptr;
  node* itsTail = nullptr;
  std::int32_t itsGroups = 0;
  std::int32_t itsOpenGroups = 0;
  zqtc::vector<bool> itsFinished;  // by group number
};

template <class Node>
Node* compiler::make(std::int32_t theKind) {
  void* aBlock = zqtc::allocator::allocate(itsAllocator, sizeof(Node));
  Node* aNode = new (aBlock) Node{};
  aNode->kind = theKind;
  return aNode;
}

void compiler::append(node* theNode) {
  theNode->previous = itsTail;
  theNode->next = nullptr;
  itsTail->next = theNode;
  itsTail = theNode;
}

void compiler::insertBefore(node* theBefore, node* theNode) {
  node* const aPrevious = theBefore->previous;
  theNode->previous = aPrevious;
  theNode->next = theBefore;
  aPrevious->next = theNode;
  theBefore->previous = theNode;
}

begin_node* compiler::compile() {
  itsRoot = make<begin_node>(begin);
  itsTail = itsRoot;
  itsFinished.push_back(false);
  auto* aWhole = make<capture_start_node>(capture_start);
  aWhole->group = 0;
  append(aWhole);
  parseDisjunction();
  if (!atEnd()) fail(error_syntax);
  auto* aWholeEnd = make<capture_end_node>(capture_end);
  aWholeEnd->start = aWhole;
  append(aWholeEnd);
  append(make<node>(end));
  itsRoot->groups = itsGroups + 1;
  begin_node* const aProgram = itsRoot;
  itsRoot = nullptr;
  return aProgram;
}

void compiler::appendEmptyGroup() {
  node* const aStart = make<node>(group_start);
  append(aStart);
  auto* anEnd = make<group_end_node>(group_end);
  anEnd->start = aStart;
  append(anEnd);
}

void compiler::parseDisjunction() {
  node* const aBefore = itsTail;
  parseAlternative();
  if (peek() != '|') return;
  if (itsTail == aBefore) appendEmptyGroup();
  auto* aFirst = make<alternative_node>(alternative);
  insertBefore(aBefore->next, aFirst);
  node* const anEnd = make<node>(alternation_end);
  append(anEnd);
  aFirst->alternation_end = anEnd;
  alternative_node* aLast = aFirst;
  while (peek() == '|') {
    ++itsPosition;
    parseAlternative();
    if (itsTail == anEnd) appendEmptyGroup();
    // The branch was built behind the alternation end; it moves behind an
    // alternative node of its own and runs into the end.
    auto* aBranch = make<alternative_node>(alternative);
    aBranch->alternation_end = anEnd;
    aLast->next_branch = aBranch;
    aLast = aBranch;
    node* const aBranchFirst = anEnd->next;
    node* const aBranchLast = itsTail;
    anEnd->next = nullptr;
    itsTail = anEnd;
    aBranch->next = aBranchFirst;
    aBranchFirst->previous = aBranch;
    aBranchLast->next = anEnd;
  }
}

void compiler::parseAlternative() {
  for (;;) {
    const unsigned aByte = peek();
    if (aByte == 0x100u || aByte == '|') return;
    if (aByte == ')' && itsOpenGroups > 0) return;
    const std::int32_t aGroupsBefore = itsGroups;
    node* anAtomStart = nullptr;
    if (parseTerm(anAtomStart)) {
      if (quantifierFollows()) parseQuantifier(anAtomStart, aGroupsBefore);
    } else if (quantifierFollows()) {
      fail(error_badrepeat);
    }
  }
}

bool compiler::quantifierFollows() const {
  const unsigned aByte = peek();
  return aByte == '*' || aByte == '+' || aByte == '?' || aByte == '{';
}

bool compiler::parseTerm(node*& theAtomStart) {
  const unsigned aByte = peek();
  switch (aByte) {
    case '^':
      ++itsPosition;
      append(make<node>(start_of_line));
      return false;
    case '$':
      ++itsPosition;
      append(make<node>(end_of_line));
      return false;
    case '.':
      ++itsPosition;
      append(make<node>(any_character));
      theAtomStart = itsTail;
      return true;
    case '[':
      ++itsPosition;
      parseBracket();
      theAtomStart = itsTail;
      return true;
    case '(': {
      ++itsPosition;
      bool aRepeatable = true;
      parseGroup(theAtomStart, aRepeatable);
      return aRepeatable;
    }
    case '\\':
      ++itsPosition;
      if (atEnd()) fail(error_escape);
      if (peek() == 'b' || peek() == 'B') {
        auto* aBoundary = make<node>(word_boundary);
        if (peek() == 'B') aBoundary->flags |= negate;
        ++itsPosition;
        append(aBoundary);
        return false;
      }
      parseAtomEscape(theAtomStart);
      return true;
    case '*':
    case '+':
    case '?':
    case '{':
      fail(error_badrepeat);
    case ')':
      fail(error_paren);
    case '}':
      fail(error_brace);
    case ']':
      fail(error_brack);
    default:
      ++itsPosition;
      theAtomStart = appendLiteral(aByte);
      return true;
  }
}

std::int32_t compiler::parseNumber() {
  std::int64_t aValue = 0;
  while (isDigit(peek())) {
    aValue = aValue * 10 + (peek() - '0');
    if (aValue > 2147483647) fail(error_badbrace);
    ++itsPosition;
  }
  return static_cast<std::int32_t>(aValue);
}

void compiler::parseQuantifier(node* theAtomStart, std::int32_t theGroupsBefore) {
  std::int32_t aMinimum = 0;
  std::int32_t aMaximum = -1;
  const unsigned aByte = peek();
  ++itsPosition;
  if (aByte == '+') {
    aMinimum = 1;
  } else if (aByte == '?') {
    aMaximum = 1;
  } else if (aByte == '{') {
    if (!isDigit(peek())) fail(error_badbrace);
    aMinimum = parseNumber();
    aMaximum = aMinimum;
    if (peek() == ',') {
      ++itsPosition;
      aMaximum = isDigit(peek()) ? parseNumber() : -1;
    }
    if (peek() != '}') fail(error_badbrace);
    ++itsPosition;
    if (aMaximum != -1 && aMaximum < aMinimum) fail(error_badbrace);
  }
  const bool aLazy = peek() == '?';
  if (aLazy) ++itsPosition;

  // The repetition applies to the last byte of a literal run alone.
  if (theAtomStart->kind == kind::string) {
    auto* aRun = static_cast<string_node*>(theAtomStart);
    if (aRun->size > 1) {
      const unsigned aLast = static_cast<unsigned char>(aRun->bytes[aRun->size - 1]);
      --aRun->size;
      aRun->flags |= final;
      theAtomStart = appendLiteral(aLast);
    }
  }
  if (itsTail->kind == kind::string) itsTail->flags |= final;

  auto* aRepetition = make<repetition_node>(repetition);
  aRepetition->minimum = aMinimum;
  aRepetition->maximum = aMaximum;
  aRepetition->loop = itsRoot->loops++;
  if (!aLazy) aRepetition->flags |= greedy;
  aRepetition->first_group = theGroupsBefore + 1;
  aRepetition->group_count = itsGroups - theGroupsBefore;
  insertBefore(theAtomStart, aRepetition);
  auto* anEnd = make<repetition_end_node>(repetition_end);
  anEnd->repetition = aRepetition;
  append(anEnd);
  aRepetition->repetition_end = anEnd;
  // Simple: no alternative and no nested repetition before its end (the
  // chains of lookaheads are not looked into).
  aRepetition->simple = simple_loop::yes;
  for (node* aNode = aRepetition->next; aNode != anEnd; aNode = aNode->next) {
    if (aNode->kind == alternative || aNode->kind == repetition) {
      aRepetition->simple = simple_loop::no;
      break;
    }
  }
}

void compiler::parseGroup(node*& theAtomStart, bool& theRepeatable) {
  if (peek() == '?') {
    ++itsPosition;
    const unsigned aKind = peek();
    if (aKind != ':' && aKind != '=' && aKind != '!') fail(error_syntax);
    ++itsPosition;
    ++itsOpenGroups;
    if (aKind == ':') {
      node* const aStart = make<node>(group_start);
      append(aStart);
      parseDisjunction();
      if (peek() != ')') fail(error_paren);
      ++itsPosition;
      auto* anEnd = make<group_end_node>(group_end);
      anEnd->start = aStart;
      append(anEnd);
      theAtomStart = aStart;
    } else {
      auto* anAssertion = make<lookahead_node>(aKind == '=' ? lookahead : negative_lookahead);
      append(anAssertion);
      // The assertion's own chain, built from its no-op head.
      node* const aHead = make<node>(no_op);
      anAssertion->sequence = aHead;
      itsTail = aHead;
      parseDisjunction();
      if (peek() != ')') fail(error_paren);
      ++itsPosition;
      append(make<node>(lookahead_end));
      itsTail = anAssertion;
      theRepeatable = false;
    }
    --itsOpenGroups;
    return;
  }
  const std::int32_t aGroup = ++itsGroups;
  itsFinished.push_back(false);
  ++itsOpenGroups;
  auto* aStart = make<capture_start_node>(capture_start);
  aStart->group = aGroup;
  append(aStart);
  parseDisjunction();
  if (peek() != ')') fail(error_paren);
  ++itsPosition;
  auto* anEnd = make<capture_end_node>(capture_end);
  anEnd->start = aStart;
  append(anEnd);
  --itsOpenGroups;
  itsFinished[static_cast<std::size_t>(aGroup)] = true;
  theAtomStart = aStart;
}

bool compiler::characterEscape(unsigned& theValue) {
  const unsigned aByte = peek();
  switch (aByte) {
    case 'f':
      theValue = '\f';
      break;
    case 'n':
      theValue = '\n';
      break;
    case 'r':
      theValue = '\r';
      break;
    case 't':
      theValue = '\t';
      break;
    case 'v':
      theValue = '\v';
      break;
    case 'c':
      ++itsPosition;
      if (!isAlpha(peek())) fail(error_escape);
      theValue = peek() & 0x1Fu;
      break;
    case 'x':
    case 'u': {
      const int aDigits = aByte == 'x' ? 2 : 4;
      unsigned aValue = 0;
      for (int i = 0; i < aDigits; ++i) {
        ++itsPosition;
        if (!isHex(peek())) fail(error_escape);
        aValue = aValue * 16 + hexValue(peek());
      }
      if (aValue > 0x7F) fail(error_escape);
      theValue = aValue;
      break;
    }
    default:
      // An identity escape: any byte that is not a letter, digit or '_'.
      if (isAlpha(aByte) || isDigit(aByte) || aByte == '_') return false;
      theValue = aByte;
      break;
  }
  ++itsPosition;
  return true;
}

void compiler::parseAtomEscape(node*& theAtomStart) {
  if (isDigit(peek())) {
    std::int64_t aNumber = 0;
    while (isDigit(peek())) {
      if (aNumber < 100000) aNumber = aNumber * 10 + (peek() - '0');
      ++itsPosition;
    }
    if (aNumber == 0) {
      theAtomStart = appendLiteral(0);
      return;
    }
    if (aNumber > itsGroups || !itsFinished[static_cast<std::size_t>(aNumber)]) {
      fail(error_backref);
    }
    auto* aReference = make<back_reference_node>(back_reference);
    aReference->group = static_cast<std::int32_t>(aNumber);
    append(aReference);
    theAtomStart = aReference;
    return;
  }
  unsigned aValue = 0;
  if (characterEscape(aValue)) {
    theAtomStart = appendLiteral(aValue);
    return;
  }
  if (const byte_test aTest = escapeClass(peek()); aTest != nullptr) {
    const bool aNegated = isUpper(peek());
    ++itsPosition;
    class_node* const aClass = appendClass();
    addTest(aClass, aTest, false);
    if (aNegated) aClass->flags |= negate;
    theAtomStart = aClass;
    return;
  }
  fail(error_escape);
}

node* compiler::appendLiteral(unsigned theByte) {
  string_node* aRun = nullptr;
  if (itsTail->kind == kind::string && (itsTail->flags & final) == 0) {
    aRun = static_cast<string_node*>(itsTail);
  } else {
    aRun = make<string_node>(kind::string);
    aRun->release = &releaseString;
    append(aRun);
  }
  if (aRun->size == aRun->capacity) {
    const std::size_t aCapacity = aRun->capacity == 0 ? 16 : aRun->capacity * 2;
    aRun->bytes =
        static_cast<char*>(zqtc::allocator::reallocate(itsAllocator, aRun->bytes, aCapacity));
    aRun->capacity = aCapacity;
  }
  aRun->bytes[aRun->size++] = static_cast<char>(theByte);
  return aRun;
}

class_node* compiler::appendClass() {
  auto* aClass = make<class_node>(character_class);
  aClass->release = &releaseClass;
  append(aClass);
  return aClass;
}

void compiler::addByte(class_node* theClass, unsigned theByte) {
  if (theClass->bitmap == nullptr) {
    theClass->bitmap = static_cast<std::uint8_t*>(zqtc::allocator::allocate(itsAllocator, 32));
    std::memset(theClass->bitmap, 0, 32);
  }
  theClass->bitmap[theByte >> 3] =
      static_cast<std::uint8_t>(theClass->bitmap[theByte >> 3] | (1u << (theByte & 7)));
}

void compiler::addTest(class_node* theClass, byte_test theTest, bool theNegated) {
  for (unsigned aByte = 0; aByte < 256; ++aByte) {
    if (theTest(aByte) != theNegated) addByte(theClass, aByte);
  }
}

void compiler::addSequence(class_node* theClass, const char* theBytes, std::size_t theLength) {
  // Kept longest first; an element of the same length goes after those
  // written before it.
  auto* aGrown = static_cast<collating_element*>(zqtc::allocator::reallocate(
      itsAllocator, theClass->elements, (theClass->element_count + 1) * sizeof(collating_element)));
  theClass->elements = aGrown;
  std::size_t aPosition = 0;
  while (aPosition < theClass->element_count && aGrown[aPosition].size >= theLength) ++aPosition;
  char* const aCopy = static_cast<char*>(zqtc::allocator::allocate(itsAllocator, theLength));
  std::memcpy(aCopy, theBytes, theLength);
  for (std::size_t i = theClass->element_count; i > aPosition; --i) aGrown[i] = aGrown[i - 1];
  aGrown[aPosition] = collating_element{aCopy, theLength};
  ++theClass->element_count;
}

void compiler::parseBracket() {
  class_node* const aClass = appendClass();
  if (peek() == '^') {
    aClass->flags |= negate;
    ++itsPosition;
  }
  for (;;) {
    if (atEnd()) fail(error_brack);
    if (peek() == ']') {
      ++itsPosition;
      return;
    }
    const member aStart = parseBracketMember();
    const bool aRange =
        aStart.is_byte && peek() == '-' && itsPosition + 1 < itsEnd && itsPosition[1] != ']';
    if (!aRange) {
      if (aStart.is_byte) {
        addByte(aClass, aStart.byte);
      } else if (aStart.test != nullptr) {
        addTest(aClass, aStart.test, aStart.negated);
      } else if (aStart.sequence != nullptr) {
        addSequence(aClass, aStart.sequence, aStart.sequence_length);
      }
      continue;
    }
    ++itsPosition;
    const member anEnd = parseBracketMember();
    if (!anEnd.is_byte || anEnd.byte < aStart.byte) fail(error_range);
    for (unsigned aByte = aStart.byte; aByte <= anEnd.byte; ++aByte) addByte(aClass, aByte);
  }
}

member compiler::parseBracketMember() {
  member aMember;
  const unsigned aByte = peek();
  if (aByte == '[' && itsPosition + 1 < itsEnd &&
      (itsPosition[1] == ':' || itsPosition[1] == '=' || itsPosition[1] == '.')) {
    const unsigned char aKind = itsPosition[1];
    const unsigned char* const aName = itsPosition + 2;
    const unsigned char* aClose = aName;
    while (aClose + 1 < itsEnd && !(aClose[0] == aKind && aClose[1] == ']')) ++aClose;
    const bool aClosed = aClose + 1 < itsEnd;
    const auto aLength = static_cast<std::size_t>(aClose - aName);
    if (aKind == ':') {
      const byte_test aTest =
          aClosed ? findClass(reinterpret_cast<const char*>(aName), aLength) : nullptr;
      if (aTest == nullptr) fail(error_ctype);
      aMember.test = aTest;
    } else {
      if (!aClosed || aLength == 0) fail(error_collate);
      if (aLength == 1) {
        aMember.is_byte = true;
        aMember.byte = aName[0];
      } else if (aKind == '.') {
        aMember.sequence = reinterpret_cast<const char*>(aName);
        aMember.sequence_length = aLength;
      }
      // An equivalence class of several bytes: in the classic locale no
      // byte has that collation key, so it adds nothing.
    }
    itsPosition = aClose + 2;
    return aMember;
  }
  ++itsPosition;
  if (aByte != '\\') {
    aMember.is_byte = true;
    aMember.byte = aByte;
    return aMember;
  }
  if (atEnd()) fail(error_escape);
  const unsigned anEscaped = peek();
  if (anEscaped == '\\') {
    ++itsPosition;
    aMember.is_byte = true;
    aMember.byte = '\\';
    return aMember;
  }
  if (const byte_test aTest = escapeClass(anEscaped); aTest != nullptr) {
    ++itsPosition;
    aMember.test = aTest;
    aMember.negated = isUpper(anEscaped);
    return aMember;
  }
  if (anEscaped == 'b') {
    ++itsPosition;
    aMember.is_byte = true;
    aMember.byte = '\b';
    return aMember;
  }
  if (isDigit(anEscaped)) {
    if (anEscaped != '0') fail(error_escape);
    ++itsPosition;
    aMember.is_byte = true;
    aMember.byte = 0;
    return aMember;
  }
  unsigned aValue = 0;
  if (characterEscape(aValue)) {
    aMember.is_byte = true;
    aMember.byte = aValue;
    return aMember;
  }
  // Any other escaped letter ends the member list where it stands: the
  // bracket is not closed.
  fail(error_brack);
}

}  // namespace

regex::regex(const char* pattern, std::size_t length, zqtc::allocator& allocator)
    : allocator_(&allocator) {
  assign(pattern, length);
}

regex::regex(const regex& other) noexcept : allocator_(other.allocator_) { adopt(other.program_); }

regex& regex::operator=(const regex& other) noexcept {
  // A program of another allocator is released through that one: the
  // allocator goes with it.
  if (other.program_ != program_) {
    begin_node* const aProgram = other.program_;
    if (aProgram != nullptr) ++aProgram->reference_count;
    drop();
    allocator_ = other.allocator_;
    program_ = aProgram;
  }
  return *this;
}

regex::~regex() { drop(); }

void regex::assign(const char* pattern, std::size_t length) {
  compiler aCompiler(pattern, length, *allocator_);
  adopt(aCompiler.compile());
}

void regex::adopt(begin_node* program) noexcept {
  if (program != nullptr) ++program->reference_count;
  drop();
  program_ = program;
}

void regex::drop() noexcept {
  if (program_ == nullptr) return;
  if (--program_->reference_count == 0) {
    zqtc::impl::regex_free_nodes(program_, nullptr, *allocator_);
  }
  program_ = nullptr;
}

}  // namespace zqt
