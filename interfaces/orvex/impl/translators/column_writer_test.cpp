// The column writer of an array execution against the entry point it
// stands for: over a table of columns (character and integer parameters,
// every way of binding, the values at the edges of the direct writers:
// empty, NULL, DEFAULT, 7-bit and other text, trailing blanks, the longest
// short field, a field that does not fit), each row written by the column
// writer into one part and by Translator::translateInput into another must
// leave the same bytes, row state, result and error. The fields of present
// values are also compared with the test server's `parameter_fields
// encode`, the independent reference of the field layout and of CESU-8.
#include "interfaces/orvex/impl/translators/column_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/translators/numeric/numeric_translator.h"
#include "interfaces/orvex/impl/translators/string/string_translator.h"
#include "interfaces/orvex/impl/translators/testing/parameter_fields_reference.h"
#include "interfaces/orvex/impl/translators/testing/translator_fixture.h"
#include "interfaces/orvex/sql_type.h"
#include "testing_support/hex_text.h"

namespace ORVEX::Conversion {
namespace {

using testing::Bytes;
using testing::TranslatorFixture;
using testing::unhex;
using testing::upperHex;

constexpr std::int64_t NO_INDICATOR = INT64_MIN;

// One row: the host bytes (hexadecimal) and the indicator (NO_INDICATOR:
// the binding has none).
struct Value {
  const char* hex;
  std::int64_t indicator;
};

// How the column is bound.
enum class Layout { Columns, Rows, Addresses };

struct ColumnCase {
  const char* id;
  std::uint8_t typeCode;
  std::int32_t hostType;
  std::vector<Value> values;
  Layout layout = Layout::Columns;
  bool terminate = false;
  std::int64_t bufferLength = 0;  // 0: the longest value's length
  std::size_t room = 1024;        // of the part
  // The string translator's flags, and the connection's trailing blank
  // check.
  bool spaceOption = false;
  bool chopBlanksInput = false;
  bool blankCheck = false;
};

std::string repeated(const char* hex, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += hex;
  return out;
}

const std::string LONGEST = repeated("78", 245);  // the last 2-byte header
const std::string LONGER = repeated("78", 246);   // the first 4-byte header
const std::string TWENTY = repeated("61", 20);

std::vector<ColumnCase> columnCases() {
  const std::vector<Value> texts = {
      {"", 0},               // empty
      {"61", 1},             // one 7-bit byte
      {TWENTY.c_str(), 20},  // a VARCHAR(20) value
      {"61626320", 4},       // a trailing blank
      {"636166c3a9", 5},     // e acute: converted
      {"f09f9880", 4},       // U+1F600: a surrogate pair in CESU-8
      {"6162", -1},          // NULL
      {"6162", -5},          // DEFAULT
      {"61626300", -3},      // zero-terminated
      {"6162", -7},          // an invalid indicator
      {LONGEST.c_str(), 245},
      {LONGER.c_str(), 246},
      {"7a7a7a", 3},
  };
  std::vector<Value> latin1 = texts;
  latin1[4] = {"636166e9", 4};  // e acute in Latin-1
  latin1[5] = {"80ff", 2};
  return {
      {"utf8 into NVARCHAR", ORVEX_SQLTYPE_NVARCHAR, ORVEX_HOSTTYPE_UTF8, texts},
      {"ascii into VARCHAR", ORVEX_SQLTYPE_VARCHAR1, ORVEX_HOSTTYPE_ASCII, latin1},
      {"utf8 bound row-wise", ORVEX_SQLTYPE_NVARCHAR, ORVEX_HOSTTYPE_UTF8, texts, Layout::Rows},
      {"utf8 bound by address", ORVEX_SQLTYPE_NVARCHAR, ORVEX_HOSTTYPE_UTF8, texts,
       Layout::Addresses},
      {"utf8 with the trailing blank check", ORVEX_SQLTYPE_NVARCHAR, ORVEX_HOSTTYPE_UTF8, texts,
       Layout::Columns, false, 0, 1024, false, false, true},
      {"ascii with the trailing blank check", ORVEX_SQLTYPE_VARCHAR1, ORVEX_HOSTTYPE_ASCII, latin1,
       Layout::Columns, false, 0, 1024, false, false, true},
      {"utf8 with SPACEOPTION", ORVEX_SQLTYPE_NVARCHAR, ORVEX_HOSTTYPE_UTF8, texts, Layout::Columns,
       false, 0, 1024, true},
      {"ascii with SPACEOPTION", ORVEX_SQLTYPE_VARCHAR1, ORVEX_HOSTTYPE_ASCII, latin1,
       Layout::Columns, false, 0, 1024, true},
      {"utf8 with CHOPBLANKSINPUT", ORVEX_SQLTYPE_NVARCHAR, ORVEX_HOSTTYPE_UTF8, texts,
       Layout::Columns, false, 0, 1024, false, true},
      // Without indicator the buffer length is the value's length, or the
      // text ends at its terminator.
      {"utf8 of the buffer length",
       ORVEX_SQLTYPE_NVARCHAR,
       ORVEX_HOSTTYPE_UTF8,
       {{"616263", NO_INDICATOR}, {"c3a961", NO_INDICATOR}, {"202020", NO_INDICATOR}},
       Layout::Columns,
       false,
       3},
      {"utf8 up to the terminator",
       ORVEX_SQLTYPE_NVARCHAR,
       ORVEX_HOSTTYPE_UTF8,
       {{"61620000", NO_INDICATOR}, {"61626364", NO_INDICATOR}, {"00000000", NO_INDICATOR}},
       Layout::Columns,
       true,
       4},
      {"utf8 with a negative buffer length",
       ORVEX_SQLTYPE_NVARCHAR,
       ORVEX_HOSTTYPE_UTF8,
       {{"61", NO_INDICATOR}},
       Layout::Columns,
       false,
       -4},
      // The part fills: the third field does not fit, nor does any after.
      {"utf8 into a part that fills",
       ORVEX_SQLTYPE_NVARCHAR,
       ORVEX_HOSTTYPE_UTF8,
       {{TWENTY.c_str(), 20}, {TWENTY.c_str(), 20}, {TWENTY.c_str(), 20}, {"61", 1}, {"", 0}},
       Layout::Columns,
       false,
       0,
       46},
      {"int4 into INT",
       ORVEX_SQLTYPE_INT,
       ORVEX_HOSTTYPE_INT4,
       {{"01000000", 0},
        {"ffffff7f", 4},
        {"00000080", NO_INDICATOR},
        {"01020304", -1},
        {"01020304", -5},
        {"01020304", -2},
        {"05000000", 0}}},
      {"int4 into INT without indicators",
       ORVEX_SQLTYPE_INT,
       ORVEX_HOSTTYPE_INT4,
       {{"01000000", NO_INDICATOR}, {"feffffff", NO_INDICATOR}}},
      {"int4 bound row-wise",
       ORVEX_SQLTYPE_INT,
       ORVEX_HOSTTYPE_INT4,
       {{"01000000", 0}, {"01020304", -1}, {"ffffffff", 0}},
       Layout::Rows},
      {"int4 bound by address",
       ORVEX_SQLTYPE_INT,
       ORVEX_HOSTTYPE_INT4,
       {{"01000000", 0}, {"01020304", -1}},
       Layout::Addresses},
      {"int4 into a part that fills",
       ORVEX_SQLTYPE_INT,
       ORVEX_HOSTTYPE_INT4,
       {{"01000000", 0}, {"02000000", 0}, {"03000000", 0}, {"04000000", -1}},
       Layout::Columns,
       false,
       0,
       14},  // one byte short of the third field
      {"int4 into a part it fills exactly",
       ORVEX_SQLTYPE_INT,
       ORVEX_HOSTTYPE_INT4,
       {{"01000000", 0}, {"02000000", 0}, {"03000000", 0}},
       Layout::Columns,
       false,
       0,
       10},
      // Without indicators the values are written as runs too.
      {"int4 without indicators into a part it fills exactly",
       ORVEX_SQLTYPE_INT,
       ORVEX_HOSTTYPE_INT4,
       {{"01000000", NO_INDICATOR}, {"02000000", NO_INDICATOR}, {"03000000", NO_INDICATOR}},
       Layout::Columns,
       false,
       0,
       15},
      {"int4 without indicators into a part one byte short",
       ORVEX_SQLTYPE_INT,
       ORVEX_HOSTTYPE_INT4,
       {{"01000000", NO_INDICATOR}, {"02000000", NO_INDICATOR}, {"03000000", NO_INDICATOR}},
       Layout::Columns,
       false,
       0,
       14},
      {"int4 without indicators bound row-wise",
       ORVEX_SQLTYPE_INT,
       ORVEX_HOSTTYPE_INT4,
       {{"01000000", NO_INDICATOR}, {"ffffff7f", NO_INDICATOR}, {"00000080", NO_INDICATOR}},
       Layout::Rows},
      {"int8 without indicators into BIGINT",
       ORVEX_SQLTYPE_BIGINT,
       ORVEX_HOSTTYPE_INT8,
       {{"0102030405060708", NO_INDICATOR}, {"ffffffffffffffff", NO_INDICATOR}},
       Layout::Columns,
       false,
       0,
       17},
      {"int2 without indicators into SMALLINT",
       ORVEX_SQLTYPE_SMALLINT,
       ORVEX_HOSTTYPE_INT2,
       {{"0180", NO_INDICATOR}, {"ff7f", NO_INDICATOR}, {"0000", NO_INDICATOR}}},
      {"uint1 without indicators into TINYINT",
       ORVEX_SQLTYPE_TINYINT,
       ORVEX_HOSTTYPE_UINT1,
       {{"ff", NO_INDICATOR}, {"00", NO_INDICATOR}, {"7f", NO_INDICATOR}},
       Layout::Columns,
       false,
       0,
       5},
      {"int1 without indicators into TINYINT (range checked)",
       ORVEX_SQLTYPE_TINYINT,
       ORVEX_HOSTTYPE_INT1,
       {{"7f", NO_INDICATOR}, {"ff", NO_INDICATOR}}},
      {"uint4 into INT (range checked)",
       ORVEX_SQLTYPE_INT,
       ORVEX_HOSTTYPE_UINT4,
       {{"ffffff7f", 0}, {"00000080", 0}, {"07000000", 0}}},
      {"int8 into INT (range checked)",
       ORVEX_SQLTYPE_INT,
       ORVEX_HOSTTYPE_INT8,
       {{"ffffff7f00000000", 0}, {"0000008000000000", 0}, {"00000080ffffffff", 0}}},
      {"int8 into BIGINT",
       ORVEX_SQLTYPE_BIGINT,
       ORVEX_HOSTTYPE_INT8,
       {{"0102030405060708", 0}, {"ffffffffffffffff", -1}}},
      {"int2 into SMALLINT", ORVEX_SQLTYPE_SMALLINT, ORVEX_HOSTTYPE_INT2, {{"0180", 0}}},
      {"uint1 into TINYINT", ORVEX_SQLTYPE_TINYINT, ORVEX_HOSTTYPE_UINT1, {{"ff", 0}}},
      {"int1 into TINYINT (range checked)",
       ORVEX_SQLTYPE_TINYINT,
       ORVEX_HOSTTYPE_INT1,
       {{"7f", 0}, {"ff", 0}}},
      {"int4 into DOUBLE",
       ORVEX_SQLTYPE_DOUBLE,
       ORVEX_HOSTTYPE_INT4,
       {{"ffffffff", 0}, {"01000000", 0}}},
      {"int4 into NVARCHAR (as text)",
       ORVEX_SQLTYPE_NVARCHAR,
       ORVEX_HOSTTYPE_INT4,
       {{"d2040000", 0}, {"01000000", -1}}},
  };
}

std::unique_ptr<Translator> translatorOf(const ColumnCase& k, const TranslatorItem& item) {
  ParameterMetaData m;
  m.typeCode = k.typeCode;
  m.length = 300;
  switch (k.typeCode) {
    case ORVEX_SQLTYPE_INT:
      return std::make_unique<IntTranslator>(1, m, item);
    case ORVEX_SQLTYPE_BIGINT:
      return std::make_unique<BigIntTranslator>(1, m, item);
    case ORVEX_SQLTYPE_SMALLINT:
      return std::make_unique<SmallIntTranslator>(1, m, item);
    case ORVEX_SQLTYPE_TINYINT:
      return std::make_unique<TinyIntTranslator>(1, m, item);
    case ORVEX_SQLTYPE_DOUBLE:
      return std::make_unique<DoubleTranslator>(1, m, item);
    default:
      return std::make_unique<StringTranslator>(1, m, item, false, k.chopBlanksInput,
                                                k.spaceOption);
  }
}

// The column's host values, bound as the case says: a text's buffer
// length is its slot (values up to 7 bytes shorter), or the case's;
// column-wise the rows lie one buffer length (a fixed-size host type: its
// size) apart.
struct BoundColumn {
  explicit BoundColumn(const ColumnCase& k) {
    std::vector<Bytes> values;
    std::size_t longest = 0;
    for (const Value& v : k.values) {
      values.push_back(unhex(v.hex));
      longest = std::max(longest, values.back().size());
    }
    const std::size_t slot = (longest + 8) & ~std::size_t{7};
    const std::size_t rows = values.size();
    const bool indicated = k.values[0].indicator != NO_INDICATOR;
    const std::int64_t fixedSize = fixedHostTypeSize(k.hostType);
    binding.hostType = k.hostType;
    binding.bufferLength = k.bufferLength != 0 ? k.bufferLength : static_cast<std::int64_t>(slot);
    binding.terminate = k.terminate;
    if (k.layout == Layout::Rows) {
      // Each row: the value's slot, then its indicator.
      rowSize = static_cast<std::int64_t>(slot + 8);
      storage.assign(rows * (slot + 8), 0xEE);
      for (std::size_t r = 0; r < rows; ++r) {
        if (!values[r].empty()) {
          std::memcpy(&storage[r * (slot + 8)], values[r].data(), values[r].size());
        }
        std::memcpy(&storage[r * (slot + 8) + slot], &k.values[r].indicator, 8);
      }
      binding.data = storage.data();
      if (indicated) binding.lengthIndicator = reinterpret_cast<std::int64_t*>(&storage[slot]);
      return;
    }
    const std::size_t stride =
        fixedSize != 0 ? static_cast<std::size_t>(fixedSize)
                       : (k.bufferLength > 0 ? static_cast<std::size_t>(k.bufferLength) : slot);
    storage.assign(rows * stride + slot, 0xEE);
    for (std::size_t r = 0; r < rows; ++r) {
      if (!values[r].empty()) std::memcpy(&storage[r * stride], values[r].data(), values[r].size());
      indicators.push_back(k.values[r].indicator);
      addresses.push_back(&storage[r * stride]);
    }
    if (indicated) binding.lengthIndicator = indicators.data();
    binding.addressBinding = k.layout == Layout::Addresses;
    binding.data = binding.addressBinding ? static_cast<void*>(addresses.data()) : storage.data();
  }

