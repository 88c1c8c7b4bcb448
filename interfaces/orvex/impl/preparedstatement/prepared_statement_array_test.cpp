// An array execution of (INTEGER, NVARCHAR) rows against the recording
// connection: the PARAMETERS part holds, row after row, the fields the test
// server's `parameter_fields encode` (the independent reference of the
// field layout and of CESU-8) writes for each host value, NULLs, empty,
// 7-bit and other text, trailing blanks and the longest fields of each
// length header included, also where the request packet grows again and
// again in the middle of the array.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/preparedstatement/prepared_statement.h"
#include "interfaces/orvex/sql_type.h"
#include "interfaces/orvex/impl/preparedstatement/testing/prepared_statement_fixture.h"
#include "interfaces/orvex/impl/translators/testing/parameter_fields_reference.h"
#include "testing_support/hex_text.h"

namespace ORVEX {
namespace {

namespace P = Communication::Protocol;
using testing::PreparedStatementFixture;
using testing::prepareReply;
using testing_support::unhex;
using testing_support::upperHex;

constexpr std::uint8_t INTEGER_TYPE = ORVEX_SQLTYPE_INT;
constexpr std::uint8_t NVARCHAR_TYPE = ORVEX_SQLTYPE_NVARCHAR;
constexpr std::size_t SLOT = 300;  // bytes of a bound text

// One row's values; a null text or `nullNumber` is NULL.
struct RowValues {
  std::int32_t number;
  bool nullNumber;
  const char* textHex;
};

std::string repeated(const char* hex, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += hex;
  return out;
}

TEST(PreparedStatementArray, RowsHoldTheFieldOfEachValueAlsoWhereThePacketGrows) {
  const std::string longest = repeated("78", 245);  // the last 2-byte length header
  const std::string longer = repeated("79", 246);   // the first 4-byte one
  const std::vector<RowValues> kinds = {
      {1, false, "61"},
      {-1, false, ""},
      {0, true, "636166c3a9"},  // e acute
      {2147483647, false, longest.c_str()},
      {-2147483647 - 1, false, nullptr},
      {7, false, "f09f98806120"},  // U+1F600, a trailing blank
      {8, false, longer.c_str()},
      {9, false, "61626320"},
  };
  constexpr std::size_t ROWS = 5000;

  // The reference's field of each kind's values.
  std::vector<std::string> commands;
  for (const RowValues& k : kinds) {
    std::uint8_t number[4];
    std::memcpy(number, &k.number, 4);  // the host is little-endian, as the wire
    commands.push_back(k.nullNumber ? "encode 3 NULL" : "encode 3 BINARY " + upperHex(number, 4));
    // (A character value travels as STRING, its NULL as NVARCHAR's.)
    const std::string text = k.textHex == nullptr ? "" : k.textHex;
    commands.push_back(k.textHex == nullptr ? "encode 11 NULL"
                                            : "encode 29 UTF8 " + (text.empty() ? "''" : text));
  }
  const std::vector<std::vector<std::string>> fields =
      Conversion::testing::runParameterFieldsBatch(commands);
  ASSERT_EQ(fields.size(), commands.size()) << fields.back().back();
  std::vector<std::string> rowOfKind;
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    ASSERT_EQ(fields[2 * k].size(), 2u) << commands[2 * k];
    ASSERT_EQ(fields[2 * k + 1].size(), 2u) << commands[2 * k + 1];
    rowOfKind.push_back(upperHex(unhex(fields[2 * k][0])) + upperHex(unhex(fields[2 * k + 1][0])));
  }

