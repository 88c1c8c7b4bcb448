// The SQL REPLY OPTIONS handler: the key operation of each line with the
// values it collected, the key ids it lists for the connection, the line
// results, the refused key rotation and values that do not lie in the part.
#include "interfaces/orvex/impl/statement/sql_reply_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interfaces/orvex/impl/statement/testing/statement_fixture.h"

namespace ORVEX {
namespace {

namespace P = Communication::Protocol;
using P::testing::appendLE;
using P::testing::concat;
using testing::Bytes;
using testing::StatementFixture;

Bytes intOption(std::uint8_t id, std::int32_t value) {
  Bytes out{id, 3};
  appendLE(out, static_cast<std::uint32_t>(value), 4);
  return out;
}
Bytes textOption(std::uint8_t id, const std::string& text, std::uint8_t type = 29) {
  Bytes out{id, type};
  appendLE(out, text.size(), 2);
  out.insert(out.end(), text.begin(), text.end());
  return out;
}
Bytes keyOption(std::uint8_t id, std::uint8_t fill, std::size_t size = 16) {
  return textOption(id, std::string(size, static_cast<char>(fill)), 33);
}
Bytes line(std::initializer_list<Bytes> options) {
  Bytes out;
  appendLE(out, options.size(), 2);
  for (const Bytes& o : options) out.insert(out.end(), o.begin(), o.end());
  return out;
}

struct Options : StatementFixture {
  ORVEX_Retcode handle(const std::vector<Bytes>& lines) {
    Bytes data;
    for (const Bytes& l : lines) data = concat({data, l});
    P::testing::PartBuffer buffer(data.size(), data, static_cast<std::int32_t>(lines.size()));
    P::SQLReplyOptionsPart part(buffer.part());
    return s->handleSQLReplyOptions(part);
  }
  std::vector<std::uint8_t> affectedFills() const {
    std::vector<std::uint8_t> fills;
    for (const auto& id : c.keyIds) fills.push_back(id.bytes[0]);
    return fills;
  }
};

TEST(SqlReplyOptions, EachLineAsksForItsKeyOperation) {
  Options o;
  ASSERT_EQ(o.handle({
                line({intOption(1, 1), textOption(16, "S"), textOption(2, "CEK"),
                      textOption(5, "KP"), textOption(4, "AES")}),
                line({intOption(1, 14), textOption(16, "S"), textOption(2, "CEK"),
                      textOption(4, "AES"), textOption(2, "CEK2")}),
                line({intOption(1, 5), textOption(10, "T"), textOption(11, "a"),
                      textOption(12, "b"), textOption(13, "c"), textOption(15, "ID")}),
            }),
            ORVEX_OK);
  EXPECT_EQ(o.c.keyRequests,
            (std::vector<std::string>{"createColumnEncryptionKey [S] [CEK] [KP] [AES]",
                                      "createNewColumnEncryptionKeyVersion [S] [CEK2] [] [AES]",
                                      "transformColumns [] [] [] []"}));
}

TEST(SqlReplyOptions, ColumnsIdsAndKeysReachTheOperation) {
  Options o;
  ASSERT_EQ(
      o.handle({
          // A column entry takes options 11 and 12 as they stand when
          // 13 arrives; a later table name replaces the earlier one.
          line({intOption(1, 16), textOption(10, "T1"), textOption(11, "a"), textOption(12, "b"),
                textOption(13, "c"), textOption(15, "ID1"), textOption(11, "d"),
                textOption(13, "e"), textOption(10, "T2"), textOption(15, "ID2")}),
          line({intOption(1, 11), textOption(5, "KP"), keyOption(6, 0xC1),
                textOption(17, "\x01\x02", 33), textOption(4, "RSA")}),
          line({intOption(1, 4), textOption(7, "PEM"), keyOption(3, 0xD2, 2)}),
      }),
      ORVEX_OK);
  std::string keyPairId;
  for (int i = 0; i < 16; ++i) keyPairId += "C1";
  EXPECT_EQ(o.c.keyRequestDetails,
            (std::vector<std::string>{
                "table [T2] columns [a/b/c d/b/e] primary [ID1 ID2] ids [] [] [] key []",
                "table [] columns [] primary [] ids [] [" + keyPairId + "] [0102] key []",
                "table [] columns [] primary [] ids [D2D2] [] [] key [PEM]"}));
}

TEST(SqlReplyOptions, IdsAreListedOnlyAfterTheStatementType) {
  Options o;
  o.c.keyIds.push_back({});  // emptied by the type
  ASSERT_EQ(
      o.handle({line({keyOption(3, 0xA0), intOption(1, 18), keyOption(3, 0xA1), keyOption(3, 0xA2),
                      keyOption(3, 0xA3, 15), keyOption(3, 0xA4), textOption(2, "K")})}),
      ORVEX_OK);
  EXPECT_EQ(o.affectedFills(), (std::vector<std::uint8_t>{0xA1, 0xA2, 0xA4}));
  EXPECT_EQ(o.c.keyRequests,
            std::vector<std::string>{"dropColumnEncryptionKeyMultiple [] [K] [] []"});
  // Type 12 only lists key pair ids; nothing is carried out.
  ASSERT_EQ(o.handle({line({intOption(1, 12), keyOption(6, 0xB1), keyOption(3, 0xB2)})}), ORVEX_OK);
  EXPECT_EQ(o.affectedFills(), std::vector<std::uint8_t>{0xB1});
  EXPECT_EQ(o.c.keyRequests.size(), 1u);
}

TEST(SqlReplyOptions, TheLastLineGivesTheResult) {
  Options o;
  // A line without type does nothing.
  EXPECT_EQ(o.handle({line({textOption(2, "K")})}), ORVEX_OK);
  EXPECT_TRUE(o.c.keyRequests.empty());
  // A failing line does not stop the next; the last one's result counts.
  o.c.outcomes.push_back({ORVEX_NOT_OK, -10808});
  o.c.outcomes.push_back({ORVEX_OK, 0});
  EXPECT_EQ(o.handle({line({intOption(1, 8), keyOption(6, 1)}),
                      line({intOption(1, 2), textOption(5, "KP")})}),
            ORVEX_OK);
  EXPECT_EQ(o.c.keyRequests.size(), 2u);
  // Unknown types and options are passed over.
  EXPECT_EQ(o.handle({line({intOption(1, 42), textOption(99, "?")})}), ORVEX_OK);
  // Key rotation is refused at once; the lines after it are not read.
  o.s->clearItemErrors();
  EXPECT_EQ(o.handle({line({intOption(1, 15)}), line({intOption(1, 2)})}), ORVEX_NOT_OK);
  EXPECT_EQ(o.errorText().rfind("Feature (CEK ROTATION) not implemented yet", 0), 0u);
  EXPECT_EQ(o.c.keyRequests.size(), 2u);
}

TEST(SqlReplyOptions, ValuesOutsideThePartReadEmpty) {
  Options o;
  Bytes cut = line({intOption(1, 17), textOption(5, "KEYPAIR")});
  cut.erase(cut.end() - 3, cut.end());  // the name runs past the part
  EXPECT_EQ(o.handle({cut}), ORVEX_OK);
  EXPECT_EQ(o.c.keyRequests, std::vector<std::string>{"dropClientKeypairMultiple [] [] [] []"});
  // A statement type cut short reads as 0: no operation.
  Bytes shortType = line({intOption(1, 2)});
  shortType.erase(shortType.end() - 2, shortType.end());
  EXPECT_EQ(o.handle({shortType}), ORVEX_OK);
  EXPECT_EQ(o.c.keyRequests.size(), 1u);
}

}  // namespace
}  // namespace ORVEX