  Bytes storage;
  std::vector<std::int64_t> indicators;
  std::vector<void*> addresses;
  Parameter binding;
  std::int64_t rowSize = 0;
};

// What a row left: result, the part's row (finished bytes and the open
// field's lengths, the last character value) and the last error.
std::string outcome(ORVEX_Retcode rc, const TranslatorFixture& f) {
  return "rc " + std::to_string(rc) + " row " + f.row() + " open " +
         std::to_string(f.part.currentHeaderLength) + "+" +
         std::to_string(f.part.currentDataLength) + " last " +
         std::to_string(f.part.lastValueStart) + "/" + std::to_string(f.part.lastValueLength) +
         " errors " + std::to_string(f.error.getErrorCount()) + " " + f.lastErrorText();
}

// The room of a case's part: its buffer size and its buffer (the header
// included) of the case's room; the room in a larger buffer; a buffer size
// that claims more than the buffer holds.
struct PartShape {
  const char* id;
  std::size_t extra;           // bytes of buffer beyond the room
  std::int32_t claimedBeyond;  // bytes of buffer size beyond the room
};
constexpr PartShape PART_SHAPES[] = {
    {"room", 0, 0}, {"room in a larger buffer", 64, 0}, {"size beyond the buffer", 0, 64}};

// The settings and the part's buffer size of case `k` in `shape`.
void shapePart(TranslatorFixture& f, const ColumnCase& k, const PartShape& shape) {
  f.settings.everBusinessSuiteMode = k.blankCheck;
  f.part.setBufferSize(static_cast<std::int32_t>(k.room) + shape.claimedBeyond);
}

TEST(ColumnWriter, WritesEachRowAsTranslateInputDoes) {
  for (const ColumnCase& k : columnCases()) {
    for (const PartShape& shape : PART_SHAPES) {
      TranslatorFixture written(k.room + shape.extra);
      TranslatorFixture reference(k.room + shape.extra);
      shapePart(written, k, shape);
      shapePart(reference, k, shape);
      const std::unique_ptr<Translator> t = translatorOf(k, written.item);
      BoundColumn column(k);
      ColumnWriter writer(*t, column.binding, column.rowSize);
      for (std::size_t r = 0; r < k.values.size(); ++r) {
        const auto row = static_cast<std::int64_t>(r);
        const ORVEX_Retcode got = writer.write(written.part, written.item, row);
        const ORVEX_Retcode expected =
            t->translateInput(reference.part, column.binding, reference.item, row, column.rowSize);
        ASSERT_EQ(outcome(got, written), outcome(expected, reference))
            << k.id << ", " << shape.id << ", row " << r << " (" << k.values[r].hex << ")";
      }
    }
  }
}

// Rows written as runs, each run followed by the one row write takes, as
// far as the rows go, leave what translateInput leaves row after row: the
// rows of a run are those whose fields fit, each with translateInput's
// success; the row after a run has translateInput's result. Where a field
// is open no run is written.
TEST(ColumnWriter, RunsWriteTheRowsTranslateInputWrites) {
  for (const ColumnCase& k : columnCases()) {
    for (const PartShape& shape : PART_SHAPES) {
      TranslatorFixture written(k.room + shape.extra);
      TranslatorFixture reference(k.room + shape.extra);
      shapePart(written, k, shape);
      shapePart(reference, k, shape);
      const std::unique_ptr<Translator> t = translatorOf(k, written.item);
      BoundColumn column(k);
      ColumnWriter writer(*t, column.binding, column.rowSize);
      const std::size_t rows = k.values.size();
      std::size_t r = 0;
      while (r < rows) {
        const std::uint64_t run =
            writer.writeRun(written.part, static_cast<std::int64_t>(r), rows - r);
        ASSERT_LE(run, rows - r) << k.id << ", " << shape.id << ", row " << r;
        for (const std::size_t end = r + run; r < end; ++r) {
          EXPECT_EQ(t->translateInput(reference.part, column.binding, reference.item,
                                      static_cast<std::int64_t>(r), column.rowSize),
                    ORVEX_OK)
              << k.id << ", " << shape.id << ", row " << r << " written in a run";
        }
        ASSERT_EQ(outcome(ORVEX_OK, written), outcome(ORVEX_OK, reference))
            << k.id << ", " << shape.id << ", after a run to row " << r;
        if (r == rows) break;
        const auto row = static_cast<std::int64_t>(r);
        const ORVEX_Retcode got = writer.write(written.part, written.item, row);
        const ORVEX_Retcode expected =
            t->translateInput(reference.part, column.binding, reference.item, row, column.rowSize);
        ASSERT_EQ(outcome(got, written), outcome(expected, reference))
            << k.id << ", " << shape.id << ", row " << r << " (" << k.values[r].hex << ")";
        ++r;
      }
    }
  }
  // An open field: nothing written, for a column whose values runs take.
  const ColumnCase k{"",
                     ORVEX_SQLTYPE_INT,
                     ORVEX_HOSTTYPE_INT4,
                     {{"01000000", NO_INDICATOR}, {"02000000", NO_INDICATOR}}};
  TranslatorFixture f;
  const std::unique_ptr<Translator> t = translatorOf(k, f.item);
  BoundColumn column(k);
  ColumnWriter writer(*t, column.binding, 0);
  EXPECT_EQ(writer.writeRun(f.part, 0, 2), 2u);
  f.part.currentHeaderLength = 1;
  f.part.currentDataLength = 4;
  const std::string before = f.row();
  EXPECT_EQ(writer.writeRun(f.part, 0, 2), 0u);
  EXPECT_EQ(f.row(), before);
  EXPECT_EQ(f.part.usedLength, 10u);
}

// The fields of present short values, each alone, as the test server
// writes them for the same host value.
TEST(ColumnWriter, FieldsAreThoseOfTheServersReference) {
  // Character values travel as STRING fields (29), whatever the
  // parameter's type.
  constexpr int STRING = 29;
  struct Field {
    std::uint8_t typeCode;  // the parameter's
    std::int32_t hostType;
    const char* hostName;
    const char* hex;
    int fieldTypeCode;
  };
  const std::vector<Field> fields = {
      {ORVEX_SQLTYPE_NVARCHAR, ORVEX_HOSTTYPE_UTF8, "UTF8", "", STRING},
      {ORVEX_SQLTYPE_NVARCHAR, ORVEX_HOSTTYPE_UTF8, "UTF8", "6162", STRING},
      {ORVEX_SQLTYPE_NVARCHAR, ORVEX_HOSTTYPE_UTF8, "UTF8", TWENTY.c_str(), STRING},
      {ORVEX_SQLTYPE_NVARCHAR, ORVEX_HOSTTYPE_UTF8, "UTF8", "61626320", STRING},
      {ORVEX_SQLTYPE_NVARCHAR, ORVEX_HOSTTYPE_UTF8, "UTF8", "61c3a9e282acf09f9880", STRING},
      {ORVEX_SQLTYPE_NVARCHAR, ORVEX_HOSTTYPE_UTF8, "UTF8", LONGEST.c_str(), STRING},
      {ORVEX_SQLTYPE_NVARCHAR, ORVEX_HOSTTYPE_UTF8, "UTF8", LONGER.c_str(), STRING},
      {ORVEX_SQLTYPE_VARCHAR1, ORVEX_HOSTTYPE_ASCII, "ASCII", "7a7a", STRING},
      {ORVEX_SQLTYPE_VARCHAR1, ORVEX_HOSTTYPE_ASCII, "ASCII", "636166e9", STRING},
      {ORVEX_SQLTYPE_VARCHAR1, ORVEX_HOSTTYPE_ASCII, "ASCII", LONGEST.c_str(), STRING},
      {ORVEX_SQLTYPE_INT, ORVEX_HOSTTYPE_INT4, "BINARY", "feffffff", ORVEX_SQLTYPE_INT},
      {ORVEX_SQLTYPE_BIGINT, ORVEX_HOSTTYPE_INT8, "BINARY", "0102030405060708",
       ORVEX_SQLTYPE_BIGINT},
  };
  std::vector<std::string> commands;
  std::vector<std::string> written;
  for (const Field& field : fields) {
    const std::string hex = field.hex;
    commands.push_back("encode " + std::to_string(field.fieldTypeCode) + " " + field.hostName +
                       " " + (hex.empty() ? "''" : hex));
    ColumnCase k{"",
                 field.typeCode,
                 field.hostType,
                 {{field.hex, static_cast<std::int64_t>(hex.size() / 2)}}};
    TranslatorFixture f;
    const std::unique_ptr<Translator> t = translatorOf(k, f.item);
    BoundColumn column(k);
    ColumnWriter writer(*t, column.binding, 0);
    EXPECT_EQ(writer.write(f.part, f.item, 0), ORVEX_OK) << hex;
    written.push_back(f.row());
  }
  const std::vector<std::vector<std::string>> reference =
      testing::runParameterFieldsBatch(commands);
  ASSERT_EQ(reference.size(), commands.size()) << reference.back().back();
  for (std::size_t i = 0; i < commands.size(); ++i) {
    ASSERT_EQ(reference[i].size(), 2u) << commands[i];
    EXPECT_EQ(reference[i][1], "exit 0") << commands[i];
    EXPECT_EQ(written[i], upperHex(unhex(reference[i][0]))) << commands[i];
  }
}

}  // namespace
}  // namespace ORVEX::Conversion