  // The rows bound column-wise, each kind in turn.
  std::vector<std::int32_t> numbers(ROWS);
  std::vector<std::int64_t> numberIndicators(ROWS);
  std::vector<char> texts(ROWS * SLOT);
  std::vector<std::int64_t> textIndicators(ROWS);
  std::string expected = "32:" + std::to_string(ROWS) + ":";
  for (std::size_t r = 0; r < ROWS; ++r) {
    const RowValues& k = kinds[r % kinds.size()];
    numbers[r] = k.number;
    numberIndicators[r] = k.nullNumber ? -1 : 4;
    const std::vector<std::uint8_t> text = unhex(k.textHex == nullptr ? "" : k.textHex);
    if (!text.empty()) std::memcpy(&texts[r * SLOT], text.data(), text.size());
    textIndicators[r] = k.textHex == nullptr ? -1 : static_cast<std::int64_t>(text.size());
    expected += rowOfKind[r % kinds.size()];
  }

  PreparedStatementFixture f;
  f.c.packets.packetSize = 4096;  // grown twice on the way
  ASSERT_EQ(
      f.prepare("INSERT INTO T VALUES (?, ?)",
                prepareReply(2, 7, {{INTEGER_TYPE}, {NVARCHAR_TYPE, 1, static_cast<std::int32_t>(SLOT)}})),
      ORVEX_OK)
      << f.errorText();
  ASSERT_EQ(f.s->setBatchSize(static_cast<std::uint32_t>(ROWS)), ORVEX_OK);
  f.s->bindParameter(1, ORVEX_HOSTTYPE_INT4, numbers.data(), numberIndicators.data(), 4, 38, 32767,
                     false);
  f.s->bindParameter(2, ORVEX_HOSTTYPE_UTF8, texts.data(), textIndicators.data(), SLOT, 38, 32767,
                     false);
  f.c.replies.push_back(P::testing::ReplyBuilder(2)
                            .part(P::PartKind::ROWSAFFECTED,
                                  testing::rowCounts(std::vector<std::int32_t>(ROWS, 1)),
                                  static_cast<std::int32_t>(ROWS))
                            .bytes());
  ASSERT_EQ(f.s->dispatchExecute(), ORVEX_OK) << f.errorText();
  const std::string written = f.parameters(1);
  ASSERT_EQ(written.size(), expected.size());
  for (std::size_t at = 0; at < expected.size(); at += 1024) {
    ASSERT_EQ(written.substr(at, 1024), expected.substr(at, 1024)) << "from hex digit " << at;
  }
  EXPECT_EQ(f.s->getRowsAffected(), static_cast<std::int64_t>(ROWS));
}

// A statement of one INTEGER parameter without indicators, bound
// column-wise and row-wise: every row's field in turn, as the reference
// writes each value, and the count of rows, where the request packet grows
// again and again.
TEST(PreparedStatementArray, OneParameterRowsHoldEachFieldAlsoWhereThePacketGrows) {
  const std::vector<std::int32_t> kinds = {1, -1, 0, 2147483647, -2147483647 - 1, 65536, 7};
  std::vector<std::string> commands;
  for (std::int32_t k : kinds) {
    std::uint8_t number[4];
    std::memcpy(number, &k, 4);  // the host is little-endian, as the wire
    commands.push_back("encode 3 BINARY " + upperHex(number, 4));
  }
  const std::vector<std::vector<std::string>> fields =
      Conversion::testing::runParameterFieldsBatch(commands);
  ASSERT_EQ(fields.size(), commands.size()) << fields.back().back();
  std::vector<std::string> fieldOfKind;
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    ASSERT_EQ(fields[k].size(), 2u) << commands[k];
    fieldOfKind.push_back(upperHex(unhex(fields[k][0])));
  }
  constexpr std::size_t ROWS = 5000;
  constexpr std::size_t ROW_SIZE = 12;  // row-wise: the value, then 8 other bytes
  std::vector<std::int32_t> numbers(ROWS);
  std::vector<std::uint8_t> rowWise(ROWS * ROW_SIZE, 0xEE);
  std::string expected = "32:" + std::to_string(ROWS) + ":";
  for (std::size_t r = 0; r < ROWS; ++r) {
    numbers[r] = kinds[r % kinds.size()];
    std::memcpy(&rowWise[r * ROW_SIZE], &numbers[r], 4);
    expected += fieldOfKind[r % kinds.size()];
  }
  for (const bool byRow : {false, true}) {
    PreparedStatementFixture f;
    f.c.packets.packetSize = 4096;  // grown again and again on the way
    ASSERT_EQ(f.prepare("INSERT INTO T VALUES (?)", prepareReply(2, 7, {{INTEGER_TYPE}})), ORVEX_OK)
        << f.errorText();
    ASSERT_EQ(f.s->setBatchSize(static_cast<std::uint32_t>(ROWS)), ORVEX_OK);
    if (byRow) {
      ASSERT_EQ(f.s->setBindingType(ROW_SIZE), ORVEX_OK);
    }
    void* data = byRow ? static_cast<void*>(rowWise.data()) : static_cast<void*>(numbers.data());
    f.s->bindParameter(1, ORVEX_HOSTTYPE_INT4, data, nullptr, 4, 38, 32767, false);
    f.c.replies.push_back(P::testing::ReplyBuilder(2)
                              .part(P::PartKind::ROWSAFFECTED,
                                    testing::rowCounts(std::vector<std::int32_t>(ROWS, 1)),
                                    static_cast<std::int32_t>(ROWS))
                              .bytes());
    ASSERT_EQ(f.s->dispatchExecute(), ORVEX_OK) << f.errorText();
    const std::string written = f.parameters(1);
    ASSERT_EQ(written.size(), expected.size()) << (byRow ? "row-wise" : "column-wise");
    for (std::size_t at = 0; at < expected.size(); at += 1024) {
      ASSERT_EQ(written.substr(at, 1024), expected.substr(at, 1024))
          << (byRow ? "row-wise" : "column-wise") << ", from hex digit " << at;
    }
    EXPECT_EQ(f.s->getRowsAffected(), static_cast<std::int64_t>(ROWS));
  }
}

