// The translator array: what it owns and destroys, what assignment hands
// over, the type codes and row size it adds up, the comparison with a
// RESULTSETMETADATA part, and the column names it makes on first request
// from the copy of that part it keeps.
#include "interfaces/orvex/impl/resultset/translator_array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/protocol/metadata_parts.h"
#include "interfaces/orvex/impl/protocol/testing/result_set_replies.h"
#include "interfaces/orvex/impl/translators/testing/test_cipher.h"
#include "interfaces/orvex/impl/translators/testing/translator_fixture.h"
#include "interfaces/orvex/sql_type.h"

namespace ORVEX {
namespace {

namespace P = Communication::Protocol;
using Conversion::ParameterMetaData;
using Conversion::Translator;
using Conversion::TranslatorDeleter;
using Conversion::TranslatorRef;
using Conversion::testing::TranslatorFixture;

// A translator that counts its destruction.
class CountedTranslator final : public Translator {
 public:
  CountedTranslator(const ParameterMetaData& m, const Conversion::TranslatorItem& item,
                    int& destroyed)
      : Translator(1, m, item), destroyed_(&destroyed) {}
  ~CountedTranslator() override { ++*destroyed_; }

 private:
  int* destroyed_;
};

struct ArrayFixture {
  TranslatorRef make(std::uint8_t typeCode, std::int32_t length = 10,
                     std::shared_ptr<const ClientEncryption::Cipher> cipher = nullptr) {
    ParameterMetaData m;
    m.typeCode = typeCode;
    m.length = length;
    m.fraction = 2;
    m.cipher = std::move(cipher);
    void* block = zqtc::allocator::allocate(f.allocator, sizeof(CountedTranslator));
    return TranslatorRef(new (block) CountedTranslator(m, f.item, destroyed),
                         TranslatorDeleter(f.allocator));
  }
  TranslatorFixture f;
  int destroyed = 0;
};

TEST(TranslatorArray, OwnsItsTranslatorsUntilTheyAreHandedOver) {
  ArrayFixture a;
  {
    TranslatorArray owner(a.f.allocator);
    ASSERT_TRUE(owner.addTranslator(a.make(ORVEX_SQLTYPE_INT)));
    ASSERT_TRUE(owner.addTranslator(a.make(ORVEX_SQLTYPE_VARCHAR1, 245)));
    EXPECT_EQ(owner.size(), 2u);
    EXPECT_EQ(owner.getEstimatedRowSize(), 5 + 246);
    EXPECT_EQ(owner.getTranslator(0), nullptr);
    EXPECT_EQ(owner.getTranslator(3), nullptr);
    const auto* varchar = owner.getTranslator(2);
    ASSERT_NE(varchar, nullptr);
    EXPECT_EQ(varchar->getTypeCode(), ORVEX_SQLTYPE_VARCHAR1);

    // Assignment hands the translators over: the target owns them now.
    TranslatorArray target(a.f.allocator);
    target.assign(owner);
    EXPECT_FALSE(owner.ownsTranslators());
    EXPECT_TRUE(target.ownsTranslators());
    EXPECT_EQ(target.getEstimatedRowSize(), 251);
    EXPECT_EQ(target.typeCodes()[1], ORVEX_SQLTYPE_VARCHAR1);
    owner.clear();
    EXPECT_EQ(a.destroyed, 0);
    EXPECT_EQ(owner.size(), 0u);
    EXPECT_EQ(owner.getEstimatedRowSize(), 0);

    // From a shared array the target shares too.
    TranslatorArray second(a.f.allocator);
    second.assign(owner);
    TranslatorArray third(a.f.allocator);
    third.setShared(true);
    third.assign(target);  // target owned: third owns, target shares
    EXPECT_TRUE(third.ownsTranslators());
    EXPECT_FALSE(target.ownsTranslators());
    third.assign(third);  // itself: nothing
    EXPECT_EQ(third.size(), 2u);
  }
  EXPECT_EQ(a.destroyed, 2);  // by `third`, once each
  EXPECT_EQ(a.f.allocator.live_blocks(), 0);
}

TEST(TranslatorArray, ClearPassesOverNullEntriesAndSharedOnesStay) {
  ArrayFixture a;
  TranslatorRef kept = a.make(ORVEX_SQLTYPE_INT);
  {
    TranslatorArray shared(a.f.allocator);
    shared.setShared(true);
    ASSERT_TRUE(shared.addTranslator(TranslatorRef(kept.get(), TranslatorDeleter())));
  }
  EXPECT_EQ(a.destroyed, 0);
  kept.reset();
  EXPECT_EQ(a.destroyed, 1);
  EXPECT_FALSE(TranslatorArray(a.f.allocator).addTranslator(TranslatorRef(nullptr)));
}

TEST(TranslatorArray, AnEncryptedColumnIsListedAsItsVarbinaryField) {
  ArrayFixture a;
  TranslatorArray array(a.f.allocator);
  ASSERT_TRUE(array.addTranslator(
      a.make(ORVEX_SQLTYPE_INT, 10, std::make_shared<Conversion::testing::TestCipher>(2))));
  EXPECT_EQ(array.typeCodes()[0], ORVEX_SQLTYPE_VARBINARY);
  EXPECT_EQ(array.getEstimatedRowSize(), 5);  // still by its own type
}

// Whether a column is a LOB, by the type codes listed (an encrypted LOB is
// listed as its VARBINARY field); kept by assignment, gone with clear.
TEST(TranslatorArray, KnowsWhetherAListedTypeCodeIsALob) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> types;
    bool encryptLast;
    bool lob;
  };
  const Case cases[] = {
      {"no column", {}, false, false},
      {"INT and VARCHAR", {ORVEX_SQLTYPE_INT, ORVEX_SQLTYPE_VARCHAR1}, false, false},
      {"a BLOB after an INT", {ORVEX_SQLTYPE_INT, ORVEX_SQLTYPE_BLOB}, false, true},
      {"an NCLOB before an INT", {ORVEX_SQLTYPE_NCLOB, ORVEX_SQLTYPE_INT}, false, true},
      {"an encrypted BLOB", {ORVEX_SQLTYPE_INT, ORVEX_SQLTYPE_BLOB}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArrayFixture a;
    TranslatorArray array(a.f.allocator);
    for (std::size_t i = 0; i < c.types.size(); ++i) {
      const bool encrypt = c.encryptLast && i + 1 == c.types.size();
      ASSERT_TRUE(array.addTranslator(
          a.make(c.types[i], 10,
                 encrypt ? std::make_shared<Conversion::testing::TestCipher>(2) : nullptr)));
    }
    EXPECT_EQ(array.hasLOBColumns(), c.lob);
    TranslatorArray copy(a.f.allocator);
    copy.assign(array);
    EXPECT_EQ(copy.hasLOBColumns(), c.lob);
    copy.clear();
    EXPECT_FALSE(copy.hasLOBColumns());
  }
}

TEST(TranslatorArray, NoMemoryDestroysTheTranslatorAndChangesNothing) {
  ArrayFixture a;
  TranslatorArray array(a.f.allocator);
  TranslatorRef t = a.make(ORVEX_SQLTYPE_INT);
  a.f.allocator.fail_after(0);
  EXPECT_FALSE(array.addTranslator(std::move(t)));
  a.f.allocator.stop_failing();
  EXPECT_EQ(a.destroyed, 1);
  EXPECT_EQ(array.size(), 0u);
  EXPECT_EQ(array.getEstimatedRowSize(), 0);
}

TEST(TranslatorArray, MatchesMetaDataByTypeLengthAndScale) {
  ArrayFixture a;
  TranslatorArray array(a.f.allocator);
  ASSERT_TRUE(array.addTranslator(a.make(ORVEX_SQLTYPE_DECIMAL, 10)));
  const auto matches = [&](std::uint8_t type, std::int32_t length, std::int16_t scale,
                           int columns) {
    std::vector<P::testing::ColumnSpec> specs(static_cast<std::size_t>(columns),
                                              P::testing::columnOf(type, length));
    for (auto& s : specs) s.fraction = scale;
    const P::testing::Bytes data = P::testing::columnMetadata(specs);
    P::testing::PartBuffer buffer(data.size(), data, columns);
    return array.matchesMetaData(P::ResultSetMetaDataPart(buffer.part()));
  };
  EXPECT_TRUE(matches(ORVEX_SQLTYPE_DECIMAL, 10, 2, 1));
  EXPECT_FALSE(matches(ORVEX_SQLTYPE_DECIMAL, 10, 2, 2));
  EXPECT_FALSE(matches(ORVEX_SQLTYPE_FIXED8, 10, 2, 1));
  EXPECT_FALSE(matches(ORVEX_SQLTYPE_DECIMAL, 11, 2, 1));
  EXPECT_FALSE(matches(ORVEX_SQLTYPE_DECIMAL, 10, 3, 1));
}

std::string text(const EncodedString& s) { return std::string(s.buffer(), s.byteLength()); }

// A RESULTSETMETADATA part of named columns, checked, its name area found.
struct NamedColumns {
  explicit NamedColumns(const std::vector<P::testing::ColumnSpec>& specs)
      : data(P::testing::columnMetadata(specs)),
        buffer(data.size(), data, static_cast<std::int32_t>(specs.size())),
        part(buffer.part()) {
    EXPECT_TRUE(part.checkColumnLayout(nameArea));
  }
  // Translators of every column without names, into `array`.
  void describeLater(TranslatorArray& array, const Conversion::TranslatorItem& item) {
    for (std::uint32_t i = 1; i <= static_cast<std::uint32_t>(part.getArgumentCount()); ++i) {
      ASSERT_TRUE(array.addTranslator(Conversion::createColumnTranslator(
          i, part, nameArea, item, nullptr, Conversion::ColumnNaming::Later)));
    }
  }
  P::testing::Bytes data;
  P::testing::PartBuffer buffer;
  P::ResultSetMetaDataPart part;
  std::uint32_t nameArea = 0;
};

const std::vector<P::testing::ColumnSpec> NAMED = {
    {ORVEX_SQLTYPE_NVARCHAR, 30, 32767, "NAME", "TAB", "SCH", "", 0},
    {ORVEX_SQLTYPE_INT, 10, 0, "ID", "", "", "KEY",
     P::ColumnDescriptor::IDENTITY | P::ColumnDescriptor::NULLABLE}};

TEST(TranslatorArray, MakesColumnNamesOnFirstRequestFromTheCopyItKeeps) {
  TranslatorFixture f;
  {
    NamedColumns c(NAMED);
    TranslatorArray array(f.allocator);
    c.describeLater(array, f.item);
    EXPECT_EQ(array.getTranslator(1)->columnNames(), nullptr);
    ASSERT_TRUE(array.keepColumnDescriptions(c.part, c.nameArea));
    // The reply the part lay in is gone: its bytes are another reply's now.
    std::fill(c.buffer.bytes.begin(), c.buffer.bytes.end(), std::uint8_t{0xEE});
    const Conversion::ColumnNames* name = array.columnNames(1);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(text(name->column), "NAME");
    EXPECT_EQ(text(name->table), "TAB");
    EXPECT_EQ(text(name->schema), "SCH");
    EXPECT_EQ(text(name->label), "");
    EXPECT_FALSE(name->identity);
    EXPECT_EQ(array.columnNames(1), name);  // made once, kept by the translator
    const Conversion::ColumnNames* id = array.columnNames(2);
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(text(id->column), "ID");
    EXPECT_EQ(text(id->label), "KEY");
    EXPECT_TRUE(id->identity);
    EXPECT_EQ(array.columnNames(0), nullptr);
    EXPECT_EQ(array.columnNames(3), nullptr);
    EXPECT_EQ(f.error.getErrorCount(), 0u);
  }
  EXPECT_EQ(f.allocator.live_blocks(), 0);
}

TEST(TranslatorArray, AnAssignedArrayMakesTheNamesItsSourceHadNotMadeYet) {
  TranslatorFixture f;
  {
    NamedColumns c(NAMED);
    TranslatorArray source(f.allocator);
    c.describeLater(source, f.item);
    ASSERT_TRUE(source.keepColumnDescriptions(c.part, c.nameArea));
    ASSERT_NE(source.columnNames(1), nullptr);
    TranslatorArray target(f.allocator);
    target.assign(source);
    std::fill(c.buffer.bytes.begin(), c.buffer.bytes.end(), std::uint8_t{0xEE});
    source.clear();  // shared now: its translators stay, its copy goes
    ASSERT_NE(target.columnNames(2), nullptr);
    EXPECT_EQ(text(target.columnNames(2)->label), "KEY");
    EXPECT_EQ(text(target.columnNames(1)->column), "NAME");
  }
  EXPECT_EQ(f.allocator.live_blocks(), 0);
}

TEST(TranslatorArray, ColumnNamesWithoutAKeptCopyAreTheTranslatorsOwn) {
  TranslatorFixture f;
  {
    NamedColumns c(NAMED);
    TranslatorArray later(f.allocator);
    c.describeLater(later, f.item);
    EXPECT_EQ(later.columnNames(1), nullptr);
    TranslatorArray now(f.allocator);
    ASSERT_TRUE(
        now.addTranslator(Conversion::createColumnTranslator(1, c.part, c.nameArea, f.item)));
    ASSERT_NE(now.columnNames(1), nullptr);
    EXPECT_EQ(text(now.columnNames(1)->column), "NAME");
  }
  EXPECT_EQ(f.allocator.live_blocks(), 0);
}

TEST(TranslatorArray, NoMemoryForTheCopyKeepsNothingAndNoMemoryForNamesGivesNone) {
  TranslatorFixture f;
  {
    NamedColumns c(NAMED);
    TranslatorArray array(f.allocator);
    c.describeLater(array, f.item);
    f.allocator.fail_after(0);
    EXPECT_FALSE(array.keepColumnDescriptions(c.part, c.nameArea));
    f.allocator.stop_failing();
    EXPECT_EQ(array.columnNames(1), nullptr);
    ASSERT_TRUE(array.keepColumnDescriptions(c.part, c.nameArea));
    f.allocator.fail_after(0);
    EXPECT_EQ(array.columnNames(1), nullptr);
    f.allocator.stop_failing();
    ASSERT_NE(array.columnNames(1), nullptr);
    EXPECT_EQ(text(array.columnNames(1)->column), "NAME");
  }
  EXPECT_EQ(f.allocator.live_blocks(), 0);
}

}  // namespace
}  // namespace ORVEX
