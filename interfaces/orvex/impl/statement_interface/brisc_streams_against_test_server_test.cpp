// BRISC stream parameters as an application binds them, against the test
// server's STREAM_COPY through the exported interface alone: the rows of an
// input stream read by its read procedure round after round (as many as
// the request has room for, the rest in later rounds) and delivered back
// reversed to the write procedure of an output stream, the call's own
// reply after the last round; a read procedure that fails, one that writes
// more than it is offered and a write procedure that refuses, each ending
// the exchange with its error while the session goes on
// (docs/wire-protocol.md, "BRISC streams"). One server for the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/statement_interface/testing/test_server_system_suite.h"
#include "interfaces/orvex/orvex.h"

namespace ORVEX {
namespace {

constexpr auto kStreamTextEncoding = ORVEX_StringEncodingType::UTF8;
constexpr std::uint16_t COLUMNS = 2;

// The application's side of one stream: its block first (the procedures
// get the block's address), then what the procedures read and record.
struct Stream {
  std::uint8_t block[20 + 8 * COLUMNS] = {};
  std::vector<std::string> rows;      // an input stream's rows
  std::size_t next = 0;               // the next row to read
  std::int32_t readResult = 0;        // a read procedure's result while rows remain
  std::int32_t overflow = 0;          // bytes the read procedure claims beyond its offer
  std::int32_t writeResult = 0;       // the write procedure's result
  std::vector<std::string> received;  // an output stream's rows
  std::vector<std::int32_t> asked;    // the rows each read was asked for
  std::vector<std::int32_t> offered;  // the bytes each read was offered
  std::vector<std::string> masks;
  int writes = 0;

  Stream(std::uint16_t rowSize, std::int32_t tableId) {
    block[8] = static_cast<std::uint8_t>(rowSize);
    block[9] = static_cast<std::uint8_t>(rowSize >> 8);
    block[10] = COLUMNS;
    std::memcpy(block + 16, &tableId, 4);
    block[0] = 0x5A;  // opaque bytes travel as they are
  }
  std::size_t rowSize() const { return block[8] | (block[9] << 8); }
};

std::string maskOf(const void* mask) {
  return mask == nullptr ? "none" : std::string(static_cast<const char*>(mask), COLUMNS);
}

std::int32_t readRows(void* block, void* rows, std::int32_t offered, std::int32_t* length,
                      std::int32_t* rowCount, const void* mask) {
  auto& s = *static_cast<Stream*>(block);
  s.asked.push_back(*rowCount);
  s.offered.push_back(offered);
  s.masks.push_back(maskOf(mask));
  const std::size_t room = static_cast<std::size_t>(offered) / s.rowSize();
  const std::size_t n =
      std::min({static_cast<std::size_t>(*rowCount), room, s.rows.size() - s.next});
  for (std::size_t r = 0; r < n; ++r) {
    std::memcpy(static_cast<char*>(rows) + r * s.rowSize(), s.rows[s.next + r].data(), s.rowSize());
  }
  s.next += n;
  *length = s.overflow != 0 ? offered + s.overflow : static_cast<std::int32_t>(n * s.rowSize());
  *rowCount = static_cast<std::int32_t>(n);
  return s.next == s.rows.size() ? 100 : s.readResult;
}

std::int32_t writeRows(void* block, const void* rows, std::int32_t rowCount, std::int32_t length,
                       const void* mask) {
  auto& s = *static_cast<Stream*>(block);
  ++s.writes;
  s.masks.push_back(maskOf(mask));
  EXPECT_EQ(static_cast<std::size_t>(length), static_cast<std::size_t>(rowCount) * s.rowSize());
  for (std::int32_t r = 0; r < rowCount; ++r) {
    s.received.emplace_back(static_cast<const char*>(rows) + r * s.rowSize(), s.rowSize());
  }
  return s.writeResult;
}

using ReadProcedure = std::int32_t (*)(void*, void*, std::int32_t, std::int32_t*, std::int32_t*,
                                       const void*);
using WriteProcedure = std::int32_t (*)(void*, const void*, std::int32_t, std::int32_t,
                                        const void*);

// The host variable of a stream parameter: the procedures and the block.
struct StreamDescriptor {
  ReadProcedure read;
  WriteProcedure write;
  void* block;
};

std::string rowText(std::size_t i, std::size_t size) {
  std::string row = "row " + std::to_string(i) + ":";
  while (row.size() < size) row += static_cast<char>('a' + (row.size() + i) % 26);
  return row.substr(0, size);
}

class BriscStreamsAgainstTheServer : public testing::ConnectedTestServerSystemSuite {
 protected:
  void SetUp() override {
    ConnectedTestServerSystemSuite::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    copy_ = connection_->createPreparedStatement();
    ASSERT_EQ(copy_->prepare("CALL STREAM_COPY(?, ?, ?, ?)", kStreamTextEncoding), ORVEX_OK)
        << copy_->error().getErrorText();
  }

