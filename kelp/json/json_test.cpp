// The tool's JSON: the reader over the table of RFC 8259 texts and the
// reader's own rules (testdata/parse_cases.tsv, which Python's json checks
// too: kelp/tests/json_python_reference.py), the nesting limit, a list left
// unread and read element by element, the getters' failures, and a writer
// whose output Python reads back.
#include "kelp/json/json.h"

#include <stdio.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelp/base/testing/case_table.h"
#include "kelp/base/testing/failure_message.h"
#include "testing_support/temporary_directory.h"
#include "zqt/base/sstream.h"

namespace {

std::string bytes(const zqtc::string& theText) {
  return std::string(theText.data(), theText.size());
}

// "fail", or the rendering of the object read.
std::string reading(const std::string& theText) {
  json::Allocator anAllocator;
  json::Object anObject;
  if (!json::jsonParse(theText.data(), theText.size(), anObject, anAllocator)) return "fail";
  zqtc_adp::stringstream aRendering;
  json::writeObject(aRendering, anObject);
  return bytes(aRendering.str());
}

// reading, with the root's lists theNames left unread (the form of one list
// for one name) and then read element by element into the empty lists the
// root holds for them.
std::string readingUnread(const std::string& theText,
                          const std::vector<std::string>& theNames = {"a"}) {
  json::Allocator anAllocator;
  json::Object anObject;
  std::vector<zqtc::string> aNames;
  for (const std::string& aName : theNames) aNames.push_back(zqtc::string(aName.c_str()));
  std::vector<json::ListReader> aReaders(aNames.size());
  std::vector<json::UnreadList> aLists;
  for (std::size_t i = 0; i < aNames.size(); ++i) aLists.push_back({aNames[i], aReaders[i]});
  const bool aRead = aLists.size() == 1
                         ? json::jsonParse(theText.data(), theText.size(), anObject, anAllocator,
                                           aNames[0], aReaders[0])
                         : json::jsonParse(theText.data(), theText.size(), anObject, anAllocator,
                                           aLists.data(), aLists.size());
  if (!aRead) return "fail";
  for (std::size_t i = 0; i < aNames.size(); ++i) {
    json::Value anElement;
    while (aReaders[i].next(anElement, anAllocator)) {
      const json::Value& aList = anObject[aNames[i]];
      if (aList.t != json::JT_LIST) return "elements without their list";
      aList.u.listValue->push_back(anElement);
    }
  }
  zqtc_adp::stringstream aRendering;
  json::writeObject(aRendering, anObject);
  return bytes(aRendering.str());
}

std::vector<kelp_testing::TableLine> tableOfTexts() {
  return kelp_testing::readTable(std::string(CALDER_SOURCE_DIR) +
                                 "/kelp/json/testdata/parse_cases.tsv");
}

TEST(JsonTest, TheTableOfTexts) {
  const std::vector<kelp_testing::TableLine> aLines = tableOfTexts();
  ASSERT_GT(aLines.size(), 40u);
  for (const kelp_testing::TableLine& aLine : aLines) {
    ASSERT_EQ(aLine.itsFields.size(), 5u) << "line " << aLine.itsNumber;
    const std::string& anExpected =
        aLine.itsFields[1] == "ok" ? aLine.itsFields[2] : aLine.itsFields[1];
    EXPECT_EQ(reading(aLine.itsFields[0]), anExpected)
        << "line " << aLine.itsNumber << " (" << aLine.itsFields[4] << ")";
  }
}

// Nesting deeper than the limit fails the parse instead of exhausting the
// stack (before, a text of a million '[' ended the process).
TEST(JsonTest, DeepNestingIsAnErrorNotAStackOverflow) {
  const auto nested = [](int theDepth) {
    std::string aText = "{\"a\":";
    for (int i = 1; i < theDepth; ++i) aText += i % 2 == 0 ? "{\"b\":" : "[";
    aText += "1";
    for (int i = theDepth - 1; i >= 1; --i) aText += i % 2 == 0 ? "}" : "]";
    return aText + "}";
  };
  EXPECT_NE(reading(nested(json::maxNestingDepth)), "fail");
  EXPECT_EQ(reading(nested(json::maxNestingDepth + 1)), "fail");
  EXPECT_EQ(reading("{\"a\":" + std::string(1000000, '[')), "fail");
  EXPECT_EQ(reading(std::string(1000000, '{')), "fail");
}

// A list left unread is checked by the reader's rules and its elements
// read later are what a whole parse reads: each text of the table, and
// each as an element of the list, read both ways.
TEST(JsonTest, AListLeftUnreadReadsAsAWholeParse) {
  std::vector<std::string> aTexts = {"{\"a\":[]}",
                                     "{\"a\": [ 1 , \"x\" , [2] , {\"b\":[3]} ] ,\"z\":0}",
                                     "{\"a\":[1],\"a\":\"last\"}",
                                     "{\"a\":\"first\",\"a\":[1,2]}",
                                     "{\"a\":[1],\"a\":[2]}",
                                     "{\"b\":{\"a\":[1]},\"a\":{}}",
                                     "{\"a\":[1,2]",
                                     "{\"a\":[1,2]}trailing",
                                     "{\"a\":[\"x\\\"]\"]}",
                                     "{\"a\":[x]}",
                                     "{\"a\":[{\"b\":x}]}",
                                     "{\"a\":[1,+]}"};
  aTexts.push_back(std::string("{\"a\":[1,\0,2]}", 13));
  // The nesting limit counts the root and the list.
  const auto deep = [](int theDepth) {
    const std::size_t aLists = static_cast<std::size_t>(theDepth - 1);
    return "{\"a\":" + std::string(aLists, '[') + std::string(aLists, ']') + "}";
  };
  ASSERT_NE(reading(deep(json::maxNestingDepth)), "fail");
  aTexts.push_back(deep(json::maxNestingDepth));
  aTexts.push_back(deep(json::maxNestingDepth + 1));
  for (const kelp_testing::TableLine& aLine : tableOfTexts()) {
    aTexts.push_back(aLine.itsFields[0]);
    aTexts.push_back("{\"a\":[" + aLine.itsFields[0] + "," + aLine.itsFields[0] + "],\"b\":1}");
  }
  aTexts.push_back("{\"b\":[1,[2]],\"a\":[3],\"c\":[4]}");
  aTexts.push_back("{\"a\":[1],\"b\":\"no list\"}");
  aTexts.push_back("{\"b\":[1],\"b\":[2,3],\"a\":[]}");
  aTexts.push_back("{\"b\":[1,x]}");
  for (const std::string& aText : aTexts) {
    EXPECT_EQ(readingUnread(aText), reading(aText)) << aText;
    // Two lists left unread, in either order of their names.
    EXPECT_EQ(readingUnread(aText, {"a", "b"}), reading(aText)) << aText;
    EXPECT_EQ(readingUnread(aText, {"b", "a"}), reading(aText)) << aText;
  }

  // A copy reads on from where the original stood; the root holds an empty
  // list while nothing is read.
  json::Allocator anAllocator;
  json::Object anObject;
  json::ListReader anElements;
  const std::string aText = "{\"a\":[\"x\",\"y\"]}";
  ASSERT_TRUE(json::jsonParse(aText.data(), aText.size(), anObject, anAllocator, zqtc::string("a"),
                              anElements));
  EXPECT_TRUE(json::getList(anObject, zqtc::string("a")).empty());
  json::Value aValue;
  ASSERT_TRUE(anElements.next(aValue, anAllocator));
  EXPECT_EQ(json::asString(aValue), "x");
  for (json::ListReader aReader : {anElements, anElements}) {
    ASSERT_TRUE(aReader.next(aValue, anAllocator));
    EXPECT_EQ(json::asString(aValue), "y");
    EXPECT_FALSE(aReader.next(aValue, anAllocator));
    EXPECT_FALSE(aReader.next(aValue, anAllocator));
  }
  EXPECT_FALSE(json::ListReader().next(aValue, anAllocator));
}

// A value stays where it was made while the allocator makes thousands more
// (each holds pointers to the others), and a parse of many values renders
// back as it was.
TEST(JsonTest, ValuesStayWhereTheyWereMadeAsTheAllocatorGrows) {
  json::Allocator anAllocator;
  std::vector<json::Value> aValues(3 * 10000);
  for (std::size_t i = 0; i < 10000; ++i) {
    const std::string aText = "a string long enough for a block of its own " + std::to_string(i);
    anAllocator.createString(aValues[3 * i], aText.data(), aText.size());
    anAllocator.createList(aValues[3 * i + 1]);
    anAllocator.createObject(aValues[3 * i + 2]);
    aValues[3 * i + 1].u.listValue->push_back(aValues[3 * i]);
    (*aValues[3 * i + 2].u.objectValue)[zqtc::string("l")] = aValues[3 * i + 1];
  }
  for (std::size_t i = 0; i < 10000; ++i) {
    const json::Object& anObject = json::asObject(aValues[3 * i + 2]);
    const json::List& aList = json::getList(anObject, zqtc::string("l"));
    ASSERT_EQ(aList.size(), 1u);
    ASSERT_EQ(bytes(json::asString(aList[0])),
              "a string long enough for a block of its own " + std::to_string(i));
  }
  std::string aText = "{\"a\":[";
  for (int i = 0; i < 5000; ++i)
    aText += (i == 0 ? "" : ",") + std::string("{\"l\":[") + std::to_string(i) +
             "],\"o\":{},\"s\":\"value number " + std::to_string(i) + " of the list\"}";
  aText += "]}";
  EXPECT_EQ(reading(aText), aText);
  EXPECT_EQ(readingUnread(aText), aText);
}

// A failed parse keeps the members read before the failure.
TEST(JsonTest, AFailedParseKeepsWhatItRead) {
  json::Allocator anAllocator;
  json::Object anObject;
  const std::string aText = "{\"a\":\"x\",\"b\":[1,2],\"c\" 3}";
  EXPECT_FALSE(json::jsonParse(aText.data(), aText.size(), anObject, anAllocator));
  EXPECT_EQ(json::getString(anObject, zqtc::string("a")), "x");
  EXPECT_EQ(json::getList(anObject, zqtc::string("b")).size(), 2u);
  EXPECT_FALSE(json::hasMember(anObject, zqtc::string("c")));
}

TEST(JsonTest, GettersAndTheirFailures) {
  json::Allocator anAllocator;
  json::Object anObject;
  const std::string aText = "{\"s\":\"v\",\"l\":[\"e\",{\"o\":1}],\"o\":{\"x\":null},\"n\":2}";
  ASSERT_TRUE(json::jsonParse(aText.data(), aText.size(), anObject, anAllocator));
  EXPECT_EQ(json::getString(anObject, zqtc::string("s")), "v");
  const json::List& aList = json::getList(anObject, zqtc::string("l"));
  EXPECT_EQ(json::asString(aList[0]), "e");
  EXPECT_TRUE(json::hasMember(json::asObject(aList[1]), zqtc::string("o")));
  EXPECT_TRUE(json::hasMember(json::getObject(anObject, zqtc::string("o")), zqtc::string("x")));
  const std::string aShown = "{\"l\":[\"e\",{\"o\":1}],\"n\":2,\"o\":{\"x\":},\"s\":\"v\"}";
  EXPECT_EQ(failureOf([&] { json::getString(anObject, zqtc::string("z")); }),
            "Could not find \"z\" in object: \"" + aShown + "\"");
  EXPECT_EQ(failureOf([&] { json::getList(anObject, zqtc::string("s")); }),
            "The type of \"s\" is not a list in: \"" + aShown + "\"");
  EXPECT_EQ(failureOf([&] { json::getString(anObject, zqtc::string("n")); }),
            "The type of \"n\" is not a string in: \"" + aShown + "\"");
  EXPECT_EQ(failureOf([&] { json::getObject(anObject, zqtc::string("l")); }),
            "The type of \"l\" is not an object in: \"" + aShown + "\"");
  EXPECT_EQ(failureOf([&] { json::asString(aList[1]); }), "The type is wrong");
  EXPECT_EQ(failureOf([&] { json::asObject(aList[0]); }), "The type is wrong");
}

TEST(JsonTest, CodePointsAsUtf8) {
  struct Case {
    std::uint32_t itsCodePoint;
    const char* itsBytes;
    int itsLength;
  };
  const Case kCases[] = {
      {0x41, "A", 1},
      {0xE9, "\xC3\xA9", 2},
      {0x7FF, "\xDF\xBF", 2},
      {0x20AC, "\xE2\x82\xAC", 3},
      {0xFFFF, "\xEF\xBF\xBF", 3},
      {0x1F600, "\xED\xA0\xBD\xED\xB8\x80", 6},
      {0x110000, "", 0},
  };
  for (const Case& aCase : kCases) {
    char aBuffer[8];
    char* aCursor = aBuffer;
    EXPECT_EQ(json::encodeUtf8(aCase.itsCodePoint, aCursor), aCase.itsLength);
    EXPECT_EQ(std::string(aBuffer, aCursor), aCase.itsBytes) << std::hex << aCase.itsCodePoint;
  }
}

// What Python's json reads from the file at thePath as the string member
// "x", as UTF-8 bytes, or Python's error.
std::string pythonReads(const std::string& thePath) {
  const std::string aCommand =
      "/usr/bin/python3 -c 'import json,sys\n"
      "try:\n"
      "  v = json.load(open(sys.argv[1], \"rb\"))[\"x\"]\n"
      "  sys.stdout.buffer.write(v.encode(\"utf-8\", \"surrogatepass\"))\n"
      "except ValueError as e:\n"
      "  print(\"error:\", e)' " +
      thePath;
  FILE* aPython = popen(aCommand.c_str(), "r");
  if (aPython == nullptr) return "popen failed";
  std::string aRead;
  char aBuffer[4096];
  for (std::size_t n; (n = fread(aBuffer, 1, sizeof aBuffer, aPython)) > 0;)
    aRead.append(aBuffer, n);
  pclose(aPython);
  return aRead;
}

// The writer escapes every control character, so that the text is JSON
// that another reader takes back (before, carriage return, form feed and
// the other control bytes went out raw, which RFC 8259 forbids).
TEST(JsonTest, PythonReadsBackWhatTheWriterWrites) {
  testing_support::TemporaryDirectory aDirectory;
  zqtc::string aText;
  for (int i = 0; i < 0x80; ++i) aText.push_back(static_cast<char>(i));
  aText.append("\xC3\xA9\xE2\x82\xAC \"quoted\" back\\slash /slash");
  zqtc_adp::stringstream aDocument;
  aDocument << "{\"x\":\"";
  json::writeString(aDocument, aText);
  aDocument << "\"}";
  const zqtc::string aWritten = aDocument.str();
  testing_support::writeTestFile(aDirectory.file("written.json"), bytes(aWritten));
  EXPECT_EQ(pythonReads(aDirectory.file("written.json")), bytes(aText));
  // And the tool reads it back too.
  json::Allocator anAllocator;
  json::Object anObject;
  ASSERT_TRUE(json::jsonParse(aWritten.data(), aWritten.size(), anObject, anAllocator));
  EXPECT_EQ(json::getString(anObject, zqtc::string("x")), aText);
}

// Names are escaped like values: a name that holds a quote does not end
// the member early.
TEST(JsonTest, MemberNamesAreWrittenEscaped) {
  json::Allocator anAllocator;
  json::Object anObject;
  json::Value aValue;
  anAllocator.createString(aValue, "v\n", 2);
  anObject[zqtc::string("a\"b\r")] = aValue;
  zqtc_adp::stringstream aRendering;
  json::writeObject(aRendering, anObject);
  EXPECT_EQ(bytes(aRendering.str()), "{\"a\\\"b\\r\":\"v\\n\"}");
}

}  // namespace
