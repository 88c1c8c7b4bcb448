// The repository tool's JSON: tagged values whose strings, lists and
// objects belong to one allocator, a lenient reader and the writer.
//
// Reading (jsonParse) follows the tool's own grammar, which accepts more
// than RFC 8259 and reads stored files and replies exactly by these rules:
// * the root must be an object; whatever follows its closing brace is not
//   looked at;
// * a value position that holds nothing reads as null ("[1,]" has two
//   elements, "{\"a\":}" a null member a); a stray word or byte there makes
//   the enclosing list or object fail;
// * numbers: an optional '-', digits, an optional '.' and digits, an
//   optional 'e'/'E' with one '+', '-' or blank and digits; missing parts
//   are empty ("-" reads as 0); integers saturate at the 32-bit range;
// * strings are bytes (no UTF-8 check); the escapes are those of JSON plus
//   \xHH, each \uHHHH converted alone (a surrogate pair gives two
//   three-byte sequences); an unknown or short escape stays as written;
// * a member name that repeats replaces the earlier value; objects keep
//   their members in byte order of the names;
// * nesting deeper than maxNestingDepth lists and objects fails the parse
//   (a deep text is an error, not a stack overflow).
// Writing escapes every string it writes (writeString), member names
// included: every control character, the double quote, the backslash and
// the slash, so that the text is JSON that any reader takes back.
//
// Values are plain tag-and-union records copied by value; their pointers
// are valid as long as the allocator that created them. One thread only.
//
// The library kelp_json (kelp/json/) holds JSON values with their allocator, the lenient reader
// (with a nesting limit; a list of the root it is asked to leave unread is checked, then read one
// element at a time: the object listings hold their reply as text) and the writer that escapes
// every string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "kelp/base/rcp.h"
#include "zqt/base/map.h"
#include "zqt/base/ostream.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace json {

enum ValueType : std::int32_t {
  JT_NULL = 0,
  JT_BOOLEAN = 1,
  JT_NUMBER = 2,
  JT_STRING = 3,
  JT_LIST = 4,
  JT_OBJECT = 5,
};

struct Value;
using List = zqtc::vector<Value>;
using Object = zqtc::map<zqtc::string, Value>;

struct Value {
  std::int32_t t = JT_NULL;
  union {
    bool boolValue;
    double numberValue;
    zqtc::string* stringValue;
    List* listValue;
    Object* objectValue;
  } u = {};
};

// Owns every string, list and object that a parse (or a writer building a
// value) creates; nothing is released before the allocator itself.
class Allocator {
 public:
  Allocator() = default;
  Allocator(const Allocator&) = delete;
  Allocator& operator=(const Allocator&) = delete;

  // Each makes a new string (a copy of the bytes), list or object, stores
  // its pointer in theValue and sets its tag.
  void createString(Value& theValue, const char* theText, std::size_t theSize);
  void createList(Value& theValue);
  void createObject(Value& theValue);

 private:
  // In blocks of several each, which never move: a parse makes some ten
  // values a record, and one block of their own each (and one for its
  // count) made a reply or a status file of many records as many small
  // blocks, all freed together.
  std::deque<zqtc::string> itsStrings;
  std::deque<Object> itsObjects;
  std::deque<List> itsLists;
};

// Lists and objects nested deeper than this (the root object is level 1)
// make the parse fail.
inline constexpr int maxNestingDepth = 512;

// Reads the object at the start of the theSize bytes at theText into
// theObject (its strings, lists and objects into theAllocator). True when
// the text begins with a well-formed object; false otherwise, theObject
// then holding the members read so far. Never reads past theSize; a zero
// byte where a token is expected ends the text.
bool jsonParse(const char* theText, std::size_t theSize, Object& theObject,
               Allocator& theAllocator);

struct UnreadList;

// The elements of a list read one at a time from the text they stand in, so
// that a list of many elements is never held whole. jsonParse makes one for
// a list it was asked to leave unread; the text must outlive the reader.
// Copies read on from where the original stood.
class ListReader {
 public:
  // A reader of no elements.
  ListReader() = default;

  // Reads the next element into theValue (its strings, lists and objects
  // into theAllocator) exactly as jsonParse reads it; false after the last.
  bool next(Value& theValue, Allocator& theAllocator);

 private:
  friend bool jsonParse(const char*, std::size_t, Object&, Allocator&, const UnreadList*,
                        std::size_t);
  ListReader(const char* theAt, const char* theTextEnd) : itsAt(theAt), itsTextEnd(theTextEnd) {}

  // The '[' or ',' before the next element; null after the last.
  const char* itsAt = nullptr;
  const char* itsTextEnd = nullptr;
};

// jsonParse, but the root's member theListName, when it is a list, is
// checked by the same rules and left unread: theObject holds an empty list
// for it and theElements reads its elements. When the member is absent or
// no list, theElements reads none (a member that repeats counts as it
// stands last). Accepts and refuses exactly the texts jsonParse does.
bool jsonParse(const char* theText, std::size_t theSize, Object& theObject, Allocator& theAllocator,
               const zqtc::string& theListName, ListReader& theElements);

// One list of the root that jsonParse leaves unread, and the reader it
// sets for its elements.
struct UnreadList {
  const zqtc::string& itsName;
  ListReader& itsElements;
};
// jsonParse with theCount lists of the root left unread, each as the form
// of one list leaves it; a member named by two of them counts for the
// first.
bool jsonParse(const char* theText, std::size_t theSize, Object& theObject, Allocator& theAllocator,
               const UnreadList* theLists, std::size_t theCount);

bool hasMember(const Object& theObject, const zqtc::string& theName);
// The member's string, list or object. A missing member fails with "Could
// not find \"<name>\" in object: \"<object>\"", one of another type with
// "The type of \"<name>\" is not a string in: ..." (list, object).
const zqtc::string& getString(const Object& theObject, const zqtc::string& theName);
const List& getList(const Object& theObject, const zqtc::string& theName);
const Object& getObject(const Object& theObject, const zqtc::string& theName);
// The string or object of a value (a list element); another type fails
// with "The type is wrong".
const zqtc::string& asString(const Value& theValue);
const Object& asObject(const Value& theValue);

// Writes theText escaped for JSON, without the surrounding quotes: '"',
// '\' and '/' with a backslash before them, backspace, tab, line feed,
// form feed and carriage return as \b \t \n \f \r, every other control
// character (below 0x20, and 0x7F) as \u00XX; all other bytes as they are.
zqtc::ostream& writeString(zqtc::ostream& theStream, const zqtc::string& theText);
// Writes a rendering of the value: a string quoted and escaped; a number
// cut toward zero to a 32-bit integer (outside that range
// -2147483648); true or false; a list as [a,b]; an object as {"name":value}
// in name order, names escaped; null as nothing at all (which this reader
// takes back as null). No blanks or line breaks.
zqtc::ostream& write(zqtc::ostream& theStream, const Value& theValue);
// write of an object held outside a Value (the root of a parse).
zqtc::ostream& writeObject(zqtc::ostream& theStream, const Object& theObject);
// Writes the UTF-8 bytes of theCodePoint at theCursor, advances it and
// returns their number: 1 to 3 bytes below 0x10000, six (the two surrogate
// halves, three bytes each) up to 0x10FFFF, none above.
int encodeUtf8(std::uint32_t theCodePoint, char*& theCursor);

}  // namespace json
