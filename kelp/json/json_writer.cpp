// The tool's JSON writer and the readers of parsed members.
#include "kelp/base/utils.h"
#include "kelp/json/json.h"
#include "zqt/base/sstream.h"

namespace json {

namespace {

// The 32-bit integer of a number, cut toward zero; -2147483648 outside
// the range.
std::int32_t integerOf(double theNumber) {
  if (!(theNumber > -2147483649.0 && theNumber < 2147483648.0)) return -2147483647 - 1;
  return static_cast<std::int32_t>(theNumber);
}

void writeList(zqtc::ostream& theStream, const List& theList) {
  theStream << "[";
  for (List::size_type i = 0; i < theList.size(); ++i) {
    if (i != 0) theStream << ",";
    write(theStream, theList[i]);
  }
  theStream << "]";
}

zqtc::string rendering(const Object& theObject) {
  zqtc_adp::stringstream aText;
  writeObject(aText, theObject);
  return aText.str();
}

// The member, or a failure naming it and showing the object.
const Value& member(const Object& theObject, const zqtc::string& theName) {
  const Object::const_iterator aMember = theObject.find(theName);
  if (aMember == theObject.end()) {
    KELP_FAIL("it != theObject.end()",
              "Could not find \"" << theName << "\" in object: \"" << rendering(theObject) << "\"");
  }
  return aMember->second;
}

// The member of theType, or a failure naming the type the caller wanted.
const Value& typedMember(const Object& theObject, const zqtc::string& theName, std::int32_t theType,
                         const char* theTypeWords) {
  const Value& aValue = member(theObject, theName);
  if (aValue.t != theType) {
    KELP_FAIL("aValue.t == theType", "The type of \"" << theName << "\" is not " << theTypeWords
                                                      << " in: \"" << rendering(theObject) << "\"");
  }
  return aValue;
}

}  // namespace

zqtc::ostream& writeString(zqtc::ostream& theStream, const zqtc::string& theText) {
  static const char kDigits[] = "0123456789abcdef";
  zqtc::string anEscaped;
  anEscaped.reserve(theText.size() + 8);
  for (char aChar : theText) {
    const auto aByte = static_cast<unsigned char>(aChar);
    switch (aByte) {
      case '"':
      case '\\':
      case '/':
        anEscaped.push_back('\\');
        anEscaped.push_back(aChar);
        continue;
      case '\b':
        anEscaped.append("\\b");
        continue;
      case '\t':
        anEscaped.append("\\t");
        continue;
      case '\n':
        anEscaped.append("\\n");
        continue;
      case '\f':
        anEscaped.append("\\f");
        continue;
      case '\r':
        anEscaped.append("\\r");
        continue;
      default:
        break;
    }
    if (aByte < 0x20 || aByte == 0x7F) {
      anEscaped.append("\\u00");
      anEscaped.push_back(kDigits[aByte >> 4]);
      anEscaped.push_back(kDigits[aByte & 0x0F]);
    } else {
      anEscaped.push_back(aChar);
    }
  }
  theStream << anEscaped;
  return theStream;
}

zqtc::ostream& write(zqtc::ostream& theStream, const Value& theValue) {
  switch (theValue.t) {
    case JT_STRING:
      theStream << "\"";
      writeString(theStream, *theValue.u.stringValue);
      theStream << "\"";
      break;
    case JT_NUMBER:
      theStream << integerOf(theValue.u.numberValue);
      break;
    case JT_BOOLEAN:
      theStream << (theValue.u.boolValue ? "true" : "false");
      break;
    case JT_LIST:
      writeList(theStream, *theValue.u.listValue);
      break;
    case JT_OBJECT:
      writeObject(theStream, *theValue.u.objectValue);
      break;
    default:
      break;
  }
  return theStream;
}

zqtc::ostream& writeObject(zqtc::ostream& theStream, const Object& theObject) {
  theStream << "{";
  bool aFirst = true;
  for (const auto& aMember : theObject) {
    if (!aFirst) theStream << ",";
    aFirst = false;
    theStream << "\"";
    writeString(theStream, aMember.first);
    theStream << "\":";
    write(theStream, aMember.second);
  }
  theStream << "}";
  return theStream;
}

bool hasMember(const Object& theObject, const zqtc::string& theName) {
  return theObject.find(theName) != theObject.end();
}

const zqtc::string& getString(const Object& theObject, const zqtc::string& theName) {
  return *typedMember(theObject, theName, JT_STRING, "a string").u.stringValue;
}

const List& getList(const Object& theObject, const zqtc::string& theName) {
  return *typedMember(theObject, theName, JT_LIST, "a list").u.listValue;
}

const Object& getObject(const Object& theObject, const zqtc::string& theName) {
  return *typedMember(theObject, theName, JT_OBJECT, "an object").u.objectValue;
}

const zqtc::string& asString(const Value& theValue) {
  if (theValue.t != JT_STRING) KELP_FAIL("theValue.t == JT_STRING", "The type is wrong");
  return *theValue.u.stringValue;
}

const Object& asObject(const Value& theValue) {
  if (theValue.t != JT_OBJECT) KELP_FAIL("theValue.t == JT_OBJECT", "The type is wrong");
  return *theValue.u.objectValue;
}

}  // namespace json
