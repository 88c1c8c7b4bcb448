// The field length of every column type as docs/wire-protocol.md lays it
// out, and the fields that have none: cut short, an invalid header, a LOB
// descriptor with a negative count, a type code without layout.
#include "interfaces/orvex/impl/resultset/column_field_length.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "testing_support/hex_text.h"

namespace ORVEX {
namespace {

using testing_support::unhex;

struct Row {
  const char* what;
  std::int32_t typeCode;
  const char* field;    // hex; the bytes that may be read
  std::int64_t length;  // -1: none
};

TEST(ColumnFieldLength, EveryLayout) {
  const Row rows[] = {
      {"INT value", 3, "01 2A000000", 5},
      {"INT NULL", 3, "00", 1},
      {"INT, any non-zero flag", 3, "07 2A000000", 5},
      {"TINYINT", 1, "01 FF", 2},
      {"SMALLINT", 2, "01 FFFF", 3},
      {"BIGINT", 4, "01 0000000000000000", 9},
      {"FIXED8", 81, "01 0000000000000000", 9},
      {"FIXED12", 82, "01 000000000000000000000000", 13},
      {"FIXED16 NULL", 76, "00", 1},
      {"DECIMAL", 5, "00000000000000000000000000000070", 16},
      {"REAL", 6, "FFFFFFFF", 4},
      {"DOUBLE", 7, "0000000000000000", 8},
      {"BOOLEAN", 28, "02", 1},
      {"DAYDATE", 63, "01000000", 4},
      {"SECONDTIME", 64, "01000000", 4},
      {"LONGDATE", 61, "0100000000000000", 8},
      {"SECONDDATE", 62, "0100000000000000", 8},
      {"DATE", 14, "00000000", 4},
      {"TIME", 15, "00000000", 4},
      {"TIMESTAMP", 16, "0000000000000000", 8},
      {"VARCHAR1 of 3", 9, "03 414243", 4},
      {"NVARCHAR NULL", 11, "FF", 1},
      {"STRING, empty", 29, "00", 1},
      {"VARBINARY, 16-bit header", 13, "F6 0200 0102", 5},
      {"BSTRING, 32-bit header", 33, "F7 01000000 AA", 6},
      {"ALPHANUM", 55, "02 8131", 3},
      {"ST_POINT", 75, "01 00", 2},
      {"TABLE", 45, "01 00", 2},
      {"BLOB NULL", 27, "01 01", 2},
      {"CLOB without data", 25,
       "02 00 0000 0500000000000000 0500000000000000 0102030405060708 00000000", 32},
      {"NCLOB with data", 26,
       "03 06 0000 0200000000000000 0200000000000000 0102030405060708 02000000 4142", 34},
      {"BINTEXT with bit 0x80", 179,
       "03 00 0000 0000000000000000 0000000000000000 0000000000000000 00000000", 32},
      // Fields that have no length.
      {"INT cut short", 3, "01 2A00", -1},
      {"DECIMAL cut short", 5, "0000", -1},
      {"VARCHAR1 longer than the data", 9, "05 4142", -1},
      {"a 16-bit header cut short", 9, "F6 02", -1},
      {"a 32-bit header cut short", 9, "F7 0100", -1},
      {"a 32-bit length beyond the data", 9, "F7 FFFFFFFF 41", -1},
      {"an invalid header", 9, "F8 41", -1},
      {"a LOB descriptor cut short", 27, "01", -1},
      {"a LOB descriptor without its 32 bytes", 27, "01 00 0000", -1},
      {"a LOB descriptor with a negative count", 27,
       "01 02 0000 0000000000000000 0000000000000000 0000000000000000 FFFFFFFF", -1},
      {"LOB data beyond the part", 27,
       "01 02 0000 0000000000000000 0000000000000000 0000000000000000 05000000 41", -1},
      {"a type code without layout", 99, "00", -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // An exact block: a read past the field's bytes leaves it.
    const std::vector<std::uint8_t> bytes = unhex(r.field);
    std::vector<std::uint8_t> exact(bytes);
    exact.shrink_to_fit();
    std::uint64_t length = 99;
    const bool found = columnFieldLength(r.typeCode, exact.data(), exact.size(), length);
    EXPECT_EQ(found, r.length >= 0);
    EXPECT_EQ(static_cast<std::int64_t>(length), r.length >= 0 ? r.length : 0);
  }
}

}  // namespace
}  // namespace ORVEX
