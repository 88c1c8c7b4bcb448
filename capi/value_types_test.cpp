// The type tables: every database type code described, every binding type
// and every default turned into its host type under each encoding, the
// pieces of LOB host types.
#include "capi/value_types.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "capi/include/calder/clientlib.h"
#include "interfaces/orvex/host_type.h"

namespace capi {
namespace {

constexpr std::int64_t kMax = INT32_MAX;

struct DescribeCase {
  std::int32_t code;
  std::int64_t declared;
  std::int32_t type;
  std::int32_t shown;
  std::int64_t length;
};

TEST(ClientlibValueTypes, DescribesEveryTypeCode) {
  const DescribeCase cases[] = {
      {1, 0, CLIENTLIB_TYPE_UINT8, 1, 1},      {28, 0, CLIENTLIB_TYPE_UINT8, 28, 1},
      {2, 0, CLIENTLIB_TYPE_INT16, 2, 2},      {3, 0, CLIENTLIB_TYPE_INT32, 3, 4},
      {4, 0, CLIENTLIB_TYPE_INT64, 4, 8},      {5, 10, CLIENTLIB_TYPE_CHAR, 5, 11},
      {6, 0, CLIENTLIB_TYPE_DOUBLE, 6, 8},     {7, 0, CLIENTLIB_TYPE_DOUBLE, 7, 8},
      {8, 20, CLIENTLIB_TYPE_CHAR, 8, 20},     {29, 20, CLIENTLIB_TYPE_CHAR, 29, 20},
      {55, 20, CLIENTLIB_TYPE_CHAR, 55, 20},   {9, 20, CLIENTLIB_TYPE_CHAR, 9, 20},
      {35, 20, CLIENTLIB_TYPE_CHAR, 35, 20},   {36, 20, CLIENTLIB_TYPE_CHAR, 35, 20},
      {10, 20, CLIENTLIB_TYPE_CHAR, 10, 20},   {30, 20, CLIENTLIB_TYPE_CHAR, 30, 20},
      {52, 20, CLIENTLIB_TYPE_CHAR, 52, 20},   {11, 20, CLIENTLIB_TYPE_CHAR, 11, 20},
      {37, 20, CLIENTLIB_TYPE_CHAR, 11, 20},   {12, 6, CLIENTLIB_TYPE_BINARY, 12, 6},
      {33, 6, CLIENTLIB_TYPE_BINARY, 33, 6},   {13, 6, CLIENTLIB_TYPE_BINARY, 13, 6},
      {13, 0, CLIENTLIB_TYPE_BINARY, 13, kMax}, {38, 0, CLIENTLIB_TYPE_BINARY, 13, kMax},
      {14, 0, CLIENTLIB_TYPE_CHAR, 14, 10},    {63, 0, CLIENTLIB_TYPE_CHAR, 63, 10},
      {15, 0, CLIENTLIB_TYPE_CHAR, 15, 8},     {64, 0, CLIENTLIB_TYPE_CHAR, 64, 8},
      {16, 0, CLIENTLIB_TYPE_CHAR, 16, 29},    {61, 0, CLIENTLIB_TYPE_CHAR, 61, 29},
      {62, 0, CLIENTLIB_TYPE_CHAR, 62, 19},    {25, 7, CLIENTLIB_TYPE_CHAR, 25, 7},
      {26, 7, CLIENTLIB_TYPE_CHAR, 26, 7},     {51, 7, CLIENTLIB_TYPE_CHAR, 51, 7},
      {31, 7, CLIENTLIB_TYPE_CHAR, 53, 7},     {32, 7, CLIENTLIB_TYPE_CHAR, 53, 7},
      {53, 7, CLIENTLIB_TYPE_CHAR, 53, 7},     {27, 7, CLIENTLIB_TYPE_BINARY, 27, 7},
      {74, 7, CLIENTLIB_TYPE_BINARY, 74, kMax}, {75, 7, CLIENTLIB_TYPE_BINARY, 75, kMax},
  };
  for (const DescribeCase& c : cases) {
    TypeDescription d;
    ASSERT_TRUE(describeSqlType(c.code, c.declared, d)) << c.code;
    EXPECT_EQ(d.type, c.type) << c.code;
    EXPECT_EQ(d.sqlType, c.shown) << c.code;
    EXPECT_EQ(d.length, c.length) << c.code;
  }
  for (const std::int32_t code : {0, 17, 24, 34, 76, 81, 82, 90, 255}) {
    TypeDescription d;
    EXPECT_FALSE(describeSqlType(code, 5, d)) << code;
    EXPECT_EQ(d.type, 0) << code;
    EXPECT_EQ(d.sqlType, 255) << code;
  }
}

TEST(ClientlibValueTypes, ReadsPrecisionExceptOfLobsAndLocators) {
  for (const std::int32_t code : {25, 26, 27, 31, 32}) EXPECT_FALSE(hasPrecision(code)) << code;
  for (const std::int32_t code : {1, 3, 5, 11, 13, 16, 51, 53, 74}) {
    EXPECT_TRUE(hasPrecision(code)) << code;
  }
}

// Host types by encoding option: ASCII, UTF-8, UCS-2.
struct HostCase {
  std::int32_t type;  // a binding type, or 0: the default of an unbound column
  std::int32_t code;
  std::int32_t ascii;
  std::int32_t utf8;
  std::int32_t ucs2;
};

TEST(ClientlibValueTypes, ChoosesTheHostTypeOfEachBindingUnderEachEncoding) {
  const HostCase cases[] = {
      {CLIENTLIB_TYPE_BINARY, 12, ORVEX_HOSTTYPE_BINARY, ORVEX_HOSTTYPE_BINARY, ORVEX_HOSTTYPE_BINARY},
      {CLIENTLIB_TYPE_BINARY, 27, ORVEX_HOSTTYPE_BLOB, ORVEX_HOSTTYPE_BLOB, ORVEX_HOSTTYPE_BLOB},
      {CLIENTLIB_TYPE_BINARY, 74, ORVEX_HOSTTYPE_BLOB, ORVEX_HOSTTYPE_BLOB, ORVEX_HOSTTYPE_BLOB},
      {CLIENTLIB_TYPE_BINARY, 75, ORVEX_HOSTTYPE_BLOB, ORVEX_HOSTTYPE_BLOB, ORVEX_HOSTTYPE_BLOB},
      {CLIENTLIB_TYPE_CHAR, 11, ORVEX_HOSTTYPE_ASCII, ORVEX_HOSTTYPE_UTF8, ORVEX_HOSTTYPE_UCS2_LE},
      {CLIENTLIB_TYPE_CHAR, 55, ORVEX_HOSTTYPE_ASCII, ORVEX_HOSTTYPE_UTF8, ORVEX_HOSTTYPE_UCS2_LE},
      // The application's UCS-2 is little-endian, for LOBs as for the rest.
      {CLIENTLIB_TYPE_CHAR, 26, ORVEX_HOSTTYPE_ASCII_CLOB, ORVEX_HOSTTYPE_UTF8_CLOB,
       ORVEX_HOSTTYPE_UCS2_LE_CLOB},
      {CLIENTLIB_TYPE_CHAR, 53, ORVEX_HOSTTYPE_ASCII_CLOB, ORVEX_HOSTTYPE_UTF8_CLOB,
       ORVEX_HOSTTYPE_UCS2_LE_CLOB},
      // Numbers, dates and times as text: UCS-2 when the application's
      // text is UCS-2.
      {CLIENTLIB_TYPE_CHAR, 5, ORVEX_HOSTTYPE_ASCII, ORVEX_HOSTTYPE_ASCII, ORVEX_HOSTTYPE_UCS2_LE},
      {CLIENTLIB_TYPE_CHAR, 62, ORVEX_HOSTTYPE_ASCII, ORVEX_HOSTTYPE_ASCII, ORVEX_HOSTTYPE_UCS2_LE},
      {CLIENTLIB_TYPE_CHAR, 3, ORVEX_HOSTTYPE_ASCII, ORVEX_HOSTTYPE_ASCII, ORVEX_HOSTTYPE_UCS2_LE},
      {CLIENTLIB_TYPE_DOUBLE, 3, ORVEX_HOSTTYPE_DOUBLE, ORVEX_HOSTTYPE_DOUBLE, ORVEX_HOSTTYPE_DOUBLE},
      {CLIENTLIB_TYPE_INT64, 3, ORVEX_HOSTTYPE_INT8, ORVEX_HOSTTYPE_INT8, ORVEX_HOSTTYPE_INT8},
      {CLIENTLIB_TYPE_UINT64, 3, ORVEX_HOSTTYPE_UINT8, ORVEX_HOSTTYPE_UINT8, ORVEX_HOSTTYPE_UINT8},
      {CLIENTLIB_TYPE_INT32, 3, ORVEX_HOSTTYPE_INT4, ORVEX_HOSTTYPE_INT4, ORVEX_HOSTTYPE_INT4},
      {CLIENTLIB_TYPE_UINT32, 3, ORVEX_HOSTTYPE_UINT4, ORVEX_HOSTTYPE_UINT4, ORVEX_HOSTTYPE_UINT4},
      {CLIENTLIB_TYPE_INT16, 3, ORVEX_HOSTTYPE_INT2, ORVEX_HOSTTYPE_INT2, ORVEX_HOSTTYPE_INT2},
      {CLIENTLIB_TYPE_UINT16, 3, ORVEX_HOSTTYPE_UINT2, ORVEX_HOSTTYPE_UINT2, ORVEX_HOSTTYPE_UINT2},
      {CLIENTLIB_TYPE_INT8, 3, ORVEX_HOSTTYPE_INT1, ORVEX_HOSTTYPE_INT1, ORVEX_HOSTTYPE_INT1},
      {CLIENTLIB_TYPE_UINT8, 3, ORVEX_HOSTTYPE_UINT1, ORVEX_HOSTTYPE_UINT1, ORVEX_HOSTTYPE_UINT1},
      {CLIENTLIB_TYPE_FLOAT, 3, ORVEX_HOSTTYPE_FLOAT, ORVEX_HOSTTYPE_FLOAT, ORVEX_HOSTTYPE_FLOAT},
      {13, 3, 0, 0, 0},
      {-1, 3, 0, 0, 0},
  };
  for (const HostCase& c : cases) {
    EXPECT_EQ(hostTypeForBinding(c.type, c.code, 1), c.ascii) << c.type << " " << c.code;
    EXPECT_EQ(hostTypeForBinding(c.type, c.code, 2), c.utf8) << c.type << " " << c.code;
    EXPECT_EQ(hostTypeForBinding(c.type, c.code, 3), c.ucs2) << c.type << " " << c.code;
  }
}

TEST(ClientlibValueTypes, ChoosesTheDefaultHostTypeOfEachUnboundColumn) {
  const HostCase cases[] = {
      {0, 1, ORVEX_HOSTTYPE_UINT1, ORVEX_HOSTTYPE_UINT1, ORVEX_HOSTTYPE_UINT1},
      {0, 28, ORVEX_HOSTTYPE_UINT1, ORVEX_HOSTTYPE_UINT1, ORVEX_HOSTTYPE_UINT1},
      {0, 2, ORVEX_HOSTTYPE_INT2, ORVEX_HOSTTYPE_INT2, ORVEX_HOSTTYPE_INT2},
      {0, 3, ORVEX_HOSTTYPE_INT4, ORVEX_HOSTTYPE_INT4, ORVEX_HOSTTYPE_INT4},
      {0, 4, ORVEX_HOSTTYPE_INT8, ORVEX_HOSTTYPE_INT8, ORVEX_HOSTTYPE_INT8},
      {0, 6, ORVEX_HOSTTYPE_DOUBLE, ORVEX_HOSTTYPE_DOUBLE, ORVEX_HOSTTYPE_DOUBLE},
      {0, 7, ORVEX_HOSTTYPE_DOUBLE, ORVEX_HOSTTYPE_DOUBLE, ORVEX_HOSTTYPE_DOUBLE},
      {0, 12, ORVEX_HOSTTYPE_BINARY, ORVEX_HOSTTYPE_BINARY, ORVEX_HOSTTYPE_BINARY},
      {0, 38, ORVEX_HOSTTYPE_BINARY, ORVEX_HOSTTYPE_BINARY, ORVEX_HOSTTYPE_BINARY},
      {0, 27, ORVEX_HOSTTYPE_BLOB, ORVEX_HOSTTYPE_BLOB, ORVEX_HOSTTYPE_BLOB},
      {0, 75, ORVEX_HOSTTYPE_BLOB, ORVEX_HOSTTYPE_BLOB, ORVEX_HOSTTYPE_BLOB},
      {0, 36, ORVEX_HOSTTYPE_ASCII, ORVEX_HOSTTYPE_UTF8, ORVEX_HOSTTYPE_UCS2_LE},
      {0, 37, ORVEX_HOSTTYPE_ASCII, ORVEX_HOSTTYPE_UTF8, ORVEX_HOSTTYPE_UCS2_LE},
      {0, 8, ORVEX_HOSTTYPE_ASCII, ORVEX_HOSTTYPE_UTF8, ORVEX_HOSTTYPE_UCS2_LE},
      {0, 25, ORVEX_HOSTTYPE_ASCII_CLOB, ORVEX_HOSTTYPE_UTF8_CLOB, ORVEX_HOSTTYPE_UCS2_LE_CLOB},
      {0, 51, ORVEX_HOSTTYPE_ASCII_CLOB, ORVEX_HOSTTYPE_UTF8_CLOB, ORVEX_HOSTTYPE_UCS2_LE_CLOB},
      {0, 5, ORVEX_HOSTTYPE_ASCII, ORVEX_HOSTTYPE_ASCII, ORVEX_HOSTTYPE_UCS2_LE},
      {0, 14, ORVEX_HOSTTYPE_ASCII, ORVEX_HOSTTYPE_ASCII, ORVEX_HOSTTYPE_UCS2_LE},
      {0, 61, ORVEX_HOSTTYPE_ASCII, ORVEX_HOSTTYPE_ASCII, ORVEX_HOSTTYPE_UCS2_LE},
      {0, 64, ORVEX_HOSTTYPE_ASCII, ORVEX_HOSTTYPE_ASCII, ORVEX_HOSTTYPE_UCS2_LE},
      {0, 31, 0, 0, 0},
      {0, 82, 0, 0, 0},
  };
  for (const HostCase& c : cases) {
    EXPECT_EQ(defaultHostType(c.code, 1), c.ascii) << c.code;
    EXPECT_EQ(defaultHostType(c.code, 2), c.utf8) << c.code;
    EXPECT_EQ(defaultHostType(c.code, 3), c.ucs2) << c.code;
  }
}

TEST(ClientlibValueTypes, GivesTheHostTypesOfPieces) {
  const std::pair<std::int32_t, std::int32_t> cases[] = {
      {ORVEX_HOSTTYPE_ASCII_CLOB, ORVEX_HOSTTYPE_ASCII},
      {ORVEX_HOSTTYPE_UTF8_CLOB, ORVEX_HOSTTYPE_UTF8},
      {ORVEX_HOSTTYPE_UCS2_LE_CLOB, ORVEX_HOSTTYPE_UCS2_LE},
      {ORVEX_HOSTTYPE_UCS2_BE_CLOB, ORVEX_HOSTTYPE_UCS2_BE},
      {ORVEX_HOSTTYPE_BLOB, ORVEX_HOSTTYPE_BINARY},
      {ORVEX_HOSTTYPE_UTF8, ORVEX_HOSTTYPE_UTF8},
      {ORVEX_HOSTTYPE_INT4, ORVEX_HOSTTYPE_INT4},
  };
  for (const auto& [lob, piece] : cases) EXPECT_EQ(pieceHostType(lob), piece) << lob;
}

TEST(ClientlibValueTypes, KnowsModesTerminatorsAndUnits) {
  EXPECT_EQ(parameterModeOf(1), CLIENTLIB_PARAMETER_INPUT);
  EXPECT_EQ(parameterModeOf(2), CLIENTLIB_PARAMETER_INPUT_OUTPUT);
  EXPECT_EQ(parameterModeOf(4), CLIENTLIB_PARAMETER_OUTPUT);
  for (const std::int32_t mode : {0, 3, 5, 8}) {
    EXPECT_EQ(parameterModeOf(mode), CLIENTLIB_PARAMETER_UNKNOWN) << mode;
  }
  EXPECT_EQ(terminatorSize(1), 1);
  EXPECT_EQ(terminatorSize(2), 2);
  EXPECT_EQ(terminatorSize(3), 2);
  EXPECT_EQ(unitSize(1), 1);
  EXPECT_EQ(unitSize(2), 1);
  EXPECT_EQ(unitSize(3), 2);
  for (const std::int32_t code : {8, 9, 10, 11, 25, 26, 29, 30, 35, 51, 52, 53, 55}) {
    EXPECT_TRUE(isCharacterSqlType(code)) << code;
  }
  for (const std::int32_t code : {1, 5, 12, 13, 14, 27, 36, 37, 74}) {
    EXPECT_FALSE(isCharacterSqlType(code)) << code;
  }
  for (const std::int32_t code : {25, 26, 27, 51, 53, 74, 75}) EXPECT_TRUE(isLobOrSpatial(code));
  for (const std::int32_t code : {11, 13, 31, 32}) EXPECT_FALSE(isLobOrSpatial(code)) << code;
}

}  // namespace
}  // namespace capi