// Each row takes the count the server sent for it (-2, success without a
// count, is stored as -3); a count whose bytes the part does not hold whole
// reads as 0, and a row beyond the counts stays failed (-2).
TEST(PreparedStatementArray, RowStatusIsTheCountOfEachRowTheReplyHolds) {
  struct Case {
    const char* id;
    std::vector<std::int32_t> counts;
    std::size_t cut;       // bytes of the counts left out of the part
    std::int32_t claimed;  // the part's argument count
    std::vector<std::int32_t> status;
  };
  const std::vector<Case> cases = {
      {"every count", {1, 2, -2, 0}, 0, 4, {1, 2, -3, 0}},
      {"the last count cut", {1, 2, 3, 4}, 2, 4, {1, 2, 3, 0}},
      {"fewer counts than rows", {5, 6}, 0, 2, {5, 6, -2, -2}},
  };
  for (const Case& k : cases) {
    PreparedStatementFixture f;
    ASSERT_EQ(f.prepare("INSERT INTO T VALUES (?)", prepareReply(2, 7, {{INTEGER_TYPE}})), ORVEX_OK)
        << f.errorText();
    std::int32_t numbers[4] = {1, 2, 3, 4};
    ASSERT_EQ(f.s->setBatchSize(4), ORVEX_OK);
    f.s->bindParameter(1, ORVEX_HOSTTYPE_INT4, numbers, nullptr, 4, 38, 32767, false);
    P::testing::Bytes data = testing::rowCounts(k.counts);
    data.resize(data.size() - k.cut);
    f.c.replies.push_back(
        P::testing::ReplyBuilder(2).part(P::PartKind::ROWSAFFECTED, data, k.claimed).bytes());
    f.s->dispatchExecute();
    std::vector<std::int32_t> status;
    for (int r = 0; r < 4; ++r) status.push_back(f.s->getRowStatus()[r]);
    EXPECT_EQ(status, k.status) << k.id;
  }
}

}  // namespace
}  // namespace ORVEX
