// The column factory: a translator of a result column from its descriptor
// in a RESULTSETMETADATA part, with its names, its LOB flag and the refusals
// of the columns no translator is built for.
#include <gtest/gtest.h>

#include <string>

#include "interfaces/orvex/impl/protocol/metadata_parts.h"
#include "interfaces/orvex/impl/protocol/testing/result_set_replies.h"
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
      {"a LOB column", ORVEX_SQLTYPE_CLOB, false, 4, "Feature (LOBTranslator)"},
      {"a class not built yet", ORVEX_SQLTYPE_INT, false, 4, "Feature (IntTranslator)"},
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
