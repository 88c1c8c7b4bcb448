// The column factory: a translator of a result column from its descriptor
// in a RESULTSETMETADATA part, with its names, its LOB flag and the refusals
// of the columns no translator is built for.
#include <gtest/gtest.h>

#include <string>

#include "interfaces/orvex/impl/protocol/metadata_parts.h"
#include "interfaces/orvex/impl/protocol/testing/result_set_replies.h"
#include "interfaces/orvex/impl/translators/column_value_translator.h"
#include "interfaces/orvex/impl/translators/string/string_translator.h"
#include "interfaces/orvex/impl/translators/testing/translator_fixture.h"
#include "interfaces/orvex/impl/translators/translator_factory.h"
#include "interfaces/orvex/sql_type.h"
#include "zqt/base/bad_alloc.h"

namespace ORVEX::Conversion {
namespace {

namespace P = Communication::Protocol;
using P::testing::ColumnSpec;
using testing::TranslatorFixture;

struct Columns {
  explicit Columns(const std::vector<ColumnSpec>& specs, bool extension = false)
      : data(P::testing::columnMetadata(specs, extension)),
        buffer(data.size(), data, static_cast<std::int32_t>(specs.size())),
        part(buffer.part()) {
    part.setExtensionPresent(extension);
    EXPECT_TRUE(part.checkColumnLayout(nameArea));
  }
  testing_support::Bytes data;
  P::testing::PartBuffer buffer;
  P::ResultSetMetaDataPart part;
  std::uint32_t nameArea = 0;
};

std::string text(const EncodedString& s) { return std::string(s.buffer(), s.byteLength()); }

TEST(ColumnTranslator, TakesTypeLengthScaleNullabilityAndNames) {
  TranslatorFixture f;
  Columns c({{ORVEX_SQLTYPE_NVARCHAR, 30, 32767, "NAME", "TAB", "SCH", "", 0},
             {ORVEX_SQLTYPE_VARBINARY, 8, 0, "ID", "", "", "KEY",
              P::ColumnDescriptor::IDENTITY | P::ColumnDescriptor::NULLABLE}});
  TranslatorRef name = createColumnTranslator(1, c.part, c.nameArea, f.item);
  ASSERT_NE(dynamic_cast<StringTranslator*>(name.get()), nullptr);
  EXPECT_EQ(name->getTypeCode(), ORVEX_SQLTYPE_NVARCHAR);
  EXPECT_EQ(name->getLength(), 30);
  EXPECT_EQ(name->getScale(), 32767);
  EXPECT_EQ(name->getIndex(), 1u);
  EXPECT_FALSE(name->isNullable());
  EXPECT_FALSE(name->isLOBColumn());
  ASSERT_NE(name->columnNames(), nullptr);
  EXPECT_EQ(text(name->columnNames()->column), "NAME");
  EXPECT_EQ(text(name->columnNames()->table), "TAB");
  EXPECT_EQ(text(name->columnNames()->schema), "SCH");
  EXPECT_EQ(text(name->columnNames()->label), "");
  EXPECT_FALSE(name->columnNames()->identity);
  TranslatorRef id = createColumnTranslator(2, c.part, c.nameArea, f.item);
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(id->getScale(), 0);
  EXPECT_TRUE(id->isNullable());
  EXPECT_TRUE(id->columnNames()->identity);
  EXPECT_EQ(text(id->columnNames()->label), "KEY");
  EXPECT_EQ(f.error.getErrorCount(), 0u);
  name.reset();
  id.reset();
  EXPECT_EQ(f.allocator.live_blocks(), 0);
}

TEST(ColumnTranslator, RefusesWhatNoTranslatorIsBuiltFor) {
  struct Case {
    const char* what;
    std::uint8_t typeCode;
    bool encrypted;
    int runtimeError;
    const char* text;
  };
  const Case cases[] = {
      {"a stream column", ORVEX_SQLTYPE_BRISCSTREAM, false, 4,
       "Feature (BRISCStreamTranslator)"},
      {"a type code without translator", 99, false, 85, "Unsupported database type"},
      {"a column encrypted on the client", ORVEX_SQLTYPE_VARCHAR1, true, 4,
       "Feature (CLIENT-SIDE ENCRYPTED COLUMN)"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TranslatorFixture f;
    testing_support::Bytes data =
        P::testing::columnMetadata({P::testing::columnOf(k.typeCode, 10)}, true);
    data[24] = k.encrypted ? 1 : 0;
    if (k.encrypted) data.insert(data.begin() + 25, 16, 0);
    P::testing::PartBuffer buffer(data.size(), data, 1);
    P::ResultSetMetaDataPart part(buffer.part());
    part.setExtensionPresent(true);
    std::uint32_t area = 0;
    ASSERT_TRUE(part.checkColumnLayout(area));
    EXPECT_EQ(createColumnTranslator(1, part, area, f.item), nullptr);
    EXPECT_EQ(f.lastRuntimeError(), k.runtimeError);
    EXPECT_EQ(f.lastErrorText().rfind(k.text, 0), 0u) << f.lastErrorText();
    EXPECT_EQ(f.allocator.live_blocks(), 0);
  }
}

TEST(ColumnTranslator, EveryTypeTheOutputConversionReadsHasAColumnTranslator) {
  // The type codes of the output conversion's dispatch matrix but TABLE,
  // which is no column class: a translator with the column's description.
  const std::uint8_t codes[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 28,
                                29, 30, 33, 35, 49, 52, 55, 61, 62, 63, 64, 74, 75, 76, 81, 82};
  for (const std::uint8_t code : codes) {
    SCOPED_TRACE(static_cast<int>(code));
    TranslatorFixture f;
    Columns c({{code, 12, 3, "C", "", "", "", P::ColumnDescriptor::NULLABLE}});
    TranslatorRef t = createColumnTranslator(1, c.part, c.nameArea, f.item);
    ASSERT_NE(t, nullptr) << f.lastErrorText();
    EXPECT_EQ(t->getTypeCode(), code == 74 || code == 75 ? 13 : code);
    EXPECT_EQ(t->getLength(), 12);
    EXPECT_EQ(t->getScale(), 3);
    EXPECT_TRUE(t->isNullable());
    EXPECT_FALSE(t->isLOBColumn());
    EXPECT_EQ(text(t->columnNames()->column), "C");
    const bool ownClass = translatorClassForColumn(code, 8) == TranslatorClass::String ||
                          translatorClassForColumn(code, 8) == TranslatorClass::Alphanum ||
                          translatorClassForColumn(code, 8) == TranslatorClass::Binary;
    EXPECT_EQ(dynamic_cast<ColumnValueTranslator*>(t.get()) == nullptr, ownClass);
    ParameterMetaData m;
    m.typeCode = code;
    // Every class from TINYINT to BOOLEAN, and BRISCSTRUCT, has its
    // parameter translator.
    const TranslatorClass k = translatorClassForColumn(code, 8);
    const bool parameterBuilt = ownClass || k == TranslatorClass::BRISCStruct ||
                                (k >= TranslatorClass::TinyInt && k <= TranslatorClass::Boolean);
    EXPECT_EQ(createTranslator(1, m, f.item, true) == nullptr, !parameterBuilt);
    if (!parameterBuilt) {
      EXPECT_EQ(f.lastRuntimeError(), 4);
    }
  }
}

TEST(ColumnTranslator, TheColumnValueTranslatorKnowsTheNullFormOfEachField) {
  struct Case {
    std::uint8_t typeCode;
    std::int32_t dataFormatVersion;
    testing_support::Bytes nullField;
    testing_support::Bytes valueField;
  };
  const Case cases[] = {
      {ORVEX_SQLTYPE_INT, 8, {0}, {1, 0, 0, 0, 0}},
      {ORVEX_SQLTYPE_FIXED12, 8, {0}, {7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {ORVEX_SQLTYPE_DECIMAL,
       8,
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x70},
       {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x30}},
      {ORVEX_SQLTYPE_REAL, 8, {0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0x7F}},
      {ORVEX_SQLTYPE_DOUBLE, 8, testing_support::Bytes(8, 0xFF), {0, 0, 0, 0, 0, 0, 0xF8, 0x7F}},
      {ORVEX_SQLTYPE_BOOLEAN, 8, {1}, {0}},
      {ORVEX_SQLTYPE_DAYDATE, 8, {0xDE, 0xB9, 0x37, 0}, {0xDD, 0xB9, 0x37, 0}},
      {ORVEX_SQLTYPE_SECONDTIME, 8, {0x82, 0x51, 1, 0}, {0x81, 0x51, 1, 0}},
      {ORVEX_SQLTYPE_LONGDATE,
       8,
       {0x01, 0xC0, 0x0A, 0x49, 0x08, 0x2A, 0xCA, 0x2B},
       {0x02, 0xC0, 0x0A, 0x49, 0x08, 0x2A, 0xCA, 0x2B}},
      {ORVEX_SQLTYPE_SECONDDATE,
       8,
       {0x81, 0xDB, 0x88, 0x77, 0x49, 0, 0, 0},
       {1, 0, 0, 0, 0, 0, 0, 0}},
      {ORVEX_SQLTYPE_DATE, 8, {0xDE, 0xB9, 0x37, 0}, {0, 0, 0, 0}},
      {ORVEX_SQLTYPE_DATE, 2, {0xE8, 0x07, 0, 1}, {0xE8, 0x87, 0, 1}},
      {ORVEX_SQLTYPE_TIME, 8, {0x82, 0x51, 1, 0}, {0, 0, 0, 0}},
      {ORVEX_SQLTYPE_TIME, 2, {0x0C, 0, 0, 0}, {0x8C, 0, 0, 0}},
      {ORVEX_SQLTYPE_TIMESTAMP, 8, testing_support::Bytes(8, 0), {0xE8, 0x87, 0, 1, 0, 0, 0, 0}},
      {ORVEX_SQLTYPE_BRISCSTRUCT, 8, {0xFF}, {1, 0xFF}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.typeCode));
    SCOPED_TRACE(k.dataFormatVersion);
    TranslatorFixture f;
    f.settings.dataFormatVersion = k.dataFormatVersion;
    ParameterMetaData m;
    m.typeCode = k.typeCode;
    m.mode = PARAMETER_MODE_OUT;
    TranslatorRef t = createColumnTranslator(1, m, f.item);
    ASSERT_NE(dynamic_cast<ColumnValueTranslator*>(t.get()), nullptr);
    std::int64_t indicator = 0;
    EXPECT_EQ(t->isNull({k.nullField.data(), k.nullField.size()}, indicator, f.item), ORVEX_OK);
    EXPECT_EQ(indicator, -1);
    indicator = 0;
    EXPECT_EQ(t->isNull({k.valueField.data(), k.valueField.size()}, indicator, f.item), ORVEX_OK);
    EXPECT_EQ(indicator, 0);
    // A field shorter than its layout is none this translator can read.
    if (k.nullField.size() > 1) {
      EXPECT_EQ(t->isNull({k.nullField.data(), k.nullField.size() - 1}, indicator, f.item),
                ORVEX_NOT_OK);
      EXPECT_EQ(f.lastRuntimeError(), 14);
    }
  }
}

TEST(ColumnTranslator, ADescriptorOutsideThePartIsABrokenReply) {
  TranslatorFixture f;
  Columns c({P::testing::columnOf(ORVEX_SQLTYPE_VARCHAR1, 5)});
  EXPECT_EQ(createColumnTranslator(2, c.part, c.nameArea, f.item), nullptr);
  EXPECT_EQ(f.lastRuntimeError(), 79);
}

TEST(ColumnTranslator, NoMemoryForTheNamesRaisesAndLeavesNothing) {
  TranslatorFixture f;
  Columns c({P::testing::columnOf(ORVEX_SQLTYPE_VARCHAR1, 5, "A")});
  f.allocator.fail_after(1);  // the translator, not its names
  EXPECT_THROW(createColumnTranslator(1, c.part, c.nameArea, f.item), zqtc::bad_alloc);
  f.allocator.stop_failing();
  EXPECT_EQ(f.allocator.live_blocks(), 0);
}

}  // namespace
}  // namespace ORVEX::Conversion
