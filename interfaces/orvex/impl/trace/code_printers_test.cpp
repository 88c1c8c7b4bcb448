#include "interfaces/orvex/impl/trace/code_printers.h"

#include <gtest/gtest.h>

#include <string>

#include "interfaces/orvex/impl/trace/testing/encoded_texts.h"
#include "zqt/base/ostream.h"

namespace ORVEX {
namespace {

using testing::CapturedStream;

std::string typeCode(std::uint8_t code) {
  CapturedStream out;
  printTypeCode(out.out(), code);
  return out.text();
}

TEST(RetcodePrinter, NamesAndInvalidValues) {
  const std::pair<std::int32_t, const char*> table[] = {{0, "ORVEX_OK"},
                                                        {1, "ORVEX_NOT_OK"},
                                                        {2, "ORVEX_DATA_TRUNC"},
                                                        {3, "ORVEX_OVERFLOW"},
                                                        {4, "ORVEX_SUCCESS_WITH_INFO"},
                                                        {5, "ORVEX_BUFFER_FULL"},
                                                        {99, "ORVEX_NEED_DATA"},
                                                        {100, "ORVEX_NO_DATA_FOUND"},
                                                        {-10909, "ORVEX_INVALID_OBJECT"},
                                                        {7, "INVALID(7)"},
                                                        {-1, "INVALID(-1)"},
                                                        {6, "INVALID(6)"}};
  for (const auto& [code, name] : table) {
    CapturedStream out;
    out.out() << static_cast<ORVEX_Retcode>(code);
    EXPECT_EQ(out.text(), name);
  }
}

// Every wire type code with a name, in one table.
const std::pair<int, const char*> WIRE_TYPES[] = {{0, "NULL"},
                                                  {1, "TINYINT"},
                                                  {2, "SMALLINT"},
                                                  {3, "INT"},
                                                  {4, "BIGINT"},
                                                  {5, "DECIMAL"},
                                                  {6, "REAL"},
                                                  {7, "DOUBLE"},
                                                  {8, "CHAR"},
                                                  {9, "VARCHAR1"},
                                                  {10, "NCHAR"},
                                                  {11, "NVARCHAR"},
                                                  {12, "BINARY"},
                                                  {13, "VARBINARY"},
                                                  {14, "DATE"},
                                                  {15, "TIME"},
                                                  {16, "TIMESTAMP"},
                                                  {17, "TIME_TZ"},
                                                  {18, "TIME_LTZ"},
                                                  {19, "TIMESTAMP_TZ"},
                                                  {20, "TIMESTAMP_LTZ"},
                                                  {21, "INTERVAL_YM"},
                                                  {22, "INTERVAL_DS"},
                                                  {23, "ROWID"},
                                                  {24, "UROWID"},
                                                  {25, "CLOB"},
                                                  {26, "NCLOB"},
                                                  {27, "BLOB"},
                                                  {28, "BOOLEAN"},
                                                  {29, "STRING"},
                                                  {30, "NSTRING"},
                                                  {31, "LOCATOR"},
                                                  {32, "NLOCATOR"},
                                                  {33, "BSTRING"},
                                                  {34, "DECIMAL_DIGIT_ARRAY"},
                                                  {35, "VARCHAR2"},
                                                  {45, "TABLE"},
                                                  {51, "TEXT"},
                                                  {52, "SHORTTEXT"},
                                                  {53, "BINTEXT"},
                                                  {55, "ALPHANUM"},
                                                  {61, "LONGDATE"},
                                                  {62, "SECONDDATE"},
                                                  {63, "DAYDATE"},
                                                  {64, "SECONDTIME"},
                                                  {74, "GEOMETRY"},
                                                  {75, "POINT"},
                                                  {76, "FIXED16"},
                                                  {81, "FIXED8"},
                                                  {82, "FIXED12"}};

TEST(TypeCodePrinter, EveryCodeAndItsNullForm) {
  std::string named[256];
  for (const auto& [code, name] : WIRE_TYPES) named[code] = name;
  for (int code = 0; code < 256; ++code) {
    std::string expected;
    if (!named[code].empty()) {
      expected = named[code];
    } else if (code >= 128 &&
               ((code - 128 <= 35) || code - 128 == 76 || code - 128 == 81 || code - 128 == 82)) {
      expected = named[code - 128] + "_NULL";
    } else {
      expected = "INVALID(" + std::to_string(code) + ")";
    }
    EXPECT_EQ(typeCode(static_cast<std::uint8_t>(code)), expected) << code;
  }
  EXPECT_EQ(typeCode(143), "TIME_NULL");
  EXPECT_EQ(typeCode(144), "TIMESTAMP_NULL");
  EXPECT_EQ(typeCode(145), "TIME_TZ_NULL");
  EXPECT_EQ(typeCode(173), "INVALID(173)");
  EXPECT_EQ(typeCode(128), "NULL_NULL");
  EXPECT_EQ(typeCode(210), "FIXED12_NULL");
}

TEST(SQLTypeNamePrinter, DifferencesFromTheWireNames) {
  for (const auto& [code, name] : WIRE_TYPES) {
    const std::string expected = code == 8    ? "UNKNOWN"
                                 : code == 74 ? "ST_GEOMETRY"
                                 : code == 75 ? "ST_POINT"
                                              : name;
    EXPECT_EQ(printSQLTypeName(static_cast<std::uint8_t>(code)), expected) << code;
  }
  EXPECT_STREQ(printSQLTypeName(48), "BRISCSTREAM");
  EXPECT_STREQ(printSQLTypeName(49), "BRISCSTRUCT");
  EXPECT_STREQ(printSQLTypeName(77), "BRISC_ITAB");
  EXPECT_STREQ(printSQLTypeName(143), "UNKNOWN");  // no NULL forms
  EXPECT_STREQ(printSQLTypeName(36), "UNKNOWN");
}

TEST(HostTypeNamePrinter, EveryHostType) {
  const std::pair<int, const char*> table[] = {{0, "*** NOT SET ***"},
                                               {1, "BINARY"},
                                               {2, "ASCII"},
                                               {4, "UTF8"},
                                               {5, "UINT1"},
                                               {6, "INT1"},
                                               {7, "UINT2"},
                                               {8, "INT2"},
                                               {9, "UINT4"},
                                               {10, "INT4"},
                                               {11, "UINT8"},
                                               {12, "INT8"},
                                               {13, "DOUBLE"},
                                               {14, "FLOAT"},
                                               {15, "DATE"},
                                               {16, "TIME"},
                                               {17, "TIMESTAMP"},
                                               {18, "NUMERIC"},
                                               {19, "GUID"},
                                               {20, "UCS2 (BE)"},
                                               {21, "UCS2 (LE)"},
                                               {22, "BLOB"},
                                               {23, "ASCII CLOB"},
                                               {24, "UTF8 CLOB"},
                                               {25, "UCS2 CLOB (BE)"},
                                               {26, "UCS2 CLOB (LE)"},
                                               {27, "BRISC STREAM"},
                                               {28, "RAW HEX"},
                                               {29, "DECIMAL"},
                                               {30, "PACKED(8,3)"},
                                               {31, "PACKED(15,3)"},
                                               {32, "ORBISTIMESTAMP"},
                                               {34, "DECFLOAT(IBM)"},
                                               {37, "CESU8"},
                                               {41, "UCS4 BE"},
                                               {42, "UCS4 LE"},
                                               {43, "DECFLOAT(INTEL)"},
                                               {44, "BRISC ITAB"},
                                               {100, "USERDEFINED"}};
  std::string named[128];
  for (const auto& [type, name] : table) named[type] = name;
  for (int type = -2; type < 128; ++type) {
    const std::string expected = type >= 0 && !named[type].empty() ? named[type] : "UNKNOWN";
    EXPECT_EQ(printHostTypeName(type), expected) << type;
  }
  EXPECT_STREQ(printHostTypeName(ORVEX_HOSTTYPE_ASCII_7BIT), "UNKNOWN");
}

TEST(PartitionParameterPrinter, FunctionsTypesAndComparisons) {
  struct Case {
    PartitionParameter parameter;
    const char* text;
  };
  const Case cases[] = {{{3, 0, 0x49, 2}, "3: INT EQ"},
                        {{0, 1, 0x44, 0}, "0: YEAR(DATE) GT"},
                        {{12, 2, 0x73, 5}, "12: MONTH(SECONDDATE) LT"},
                        {{1, 3, 0x56, 6}, "1: TEXT"},
                        {{-1, 1, 0x47, 4}, "-1: YEAR(INVALID(71)) LE"},
                        {{2, 0, 0x4D, 1}, "2: DECIMAL_FLOAT GE"},
                        {{2, 0, 0x64, 3}, "2: DOUBLE NE"}};
  for (const Case& c : cases) {
    CapturedStream out;
    printPartitionParameter(out.out(), c.parameter);
    EXPECT_EQ(out.text(), c.text);
  }
  const std::pair<std::uint8_t, const char*> letters[] = {
      {0x40, "LONGDATE"}, {0x41, "ALPHANUM"}, {0x42, "FIXED"}, {0x43, "FIXEDSTRING"},
      {0x46, "FLOAT"},    {0x4C, "SDFLOAT"},  {0x52, "RAW"},   {0x53, "STRING"},
      {0x54, "TEXT_OLD"}, {0x65, "DAYDATE"},  {0x74, "TIME"},  {0x75, "SECONDTIME"}};
  for (const auto& [letter, name] : letters) {
    CapturedStream out;
    printPartitionParameter(out.out(), {0, 0, letter, 9});
    EXPECT_EQ(out.text(), std::string("0: ") + name);
  }
}

}  // namespace
}  // namespace ORVEX