  // Binds SOURCE, TARGET, BATCH and ROWS and executes the call.
  ORVEX_Retcode copy(Stream& source, Stream& target, std::int32_t batch) {
    sourceDescriptor_ = {readRows, nullptr, source.block};
    targetDescriptor_ = {nullptr, writeRows, target.block};
    batch_ = batch;
    copied_ = -1;
    EXPECT_EQ(copy_->bindParameter(1, ORVEX_HOSTTYPE_BRISC_STREAM, &sourceDescriptor_, nullptr,
                                   sizeof sourceDescriptor_),
              ORVEX_OK);
    EXPECT_EQ(copy_->bindParameter(2, ORVEX_HOSTTYPE_BRISC_STREAM, &targetDescriptor_, nullptr,
                                   sizeof targetDescriptor_),
              ORVEX_OK);
    EXPECT_EQ(copy_->bindParameter(3, ORVEX_HOSTTYPE_INT4, &batch_, nullptr, 4), ORVEX_OK);
    EXPECT_EQ(copy_->bindParameter(4, ORVEX_HOSTTYPE_INT4, &copied_, &copiedIndicator_, 4),
              ORVEX_OK);
    return copy_->execute();
  }
  // The session still answers.
  void expectTheSessionGoesOn() {
    ORVEX_Statement* s = connection_->createStatement();
    EXPECT_EQ(s->execute("SELECT 1", kStreamTextEncoding), ORVEX_OK) << s->error().getErrorText();
    connection_->releaseStatement(s);
  }

  ORVEX_PreparedStatement* copy_ = nullptr;
  StreamDescriptor sourceDescriptor_{};
  StreamDescriptor targetDescriptor_{};
  std::int32_t batch_ = 0;
  std::int32_t copied_ = -1;
  std::int64_t copiedIndicator_ = 0;
};

TEST_F(BriscStreamsAgainstTheServer, RowsTravelRoundAfterRoundBothWays) {
  struct Case {
    std::size_t rows;
    std::uint16_t rowSize;
    std::int32_t batch;
  };
  // Ten rows three a round; 3,000 rows of 1,000 bytes where a request has
  // room for fewer rows than the server asks for; a single row.
  for (const Case c : {Case{10, 12, 3}, Case{3000, 1000, 2000}, Case{1, 7, 5}}) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows of " + std::to_string(c.rowSize));
    Stream source(c.rowSize, 0x1234);
    Stream target(c.rowSize, -7);
    for (std::size_t i = 0; i < c.rows; ++i) source.rows.push_back(rowText(i, c.rowSize));
    ASSERT_EQ(copy(source, target, c.batch), ORVEX_OK) << copy_->error().getErrorText();
    EXPECT_EQ(copied_, static_cast<std::int32_t>(c.rows));
    ASSERT_EQ(target.received.size(), c.rows);
    for (std::size_t i = 0; i < c.rows; ++i) {
      std::string reversed = source.rows[i];
      std::reverse(reversed.begin(), reversed.end());
      ASSERT_EQ(target.received[i], reversed) << i;
    }
    for (const std::int32_t asked : source.asked) EXPECT_EQ(asked, c.batch);
    for (const std::string& mask : source.masks) EXPECT_EQ(mask, std::string("\x01\x02"));
    for (const std::string& mask : target.masks) EXPECT_EQ(mask, std::string("\x01\x02"));
    // Never more rows offered than fit; the last delivery, of no rows,
    // reaches no procedure.
    for (const std::int32_t offered : source.offered) EXPECT_LT(offered, 1 << 21);
    EXPECT_EQ(target.writes, static_cast<int>(source.asked.size()));
    if (c.rowSize == 1000) {
      // 2,000 rows a round would take two rounds; a request of the default
      // packet size holds about a thousand.
      EXPECT_GE(source.asked.size(), 3u);
    }
  }
}

TEST_F(BriscStreamsAgainstTheServer, AFailingProcedureEndsTheExchangeAndTheSessionGoesOn) {
  struct Case {
    const char* name;
    std::int32_t readResult;
    std::int32_t overflow;
    std::int32_t writeResult;
    std::int32_t code;
    const char* text;
  };
  const Case cases[] = {
      {"read fails", -2, 0, 0, -10862, "Stream parameter (1), error (-2) in read procedure"},
      {"read writes past its offer", 0, 1, 0, -10331,
       "Input stream callback buffer overflow for table id 4660"},
      {"write refuses", 0, 0, 100, -10862, "Stream parameter (2), error in write procedure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stream source(16, 0x1234);
    Stream target(16, 99);
    for (std::size_t i = 0; i < 20; ++i) source.rows.push_back(rowText(i, 16));
    source.readResult = c.readResult;
    source.overflow = c.overflow;
    target.writeResult = c.writeResult;
    EXPECT_EQ(copy(source, target, 4), ORVEX_NOT_OK);
    EXPECT_EQ(copy_->error().getErrorCode(), c.code);
    EXPECT_NE(std::string(copy_->error().getErrorText()).find(c.text), std::string::npos)
        << copy_->error().getErrorText();
    EXPECT_EQ(copied_, -1);
    expectTheSessionGoesOn();
  }
  // And the call runs whole again.
  Stream source(16, 0x1234);
  Stream target(16, 99);
  source.rows = {rowText(1, 16), rowText(2, 16)};
  ASSERT_EQ(copy(source, target, 4), ORVEX_OK) << copy_->error().getErrorText();
  EXPECT_EQ(copied_, 2);
}

}  // namespace
}  // namespace ORVEX
