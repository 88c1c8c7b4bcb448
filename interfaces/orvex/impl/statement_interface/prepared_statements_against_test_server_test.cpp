// Prepared statements as an application uses them, against the test server
// through the exported interface alone: parameters of the character and
// binary host types (an integer host type refused by a character column),
// NULL and DEFAULT; column- and row-wise arrays of 1, 2 and 10,000 rows; a
// row larger than the packet; the binary echo procedure at the lengths
// around a kilobyte and at 1 MB, with its output truncated to the buffer;
// bound OUT and IN OUT parameters filled by the execute;
// data at execute; error 716 answered by a prepare of the text again; the
// parameter metadata; the parse-information cache on and off; dates,
// times and booleans there and back; DECIMAL timestamps and the
// trailing-blank report of the business-suite SQL mode; every numeric
// type at its bounds from each host type and from text; the method trace
// of the metadata getters, the argument lines of setters, bindings and
// moves, and the parameter trace. One server for the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <regex>
#include <string>
#include <type_traits>
#include <vector>

#include "interfaces/orvex/impl/client_runtime/client_runtime.h"
#include "interfaces/orvex/impl/properties/connect_properties.h"
#include "interfaces/orvex/impl/statement_interface/testing/test_server_system_suite.h"
#include "interfaces/orvex/orvex.h"
#include "testing_support/temporary_directory.h"
#include "testing_support/hex_text.h"

namespace ORVEX {
namespace {

using testing::kSystemPassword;

constexpr auto UTF8 = ORVEX_StringEncodingType::UTF8;

class PreparedStatementsAgainstTheServer : public testing::TestServerSystemSuite {
 protected:
  void SetUp() override {
    TestServerSystemSuite::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    connection_ = connect("");
    ASSERT_NE(connection_, nullptr);
  }
  void TearDown() override {
    for (ORVEX_Connection* c : connections_) environment_.releaseConnection(c);
  }

  ORVEX_Connection* connect(const char* properties) {
    ORVEX_Connection* c = environment_.createConnection();
    if (c == nullptr) return nullptr;
    connections_.push_back(c);
    ORVEX_ConnectProperties props;
    std::string all = properties;
    for (std::size_t at = 0; !all.empty();) {
      const std::size_t end = all.find(';', at);
      const std::string item = all.substr(at, end - at);
      const std::size_t eq = item.find('=');
      props.setProperty(item.substr(0, eq).c_str(), item.substr(eq + 1).c_str());
      if (end == std::string::npos) break;
      at = end + 1;
    }
    EXPECT_EQ(connectToTheSystem(*c, props), ORVEX_OK) << c->error().getErrorText();
    return c;
  }
  // A statement prepared on `on` (null: connection_).
  ORVEX_PreparedStatement& prepared(const char* sql, ORVEX_Connection* on = nullptr) {
    if (on == nullptr) on = connection_;
    ORVEX_PreparedStatement* p = on->createPreparedStatement();
    EXPECT_NE(p, nullptr) << on->error().getErrorText();
    EXPECT_EQ(p->prepare(sql, UTF8), ORVEX_OK) << sql << ": " << p->error().getErrorText();
    return *p;
  }
  void run(std::initializer_list<const char*> texts) {
    ORVEX_Statement* s = connection_->createStatement();
    for (const char* text : texts) {
      const ORVEX_Retcode rc = s->execute(text, UTF8);
      ASSERT_TRUE(rc == ORVEX_OK || rc == ORVEX_NO_DATA_FOUND)
          << text << ": " << s->error().getErrorText();
    }
    connection_->releaseStatement(s);
  }
  // The rows of `query` on `on` (null: connection_), columns as UTF-8
  // separated by "|" ("NULL" for null).
  std::vector<std::string> rows(const char* query, ORVEX_Connection* on = nullptr) {
    std::vector<std::string> out;
    if (on == nullptr) on = connection_;
    ORVEX_Statement* s = on->createStatement();
    EXPECT_EQ(s->execute(query, UTF8), ORVEX_OK) << query << ": " << s->error().getErrorText();
    ORVEX_ResultSet* r = s->getResultSet();
    const int columns = r != nullptr ? r->getResultSetMetaData()->getColumnCount() : 0;
    while (r != nullptr && r->next() == ORVEX_OK) {
      std::string row;
      for (int c = 1; c <= columns; ++c) {
        char buffer[256] = {};
        std::int64_t indicator = 0;
        r->getObject(c, ORVEX_HOSTTYPE_UTF8, buffer, &indicator, sizeof buffer, true);
        row += (c > 1 ? "|" : "") +
               (indicator == -1 ? std::string("NULL")
                                : std::string(buffer, static_cast<std::size_t>(indicator)));
      }
      out.push_back(row);
    }
    on->releaseStatement(s);
    return out;
  }

  ORVEX_Connection* connection_ = nullptr;
  std::vector<ORVEX_Connection*> connections_;
};

// The trace of `runtime` with the trace option `option` on, into a file of
// its own; the settings are the process's, so they go off again with it.
class TraceFile {
 public:
  TraceFile(ClientRuntime& runtime, const char* option) : runtime_(runtime) {
    ConnectProperties options(zqtc::allocator::get_default());
    options.setProperty(option, "1");
    options.setProperty("FILENAME", file_.c_str());
    runtime_.setTraceOptions(options);
  }
  ~TraceFile() { runtime_.switchTraceOff(); }
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  std::string text() {
    runtime_.flushTrace();
    return testing_support::readWholeFile(file_);
  }

 private:
  ClientRuntime& runtime_;
  testing_support::TemporaryDirectory directory_;
  std::string file_ = directory_.file("trace.prt");
};

// True when `blocks` stand in `text` in their order, each after the one
// before; else the first missing one and the text.
::testing::AssertionResult inOrder(const std::string& text, const std::vector<std::string>& blocks) {
  std::size_t from = 0;
  for (const std::string& block : blocks) {
    const std::size_t found = text.find(block, from);
    if (found == std::string::npos) {
      return ::testing::AssertionFailure() << block << "\nin\n" << text;
    }
    from = found + block.size();
  }
  return ::testing::AssertionSuccess();
}

TEST_F(PreparedStatementsAgainstTheServer, HostTypesNullAndDefault) {
  run({"CREATE TABLE HT (K INTEGER, S NVARCHAR(20), B VARBINARY(20))"});
  ORVEX_PreparedStatement& p = prepared("INSERT INTO HT VALUES (1, ?, ?)");
  ORVEX_ParameterMetaData* m = p.getParameterMetaData();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->getParameterCount(), 2);
  EXPECT_EQ(m->getParameterType(1), ORVEX_SQLTYPE_NVARCHAR);
  EXPECT_EQ(m->getParameterType(2), ORVEX_SQLTYPE_VARBINARY);
  EXPECT_EQ(m->getParameterMode(1), ORVEX_ParameterMetaData::PARAMETER_MODE_IN);
  EXPECT_EQ(m->getParameterLength(1), 20);
  EXPECT_EQ(m->getParameterType(3), 80);

  const char16_t ucs2[] = u"\u00e9t\u00e9";
  const char cesu8[] = "\xed\xa0\xbd\xed\xb8\x80";  // one character beyond the BMP
  std::uint8_t binary[] = {0x00, 0xFF, 0x10};
  std::int32_t number = 42;
  const std::uint8_t guid[64] = {1, 2, 3};
  struct Case {
    const char* name;
    ORVEX_HostType hostType;
    const void* data;
    std::int64_t length;
    ORVEX_Retcode result;
    const char* stored;  // S, then hex(B)
  };
  const std::vector<Case> cases = {
      {"UTF8", ORVEX_HOSTTYPE_UTF8, "caf\xc3\xa9", 5, ORVEX_OK, "caf\xc3\xa9|00FF10"},
      {"ASCII", ORVEX_HOSTTYPE_ASCII, "plain", -3, ORVEX_OK, "plain|00FF10"},
      {"UCS2 LE", ORVEX_HOSTTYPE_UCS2_LE, ucs2, 6, ORVEX_OK, "\xc3\xa9t\xc3\xa9|00FF10"},
      {"CESU8", ORVEX_HOSTTYPE_CESU8, cesu8, 6, ORVEX_OK, "\xf0\x9f\x98\x80|00FF10"},
      {"NULL", ORVEX_HOSTTYPE_UTF8, "x", -1, ORVEX_OK, "NULL|00FF10"},
      {"DEFAULT", ORVEX_HOSTTYPE_UTF8, "x", -5, ORVEX_NOT_OK, nullptr},
      {"INT4 into a character column", ORVEX_HOSTTYPE_INT4, &number, 4, ORVEX_OK, "42|00FF10"},
      {"GUID into a character column", ORVEX_HOSTTYPE_GUID, guid, 16, ORVEX_NOT_OK, nullptr},
  };
  for (const Case& k : cases) {
    run({"DELETE FROM HT"});
    std::int64_t length = k.length;
    std::int64_t binaryLength = 3;
    ASSERT_EQ(p.bindParameter(1, k.hostType, const_cast<void*>(k.data), &length, 64), ORVEX_OK);
    ASSERT_EQ(p.bindParameter(2, ORVEX_HOSTTYPE_BINARY, binary, &binaryLength, 3), ORVEX_OK);
    EXPECT_EQ(p.execute(), k.result) << k.name << ": " << p.error().getErrorText();
    const std::vector<std::string> stored = rows("SELECT S, hex(B) FROM HT");
    if (k.stored == nullptr) {
      EXPECT_TRUE(stored.empty()) << k.name;  // nothing reached the server
    } else {
      EXPECT_EQ(stored, std::vector<std::string>{k.stored}) << k.name;
      EXPECT_EQ(p.getRowsAffected(), 1) << k.name;
    }
  }
}

TEST_F(PreparedStatementsAgainstTheServer, ArraysColumnAndRowWise) {
  run({"CREATE TABLE AR (S NVARCHAR(20), B VARBINARY(8))"});
  ORVEX_PreparedStatement& p = prepared("INSERT INTO AR VALUES (?, ?)");
  for (const std::uint32_t count : {1u, 2u, 10000u}) {
    for (const bool rowWise : {false, true}) {
      run({"DELETE FROM AR"});
      struct Row {
        char text[12];
        std::int64_t textLength;
        std::uint8_t bytes[4];
        std::int64_t bytesLength;
      };
      std::vector<Row> rowData(count);
      std::vector<char> texts(count * 12);
      std::vector<std::int64_t> textLengths(count);
      std::vector<std::uint8_t> bytes(count * 4);
      std::vector<std::int64_t> byteLengths(count, 4);
      for (std::uint32_t i = 0; i < count; ++i) {
        const std::string text = "row " + std::to_string(i);
        std::memcpy(rowData[i].text, text.data(), text.size());
        std::memcpy(&texts[i * 12], text.data(), text.size());
        rowData[i].textLength = textLengths[i] = static_cast<std::int64_t>(text.size());
        for (int b = 0; b < 4; ++b)
          rowData[i].bytes[b] = bytes[i * 4 + b] = std::uint8_t(i >> (8 * b));
        rowData[i].bytesLength = 4;
      }
      ASSERT_EQ(p.setBatchSize(count), ORVEX_OK);
      if (rowWise) {
        p.setBindingType(sizeof(Row));
        p.bindParameter(1, ORVEX_HOSTTYPE_UTF8, rowData[0].text, &rowData[0].textLength, 12);
        p.bindParameter(2, ORVEX_HOSTTYPE_BINARY, rowData[0].bytes, &rowData[0].bytesLength, 4);
      } else {
        p.setBindingType(0);
        p.bindParameter(1, ORVEX_HOSTTYPE_UTF8, texts.data(), textLengths.data(), 12);
        p.bindParameter(2, ORVEX_HOSTTYPE_BINARY, bytes.data(), byteLengths.data(), 4);
      }
      ASSERT_EQ(p.execute(), ORVEX_OK) << count << ": " << p.error().getErrorText();
      EXPECT_EQ(p.getRowsAffected(), count);
      const std::int32_t* status = p.getRowStatus();
      std::uint32_t done = 0;
      for (std::uint32_t i = 0; i < count; ++i) done += status[i] == 1 ? 1 : 0;
      EXPECT_EQ(done, count) << count << (rowWise ? " row-wise" : " column-wise");
      const std::uint32_t last = count - 1;
      char hex[9];
      std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X", last & 0xFF, (last >> 8) & 0xFF,
                    (last >> 16) & 0xFF, (last >> 24) & 0xFF);
      EXPECT_EQ(
          rows("SELECT COUNT(*), MAX(length(S)) FROM AR").at(0),
          std::to_string(count) + "|" + std::to_string(("row " + std::to_string(last)).size()));
      EXPECT_EQ(
          rows(("SELECT hex(B) FROM AR WHERE S = 'row " + std::to_string(last) + "'").c_str()),
          std::vector<std::string>{hex});
    }
  }
}

// A row of the array fails (a NOT NULL column given NULL): the server runs
// the rows after it; each row's status says what became of it.
TEST_F(PreparedStatementsAgainstTheServer, ArrayWithAFailingRow) {
  run({"CREATE TABLE FR (S NVARCHAR(20) NOT NULL)"});
  ORVEX_PreparedStatement& p = prepared("INSERT INTO FR VALUES (?)");
  char texts[3][4] = {"a", "b", "c"};
  std::int64_t lengths[3] = {1, -1, 1};
  p.setBatchSize(3);
  p.bindParameter(1, ORVEX_HOSTTYPE_UTF8, texts, lengths, 4);
  EXPECT_EQ(p.execute(), ORVEX_NOT_OK);
  const std::int32_t* status = p.getRowStatus();
  EXPECT_EQ(status[0], 1);
  EXPECT_EQ(status[1], -2);  // failed
  EXPECT_EQ(status[2], 1);
  EXPECT_EQ(rows("SELECT S FROM FR ORDER BY S"), (std::vector<std::string>{"a", "c"}));
}

// The procedure echoes its binary input reversed into its output parameter;
// the 1 MB value does not fit the first request packet, and the output is
// read whole, then into a smaller buffer (truncated, its full length
// reported), then in pieces from start positions.
TEST_F(PreparedStatementsAgainstTheServer, BinaryEchoProcedure) {
  ORVEX_PreparedStatement& p = prepared("CALL REVERSE_BYTES(?, ?)");
  ORVEX_ParameterMetaData* m = p.getParameterMetaData();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->getParameterMode(2), ORVEX_ParameterMetaData::PARAMETER_MODE_OUT);
  char name[16] = {};
  std::int64_t nameLength = 0;
  EXPECT_EQ(m->getParameterName(2, name, UTF8, sizeof name, &nameLength), ORVEX_OK);
  EXPECT_STREQ(name, "OUTPUT");
  for (const std::size_t size : {std::size_t{0}, std::size_t{1023}, std::size_t{1024},
                                 std::size_t{1025}, std::size_t{1} << 20}) {
    std::vector<std::uint8_t> input(size + 1);  // an address also for the empty value
    for (std::size_t i = 0; i < size; ++i) input[i] = static_cast<std::uint8_t>(i * 7 + 1);
    std::int64_t length = static_cast<std::int64_t>(size);
    ASSERT_EQ(p.bindParameter(1, ORVEX_HOSTTYPE_BINARY, input.data(), &length,
                              static_cast<std::int64_t>(size)),
              ORVEX_OK);
    ASSERT_EQ(p.execute(), ORVEX_OK) << size << ": " << p.error().getErrorText();
    std::vector<std::uint8_t> output(size + 8, 0xAA);
    std::int64_t indicator = -7;
    ASSERT_EQ(p.getObject(2, ORVEX_HOSTTYPE_BINARY, output.data(), &indicator,
                          static_cast<std::int64_t>(output.size()), false),
              ORVEX_OK)
        << size << ": " << p.error().getErrorText();
    ASSERT_EQ(indicator, static_cast<std::int64_t>(size));
    EXPECT_TRUE(std::equal(input.rbegin() + 1, input.rend(), output.begin())) << size;
    EXPECT_EQ(output[size], 0xAA) << size;  // nothing past the value
    if (size < 2) continue;
    std::uint8_t small[2] = {0xAA, 0xAA};
    EXPECT_EQ(p.getObject(2, ORVEX_HOSTTYPE_BINARY, small, &indicator, 1, false), ORVEX_DATA_TRUNC);
    EXPECT_EQ(indicator, static_cast<std::int64_t>(size));
    EXPECT_EQ(small[0], input[size - 1]);
    EXPECT_EQ(small[1], 0xAA);  // never more than the buffer size
    // In pieces from start positions: each the bytes from there, the
    // indicator the length from there; past the end no data.
    std::vector<std::uint8_t> pieces;
    const auto whole = static_cast<std::int64_t>(size);
    for (std::int64_t position = 1; position <= whole; position += 1000) {
      std::uint8_t piece[1000];
      const ORVEX_Retcode rc =
          p.getObject(2, ORVEX_HOSTTYPE_BINARY, piece, &indicator, sizeof piece, position, false);
      ASSERT_EQ(rc, whole - position + 1 > 1000 ? ORVEX_DATA_TRUNC : ORVEX_OK)
          << size << " at " << position << ": " << p.error().getErrorText();
      ASSERT_EQ(indicator, whole - position + 1);
      pieces.insert(pieces.end(), piece, piece + std::min<std::int64_t>(indicator, 1000));
    }
    EXPECT_TRUE(std::equal(input.rbegin() + 1, input.rend(), pieces.begin(), pieces.end())) << size;
    EXPECT_EQ(p.getObject(2, ORVEX_HOSTTYPE_BINARY, small, &indicator, 1, whole + 2, false),
              ORVEX_NO_DATA_FOUND);
  }
}

// An output parameter bound with a buffer takes its value at execute: a
// value that fits, one of exactly the buffer's size, one byte more (the
// execute answers ORVEX_DATA_TRUNC with the full length in the indicator,
// getObject then reads it whole) and NULL.
TEST_F(PreparedStatementsAgainstTheServer, BoundBinaryOutputFilledByTheExecute) {
  ORVEX_PreparedStatement& p = prepared("CALL REVERSE_BYTES(?, ?)");
  constexpr std::int64_t kBuffer = 1024;
  struct Case {
    std::int64_t size;  // -1: NULL
    ORVEX_Retcode expected;
  };
  for (const Case k : {Case{3, ORVEX_OK}, Case{kBuffer, ORVEX_OK},
                       Case{kBuffer + 1, ORVEX_DATA_TRUNC}, Case{-1, ORVEX_OK}}) {
    const auto size = static_cast<std::size_t>(std::max<std::int64_t>(k.size, 0));
    std::vector<std::uint8_t> input(size + 1);
    for (std::size_t i = 0; i < size; ++i) input[i] = static_cast<std::uint8_t>(i * 13 + 5);
    std::int64_t inputLength = k.size;
    ASSERT_EQ(p.bindParameter(1, ORVEX_HOSTTYPE_BINARY, input.data(), &inputLength,
                              static_cast<std::int64_t>(size)),
              ORVEX_OK);
    std::vector<std::uint8_t> output(kBuffer + 8, 0xAA);
    std::int64_t indicator = 0;
    ASSERT_EQ(p.bindParameter(2, ORVEX_HOSTTYPE_BINARY, output.data(), &indicator, kBuffer),
              ORVEX_OK);
    ASSERT_EQ(p.execute(), k.expected) << k.size << ": " << p.error().getErrorText();
    EXPECT_EQ(indicator, k.size) << k.size;  // NULL: -1
    const std::size_t written = std::min<std::size_t>(size, kBuffer);
    EXPECT_TRUE(std::equal(input.rbegin() + 1, input.rbegin() + 1 + written, output.begin()))
        << k.size;
    EXPECT_EQ(output[written], 0xAA) << k.size;  // nothing past the value or the buffer
    if (k.expected != ORVEX_DATA_TRUNC) continue;
    std::vector<std::uint8_t> whole(size);
    ASSERT_EQ(p.getObject(2, ORVEX_HOSTTYPE_BINARY, whole.data(), &indicator, k.size, true),
              ORVEX_OK)
        << p.error().getErrorText();
    EXPECT_EQ(indicator, k.size);
    EXPECT_TRUE(std::equal(input.rbegin() + 1, input.rend(), whole.begin()));
  }
}

// An IN OUT integer and an OUT text take their values at execute, the text
// also when bound by address; a truncated text makes the execute answer
// ORVEX_DATA_TRUNC and still leaves the integer filled.
TEST_F(PreparedStatementsAgainstTheServer, BoundInOutAndOutParametersFilledByTheExecute) {
  ORVEX_PreparedStatement& p = prepared("CALL ADD_TO(?, ?, ?)");
  for (const bool byAddress : {false, true}) {
    for (const std::int64_t textBuffer : {std::int64_t{32}, std::int64_t{4}}) {
      const std::string name = std::string(byAddress ? "by address, " : "") + "buffer " +
                               std::to_string(textBuffer);
      std::int64_t amount = 5;
      std::int64_t total = 37;
      std::int64_t totalIndicator = 8;
      char text[40];
      std::memset(text, '#', sizeof text);
      void* textAddress = text;
      std::int64_t textIndicator = 0;
      ASSERT_EQ(p.bindParameter(1, ORVEX_HOSTTYPE_INT8, &amount, nullptr, 8), ORVEX_OK);
      ASSERT_EQ(p.bindParameter(2, ORVEX_HOSTTYPE_INT8, &total, &totalIndicator, 8), ORVEX_OK);
      ASSERT_EQ(byAddress ? p.bindParameterAddr(3, ORVEX_HOSTTYPE_UTF8, &textAddress,
                                                &textIndicator, textBuffer)
                          : p.bindParameter(3, ORVEX_HOSTTYPE_UTF8, text, &textIndicator,
                                            textBuffer),
                ORVEX_OK);
      const bool fits = textBuffer > 11;
      ASSERT_EQ(p.execute(), fits ? ORVEX_OK : ORVEX_DATA_TRUNC)
          << name << ": " << p.error().getErrorText();
      EXPECT_EQ(total, 42) << name;
      EXPECT_EQ(totalIndicator, 8) << name;
      EXPECT_EQ(textIndicator, 11) << name;  // "5 + 37 = 42"
      EXPECT_EQ(std::string(text, static_cast<std::size_t>(fits ? 12 : 4)),
                fits ? std::string("5 + 37 = 42", 12) : std::string("5 +", 4))
          << name;
      EXPECT_EQ(text[fits ? 12 : 4], '#') << name;
    }
  }
}

TEST_F(PreparedStatementsAgainstTheServer, DataAtExecute) {
  run({"CREATE TABLE DX (S NVARCHAR(50), B VARBINARY(50))"});
  ORVEX_PreparedStatement& p = prepared("INSERT INTO DX VALUES (?, ?)");
  char tokens[2] = {'s', 'b'};
  std::int64_t atExecute[2] = {-2, -2};
  p.bindParameter(1, ORVEX_HOSTTYPE_UTF8, &tokens[0], &atExecute[0], 1);
  p.bindParameter(2, ORVEX_HOSTTYPE_BINARY, &tokens[1], &atExecute[1], 1);
  ASSERT_EQ(p.execute(), ORVEX_NEED_DATA);
  int index = 0;
  void* address = nullptr;
  ASSERT_EQ(p.nextParameterByIndex(index, address), ORVEX_NEED_DATA);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(address, &tokens[0]);
  std::int64_t terminated = -3;
  p.putData(const_cast<char*>("first "), &terminated);
  p.putData(const_cast<char*>("second"), &terminated);
  ASSERT_EQ(p.nextParameterByIndex(index, address), ORVEX_NEED_DATA);
  EXPECT_EQ(index, 2);
  std::uint8_t piece[2] = {0xBE, 0xEF};
  std::int64_t two = 2;
  p.putData(piece, &two);
  p.putData(piece, &two);
  ASSERT_EQ(p.nextParameterByIndex(index, address), ORVEX_OK) << p.error().getErrorText();
  EXPECT_EQ(rows("SELECT S, hex(B) FROM DX"), std::vector<std::string>{"first second|BEEFBEEF"});
}

TEST_F(PreparedStatementsAgainstTheServer, PreparesAgainAfterItsTableChanged) {
  run({"CREATE TABLE CH (A INTEGER)", "INSERT INTO CH VALUES (5)"});
  ORVEX_PreparedStatement& p = prepared("SELECT A FROM CH");
  run({"ALTER TABLE CH ADD COLUMN B INTEGER"});
  ASSERT_EQ(p.execute(), ORVEX_OK) << p.error().getErrorText();
  ORVEX_ResultSet* r = p.getResultSet();
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->next(), ORVEX_OK);
  char value[8] = {};
  std::int64_t indicator = 0;
  EXPECT_EQ(r->getObject(1, ORVEX_HOSTTYPE_UTF8, value, &indicator, sizeof value, true), ORVEX_OK);
  EXPECT_STREQ(value, "5");
}

// Two statements of the same text: two PREPARE requests without the cache,
// one with it; the server statement outlives the first statement's release
// while the cache holds it.
TEST_F(PreparedStatementsAgainstTheServer, ParseInformationCacheOnAndOff) {
  for (const char* properties : {"", "STATEMENTCACHESIZE=8"}) {
    ORVEX_Connection* c = connect(properties);
    ASSERT_NE(c, nullptr);
    const std::ptrdiff_t before = system_->countEvents("prepare", "a");
    const std::string text = std::string("SELECT 1 AS CACHED") + (properties[0] == 0 ? "0" : "8");
    ORVEX_PreparedStatement* first = c->createPreparedStatement();
    ASSERT_EQ(first->prepare(text.c_str(), UTF8), ORVEX_OK) << first->error().getErrorText();
    c->releaseStatement(first);
    ORVEX_PreparedStatement* second = c->createPreparedStatement();
    ASSERT_EQ(second->prepare(text.c_str(), UTF8), ORVEX_OK) << second->error().getErrorText();
    ASSERT_EQ(second->execute(), ORVEX_OK) << second->error().getErrorText();
    EXPECT_EQ(system_->countEvents("prepare", "a") - before, properties[0] == 0 ? 2 : 1)
        << properties;
    c->releaseStatement(second);
  }
}

// The pseudo indexes of getObject, the 16-bit parameter index, the calls
// that are not supported, and the parameter table of plain parameters.
TEST_F(PreparedStatementsAgainstTheServer, PseudoIndexesAndUnsupportedCalls) {
  ORVEX_PreparedStatement& p = prepared("SELECT ? AS V");
  std::int64_t figure = -1;
  std::int64_t indicator = 0;
  EXPECT_EQ(p.getObject(-11, ORVEX_HOSTTYPE_INT8, &figure, &indicator, 8), ORVEX_OK);
  EXPECT_EQ(indicator, 8);
  EXPECT_EQ(figure, p.getServerCPUTime());
  EXPECT_EQ(p.getObject(-12, ORVEX_HOSTTYPE_INT8, &figure, &indicator, 8), ORVEX_OK);
  EXPECT_EQ(p.getObject(-11, ORVEX_HOSTTYPE_INT4, &figure, &indicator, 8), ORVEX_NOT_OK);
  EXPECT_STREQ(p.error().getErrorText(), "Invalid column index (-11)");
  EXPECT_EQ(p.startBatch(), ORVEX_INVALID_OBJECT);
  EXPECT_EQ(p.getItabReader(), nullptr);
  static_assert(std::is_same_v<decltype(p.getResultSetShm()), ORVEX_ResultSetShm*>);
  static_assert(!std::is_default_constructible_v<ORVEX_ResultSetShm>);
  EXPECT_EQ(p.getResultSetShm(), nullptr);
  std::int16_t index = 0;
  void* address = nullptr;
  EXPECT_EQ(p.nextParameterByIndex(index, address), ORVEX_NOT_OK);  // no data asked for
  ORVEX_ParameterMetaData* m = p.getParameterMetaData();
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(m->hasTableParameter());
  EXPECT_EQ(m->getNonTableParameterIndex(1), 1u);
  EXPECT_EQ(m->getNonTableParameterIndex(2), 0u);
  EXPECT_EQ(m->getTableColumnCount(1), 0u);
  EXPECT_EQ(m->isNullable(5), ORVEX_ParameterMetaData::PARAMETER_NULLABLE_UNKNOWN);
  EXPECT_EQ(m->getParameterMode(5), ORVEX_ParameterMetaData::PARAMETER_MODE_UNKNOWN);
}

// Each metadata getter traces its name, its argument and its result; the
// count and the parameter table write nothing.
TEST_F(PreparedStatementsAgainstTheServer, MetadataGettersTraceArgumentsAndResults) {
  run({"CREATE TABLE MT (K INTEGER, S NVARCHAR(20))"});
  ORVEX_PreparedStatement& p = prepared("SELECT K, S FROM MT WHERE S = ?");
  ORVEX_ParameterMetaData* parameters = p.getParameterMetaData();
  ORVEX_ResultSetMetaData* columns = p.getResultSetMetaData();
  ASSERT_NE(parameters, nullptr);
  ASSERT_NE(columns, nullptr);
  TraceFile traceFile(runtime_, "DEBUG");

  char name[8] = {};
  std::int64_t length = 0;
  const std::string at = [&] {
    char text[32];
    std::snprintf(text, sizeof text, "0x%016" PRIxPTR, reinterpret_cast<std::uintptr_t>(&length));
    return std::string(text);
  }();
  EXPECT_EQ(columns->getColumnName(2, name, UTF8, sizeof name, &length), ORVEX_OK);
  EXPECT_EQ(columns->getColumnLabel(9, name, UTF8, sizeof name, &length), ORVEX_NOT_OK);
  EXPECT_EQ(columns->getColumnType(1), ORVEX_SQLTYPE_INT);
  EXPECT_EQ(columns->getColumnLength(2), 20);
  EXPECT_EQ(columns->getPrecision(2), 20);
  EXPECT_EQ(columns->getScale(1), 0);
  EXPECT_EQ(columns->isNullable(7), ORVEX_ResultSetMetaData::COLUMN_NULLABLE_UNKNOWN);
  EXPECT_FALSE(columns->isIdentity(1));
  EXPECT_EQ(columns->getColumnCount(), 2);
  EXPECT_EQ(parameters->getParameterName(1, name, UTF8, sizeof name, &length), ORVEX_OK);
  EXPECT_EQ(parameters->getParameterType(1), ORVEX_SQLTYPE_NVARCHAR);
  EXPECT_EQ(parameters->getParameterMode(1), ORVEX_ParameterMetaData::PARAMETER_MODE_IN);
  EXPECT_EQ(parameters->getPhysicalLength(1), 20);
  EXPECT_EQ(parameters->isIdentity(3), false);
  EXPECT_EQ(parameters->getParameterCount(), 1);
  EXPECT_EQ(parameters->getTableColumnCount(1), 0u);
  const std::string trace = traceFile.text();

  const std::string nameArguments = "encoding=UTF8\nbufferSize=8\nbufferLength=" + at + "\n";
  const std::vector<std::string> expected = {
      ">ResultSetMetaData::getColumnName\ncolumn=2\n" + nameArguments + "<=ORVEX_OK\n",
      ">ResultSetMetaData::getColumnLabel\ncolumn=9\n" + nameArguments + "<=ORVEX_NOT_OK\n",
      ">ResultSetMetaData::getColumnType\ncolumn=1\n<=3\n",
      ">ResultSetMetaData::getColumnLength\ncolumn=2\n<=20\n",
      ">ResultSetMetaData::getPrecision\ncolumn=2\n<=20\n",
      ">ResultSetMetaData::getScale\ncolumn=1\n<=0\n",
      ">ResultSetMetaData::isNullable\ncolumn=7\n<=2\n",
      ">ResultSetMetaData::isIdentity\ncolumn=1\n<=false\n",
      ">ParameterMetaData::getParameterName\nparam=1\n" + nameArguments + "<=ORVEX_OK\n",
      ">ParameterMetaData::getParameterType\nparam=1\n<=11\n",
      ">ParameterMetaData::getParameterMode\nparam=1\n<=1\n",
      ">ParameterMetaData::getPhysicalLength\nparam=1\n<=20\n",
      ">ParameterMetaData::isIdentity\nparam=3\n<=false\n",
  };
  EXPECT_TRUE(inOrder(trace, expected));
  EXPECT_EQ(trace.find("getColumnCount"), std::string::npos);
  EXPECT_EQ(trace.find("getParameterCount"), std::string::npos);
  EXPECT_EQ(trace.find("getTableColumnCount"), std::string::npos);
}

// With the SQL trace on: each binding under the binding heading ("T": the
// exported bind's terminate flag is on by default); the
// input values under "INPUT PARAMETERS: ", "APPLICATION" and the value
// heading, numbered at row 1, every tenth row and the last; an output
// value under the value heading.
TEST_F(PreparedStatementsAgainstTheServer, ParameterTraceHeadingsAndRows) {
  run({"CREATE TABLE PT (K INTEGER, S NVARCHAR(20))"});
  ORVEX_PreparedStatement& insert = prepared("INSERT INTO PT VALUES (?, ?)");
  ORVEX_PreparedStatement& echo = prepared("CALL REVERSE_BYTES(?, ?)");
  TraceFile traceFile(runtime_, "SQL");

  constexpr std::uint32_t kRows = 12;
  std::int32_t keys[kRows];
  char texts[kRows][8] = {};
  std::int64_t lengths[kRows];
  for (std::uint32_t i = 0; i < kRows; ++i) {
    keys[i] = static_cast<std::int32_t>(100 + i);
    lengths[i] = std::snprintf(texts[i], sizeof texts[i], "row %u", i);
  }
  ASSERT_EQ(insert.setBatchSize(kRows), ORVEX_OK);
  ASSERT_EQ(insert.bindParameter(1, ORVEX_HOSTTYPE_INT4, keys, nullptr, 4), ORVEX_OK);
  ASSERT_EQ(insert.bindParameter(2, ORVEX_HOSTTYPE_UTF8, texts, lengths, 8), ORVEX_OK);
  ASSERT_EQ(insert.execute(), ORVEX_OK) << insert.error().getErrorText();
  std::uint8_t input[3] = {1, 2, 3};
  std::int64_t inputLength = 3;
  ASSERT_EQ(echo.bindParameter(1, ORVEX_HOSTTYPE_BINARY, input, &inputLength, 3), ORVEX_OK);
  ASSERT_EQ(echo.execute(), ORVEX_OK) << echo.error().getErrorText();
  std::uint8_t output[8] = {};
  std::int64_t indicator = 0;
  ASSERT_EQ(echo.getObject(2, ORVEX_HOSTTYPE_BINARY, output, &indicator, 8, false), ORVEX_OK);
  const std::string trace = traceFile.text();

  // A field padded to its width, then a blank.
  const auto field = [](const std::string& text, std::size_t width) {
    return text + std::string(text.size() < width ? width - text.size() : 0, ' ') + ' ';
  };
  const std::string binding =
      "INDEX TYPE       AT LENGTH     INDICATOR          DATA               POSITION\n";
  const std::string values = "INDEX TYPE       AT LENGTH        INDICATOR     DATA\n";
  const auto value = [&](int index, const char* type, const char* length, const char* shownLength,
                         const std::string& shown) {
    return field(std::to_string(index), 5) + field(type, 10) + " T " + field(length, 13) +
           field(shownLength, 13) + shown + "\n";
  };
  const std::vector<std::string> expected = {
      binding + field("1", 5) + field("INT4", 10) + " T " + field("4", 10),
      binding + field("2", 5) + field("UTF8", 10) + " T " + field("8", 10),
      "INPUT PARAMETERS: \nAPPLICATION\n" + values + "ROWNO: 1\n" +
          value(1, "INT4", "4", "NULL POINTER", "100") + value(2, "UTF8", "8", "5", "'row 0'") +
          value(1, "INT4", "4", "NULL POINTER", "101") + value(2, "UTF8", "8", "5", "'row 1'"),
      value(2, "UTF8", "8", "5", "'row 8'") + "ROWNO: 10\n" +
          value(1, "INT4", "4", "NULL POINTER", "109"),
      value(2, "UTF8", "8", "6", "'row 10'") + "ROWNO: 12\n" +
          value(1, "INT4", "4", "NULL POINTER", "111") + value(2, "UTF8", "8", "6", "'row 11'"),
      binding + field("1", 5) + field("BINARY", 10) + " T " + field("3", 10),
      values + field("2", 5) + field("BINARY", 10) + "   " + field("8", 13) + field("3", 13),
  };
  EXPECT_TRUE(inOrder(trace, expected));
  EXPECT_EQ(trace.find("ROWNO: 2\n"), std::string::npos);
  EXPECT_EQ(trace.find("ROWNO: 11\n"), std::string::npos);
}

// Dates, times and booleans through prepared parameters and back through
// the result set: every date and time type and BOOLEAN, from text, from the
// ODBC structures and from integers, read back as text and as structures.
TEST_F(PreparedStatementsAgainstTheServer, DateTimeAndBooleanRoundTrips) {
  run({"CREATE TABLE DT (K INTEGER, D DATE, T TIME, S TIMESTAMP, DD DAYDATE, ST SECONDTIME, "
       "LD LONGDATE, SD SECONDDATE, B BOOLEAN)"});
  ORVEX_PreparedStatement& p = prepared("INSERT INTO DT VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?)");
  struct Case {
    const char* text;     // bound as ASCII text to the seven date and time columns
    const char* boolean;  // bound as ASCII text to B
    const char* stored;   // D|T|S|DD|ST|LD|SD|B read back as UTF-8 text
  };
  const Case cases[] = {
      {"0001-01-01 00:00:00", "true",
       "0001-01-01|00:00:00|0001-01-01 00:00:00.000000000|0001-01-01|00:00:00|"
       "0001-01-01 00:00:00.000000000|0001-01-01 00:00:00|1"},
      {"1582-10-04 23:59:59.9999999", "f",
       "1582-10-04|23:59:59|1582-10-04 23:59:59.999000000|1582-10-04|23:59:59|"
       "1582-10-04 23:59:59.999999900|1582-10-04 23:59:59|0"},
      {"1582-10-15 00:00", "1",
       "1582-10-15|00:00:00|1582-10-15 00:00:00.000000000|1582-10-15|00:00:00|"
       "1582-10-15 00:00:00.000000000|1582-10-15 00:00:00|1"},
      {"2000-02-29T12:34:56.1234567", "unknown",
       "2000-02-29|12:34:56|2000-02-29 12:34:56.123000000|2000-02-29|12:34:56|"
       "2000-02-29 12:34:56.123456700|2000-02-29 12:34:56|NULL"},
      {"9999-12-31 23:59:59.9999999", "0",
       "9999-12-31|23:59:59|9999-12-31 23:59:59.999000000|9999-12-31|23:59:59|"
       "9999-12-31 23:59:59.999999900|9999-12-31 23:59:59|0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    run({"DELETE FROM DT"});
    std::int64_t nts = -3;
    std::int64_t booleanLength = -3;
    for (int column = 1; column <= 7; ++column) {
      ASSERT_EQ(p.bindParameter(column, ORVEX_HOSTTYPE_ASCII, const_cast<char*>(c.text), &nts, 64),
                ORVEX_OK);
    }
    ASSERT_EQ(p.bindParameter(8, ORVEX_HOSTTYPE_ASCII, const_cast<char*>(c.boolean),
                              &booleanLength, 16),
              ORVEX_OK);
    ASSERT_EQ(p.execute(), ORVEX_OK) << p.error().getErrorText();
    EXPECT_EQ(rows("SELECT D, T, S, DD, ST, LD, SD, B FROM DT"),
              std::vector<std::string>{c.stored});
  }

  // Structures and integers in, structures out: the same instant.
  run({"DELETE FROM DT"});
  OdbcTimestamp stamp{2024, 2, 29, 23, 59, 59, 123456700};
  OdbcDate date{2024, 2, 29};
  OdbcTime time{24, 0, 0};
  std::int32_t daydate = 738947;  // 2024-02-29
  std::int32_t yes = 7;
  std::int64_t sixteen = 16, six = 6, four = 4;
  ASSERT_EQ(p.bindParameter(1, ORVEX_HOSTTYPE_DATE, &date, &six, 6), ORVEX_OK);
  ASSERT_EQ(p.bindParameter(2, ORVEX_HOSTTYPE_TIME, &time, &six, 6), ORVEX_OK);
  ASSERT_EQ(p.bindParameter(3, ORVEX_HOSTTYPE_TIMESTAMP, &stamp, &sixteen, 16), ORVEX_OK);
  ASSERT_EQ(p.bindParameter(4, ORVEX_HOSTTYPE_INT4, &daydate, &four, 4), ORVEX_OK);
  ASSERT_EQ(p.bindParameter(5, ORVEX_HOSTTYPE_TIMESTAMP, &stamp, &sixteen, 16), ORVEX_OK);
  ASSERT_EQ(p.bindParameter(6, ORVEX_HOSTTYPE_TIMESTAMP, &stamp, &sixteen, 16), ORVEX_OK);
  ASSERT_EQ(p.bindParameter(7, ORVEX_HOSTTYPE_DATE, &date, &six, 6), ORVEX_OK);
  ASSERT_EQ(p.bindParameter(8, ORVEX_HOSTTYPE_INT4, &yes, &four, 4), ORVEX_OK);
  ASSERT_EQ(p.execute(), ORVEX_OK) << p.error().getErrorText();
  EXPECT_EQ(rows("SELECT D, T, S, DD, ST, LD, SD, B FROM DT"),
            std::vector<std::string>{"2024-02-29|24:00:00|2024-02-29 23:59:59.123000000|"
                                     "2024-02-29|23:59:59|2024-02-29 23:59:59.123456700|"
                                     "2024-02-29 00:00:00|1"});
  ORVEX_Statement* s = connection_->createStatement();
  ASSERT_EQ(s->execute("SELECT LD FROM DT", UTF8), ORVEX_OK);
  ORVEX_ResultSet* r = s->getResultSet();
  ASSERT_EQ(r->next(), ORVEX_OK);
  OdbcTimestamp back{};
  std::int64_t indicator = 0;
  ASSERT_EQ(r->getObject(1, ORVEX_HOSTTYPE_TIMESTAMP, &back, &indicator, sizeof back, false),
            ORVEX_OK);
  EXPECT_EQ(std::memcmp(&back, &stamp, sizeof back), 0);
  connection_->releaseStatement(s);

  // An illegal date is refused before anything reaches the server.
  run({"DELETE FROM DT"});
  OdbcDate skipped{1582, 10, 10};
  ASSERT_EQ(p.bindParameter(4, ORVEX_HOSTTYPE_DATE, &skipped, &six, 6), ORVEX_OK);
  EXPECT_EQ(p.execute(), ORVEX_NOT_OK);
  EXPECT_EQ(p.error().getErrorCode(), -10411) << p.error().getErrorText();
  EXPECT_TRUE(rows("SELECT K FROM DT").empty());
}

// A DECIMAL bound to a date or time parameter is a timestamp of 14 digits,
// YYYYMMDDHHMMSS, on a connection in the business-suite SQL mode:
// TIMESTAMP, DATE, TIME, LONGDATE and SECONDDATE take the fields they hold,
// whatever the sign and the scale. DAYDATE and SECONDTIME never take one,
// and no type does outside the mode (runtime error 14); nothing reaches the
// server then. The mode counts from the statement's prepare on, set by the
// connect property or later.
TEST_F(PreparedStatementsAgainstTheServer, DecimalTimestampsInTheBusinessSuiteMode) {
  run(
      {"CREATE TABLE DM (S TIMESTAMP, D DATE, T TIME, LD LONGDATE, SD SECONDDATE, "
       "DD DAYDATE, ST SECONDTIME)"});
  // Read back in the INTERNAL mode: the other writes dates and times in a
  // form of its own.
  ORVEX_Connection* internal = connection_;
  internal->setAutoCommit(true);
  ORVEX_Connection* corvid = connect("SQLMODE=TESSANCORVID;AUTOCOMMIT=1");
  ASSERT_NE(corvid, nullptr);
  ORVEX_PreparedStatement& p =
      prepared("INSERT INTO DM (S, D, T, LD, SD) VALUES (?, ?, ?, ?, ?)", corvid);
  struct Case {
    std::int64_t indicator;  // 0x4000 in bits 16-31, then precision and scale
    const char* packed;      // hex
    const char* stored;      // S|D|T|LD|SD read back as UTF-8 text
  };
  const Case cases[] = {
      {0x40000E00, "020240209123456C",  // DECIMAL(14,0): the first half is no digit
       "2024-02-09 12:34:56.000000000|2024-02-09|12:34:56|2024-02-09 12:34:56.000000000|"
       "2024-02-09 12:34:56"},
      {0x40000E00, "099991231235959D",  // negative
       "9999-12-31 23:59:59.000000000|9999-12-31|23:59:59|9999-12-31 23:59:59.000000000|"
       "9999-12-31 23:59:59"},
      {0x40000F03, "015821004000001C",  // DECIMAL(15,3) 15821004000.001
       "1582-10-04 00:00:01.000000000|1582-10-04|00:00:01|1582-10-04 00:00:01.000000000|"
       "1582-10-04 00:00:01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packed);
    run({"DELETE FROM DM"});
    testing_support::Bytes packed = testing_support::unhex(c.packed);
    std::int64_t indicator = c.indicator;
    for (int column = 1; column <= 5; ++column) {
      ASSERT_EQ(p.bindParameter(column, ORVEX_HOSTTYPE_DECIMAL, packed.data(), &indicator, 8),
                ORVEX_OK);
    }
    ASSERT_EQ(p.execute(), ORVEX_OK) << p.error().getErrorText();
    EXPECT_EQ(rows("SELECT S, D, T, LD, SD FROM DM"), std::vector<std::string>{c.stored});
  }
  run({"DELETE FROM DM"});
  testing_support::Bytes packed = testing_support::unhex("020240209123456C");
  std::int64_t indicator = 0x40000E00;
  // The DECIMAL into `column` alone on `on`: the execute's result and error text.
  const auto insert = [&](ORVEX_Connection* on, const char* column) {
    SCOPED_TRACE(column);
    ORVEX_PreparedStatement& q =
        prepared((std::string("INSERT INTO DM (") + column + ") VALUES (?)").c_str(), on);
    EXPECT_EQ(q.bindParameter(1, ORVEX_HOSTTYPE_DECIMAL, packed.data(), &indicator, 8), ORVEX_OK);
    const ORVEX_Retcode rc = q.execute();
    const std::string text = q.error().getErrorText();
    on->releaseStatement(&q);
    return std::make_pair(rc, text);
  };
  const std::string refused =
      "Conversion not supported for parameter/column (1), source type "
      "DECIMAL and target type ";
  EXPECT_EQ(insert(corvid, "DD"), std::make_pair(ORVEX_NOT_OK, refused + "DAYDATE"));
  EXPECT_EQ(insert(corvid, "ST"), std::make_pair(ORVEX_NOT_OK, refused + "SECONDTIME"));
  const char* const outside[][2] = {
      {"S", "TIMESTAMP"}, {"D", "DATE"}, {"T", "TIME"}, {"LD", "LONGDATE"}, {"SD", "SECONDDATE"}};
  for (const auto& [column, type] : outside) {
    EXPECT_EQ(insert(internal, column), std::make_pair(ORVEX_NOT_OK, refused + type));
  }
  EXPECT_TRUE(rows("SELECT S FROM DM").empty());
  internal->setSQLMode(ORVEX_SQLMODE_TESSANCORVID);
  EXPECT_EQ(insert(internal, "S"), std::make_pair(ORVEX_OK, std::string()));
  EXPECT_EQ(rows("SELECT COUNT(*) FROM DM"), std::vector<std::string>{"1"});
}

// The local time as "YYYY-MM-DD HH:MM:SS", by the C library.
std::string localTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// A connection that was ever in the business-suite SQL mode expects its
// character values chopped of their trailing blanks, as the mode's own
// logon does. Connected again outside the mode, or set to it after the
// logon, it chops nothing, so a value ending in a blank is refused with
// runtime error 210, whose report shows the connection as it is: its
// modes, counts, connect properties and times (the connects, the close
// and a session the server dropped).
TEST_F(PreparedStatementsAgainstTheServer, TrailingBlankReportShowsTheConnection) {
  run({"CREATE TABLE TB (V VARCHAR(10))"});
  ORVEX_Connection* reader = connection_;
  reader->setAutoCommit(true);
  std::string value = "ab ";
  std::int64_t length = 3;
  // The report of an insert of the value on connection_; its groups: the
  // init count, the initial connect, the last connect, the disconnect, the
  // last communication error (the times to the second).
  const auto report = [&](const char* mode, int modeSettings, const char* property) {
    ORVEX_PreparedStatement& p = prepared("INSERT INTO TB VALUES (?)");
    EXPECT_EQ(p.bindParameter(1, ORVEX_HOSTTYPE_UTF8, value.data(), &length, 16), ORVEX_OK);
    EXPECT_EQ(p.execute(), ORVEX_NOT_OK);
    const std::string got = p.error().getErrorText();
    connection_->releaseStatement(&p);
    const std::string time = R"((\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)\.\d{3}000)";
    const std::regex text(
        std::string("Internal Error: BUG189280 Trailing blank not chopped as expected\n"
                    "everCorvid: 1\nSQLMODE: ") +
        mode + "\nsetSqlMode#: " + std::to_string(modeSettings) +
        "\nconn.chop: 0\ntran.chop: 0\ninit#: (\\d+)\ninitial  connect at: " + time +
        "\nlast \\[re\\]connect at: " + time + "\ndisconnect at: " + time +
        "\nlastCommErr at: (?:" + time +
        ")? \nconn.dfv: 8\nconn.prop.dfv: 2\nconn.prop.sqlmode: " + property +
        "\nconn.prop.chop: 0\n7bit: 1\nparam index: 1\nCESU8 bytes: 3\nstr: \"ab \"\nhex:\n616220");
    std::smatch m;
    EXPECT_TRUE(std::regex_match(got, m, text)) << got;
    std::vector<std::string> groups;
    for (std::size_t i = 1; i < m.size(); ++i) groups.push_back(m[i].str());
    return groups;
  };

  const std::string before = localTimeNow();
  connection_ = connect("SQLMODE=TESSANCORVID;DATAFORMATSUPPORT=2;AUTOCOMMIT=1");
  ASSERT_NE(connection_, nullptr);
  ORVEX_PreparedStatement& p = prepared("INSERT INTO TB VALUES (?)");
  ASSERT_EQ(p.bindParameter(1, ORVEX_HOSTTYPE_UTF8, value.data(), &length, 16), ORVEX_OK);
  ASSERT_EQ(p.execute(), ORVEX_OK) << p.error().getErrorText();
  EXPECT_EQ(rows("SELECT V FROM TB", reader), std::vector<std::string>{"ab"});
  connection_->releaseStatement(&p);
  const std::string connected = localTimeNow();
  ASSERT_EQ(connection_->close(), ORVEX_OK) << connection_->error().getErrorText();
  ORVEX_ConnectProperties properties;
  properties.setProperty("DATAFORMATSUPPORT", "2");
  properties.setProperty("CHOPBLANKSINPUT", "0");
  ASSERT_EQ(connectToTheSystem(*connection_, properties), ORVEX_OK)
      << connection_->error().getErrorText();

  const std::vector<std::string> outside = report("INTERNAL", 0, "null");
  ASSERT_EQ(outside.size(), 5u);
  EXPECT_EQ(outside[0], "2");  // the state resets of the construction and the close
  EXPECT_LE(before, outside[1]);
  EXPECT_LE(outside[1], connected);
  EXPECT_LE(connected, outside[3]);   // the close
  EXPECT_LE(outside[3], outside[2]);  // the second connect
  EXPECT_LE(outside[2], localTimeNow());
  EXPECT_EQ(outside[4], "");  // no communication error yet

  // The server drops the session: the next request fails on it and the
  // connection connects again, the error and the new connect recorded.
  run({"PING CLOSE"});
  ASSERT_TRUE(system_->waitForOpenSessions("a", 1));  // the reader's
  ORVEX_Statement* ping = connection_->createStatement();
  EXPECT_EQ(ping->execute("PING", UTF8), ORVEX_NOT_OK);
  connection_->releaseStatement(ping);
  const std::vector<std::string> dropped = report("INTERNAL", 0, "null");
  ASSERT_EQ(dropped.size(), 5u);
  EXPECT_EQ(dropped[0], outside[0]);
  EXPECT_EQ(dropped[1], outside[1]);
  EXPECT_EQ(dropped[3], outside[3]);
  EXPECT_LE(outside[2], dropped[4]);
  EXPECT_LE(dropped[4], dropped[2]);  // the reconnect after it
  EXPECT_LE(dropped[2], localTimeNow());

  connection_->setSQLMode(ORVEX_SQLMODE_TESSANCORVID);
  EXPECT_EQ(report("TESSANCORVID", 1, "TESSANCORVID"), dropped);
  EXPECT_EQ(rows("SELECT V FROM TB", reader), std::vector<std::string>{"ab"});
}

TEST_F(PreparedStatementsAgainstTheServer, DecimalAndFixedPointRoundTripsAtTheirBoundaries) {
  // DECIMAL(18,4) from a packed decimal (sent as a decimal128), the FIXED
  // types from text (scanned into their scaled integers); read back as
  // text with exactly the column's scale.
  run({"CREATE TABLE RT (D DECIMAL(18,4), F8 FIXED8(18,4), F12 FIXED12(28,2), "
       "F16 FIXED16(38,0))"});
  ORVEX_PreparedStatement& p = prepared("INSERT INTO RT VALUES (?, ?, ?, ?)");
  const std::string nines18 = "99999999999999.9999";
  const std::string nines28 = std::string(26, '9') + ".99";
  const std::string nines38(38, '9');
  struct Row {
    const char* packed;  // DECIMAL(18,4), hex
    std::string f8, f12, f16;
  } values[] = {
      {"0999999999999999999C", nines18, nines28, nines38},
      {"0999999999999999999D", "-" + nines18, "-" + nines28, "-" + nines38},
      {"0000000000000000001C", "0.0001", "-0.01", "0"},
  };
  for (const Row& v : values) {
    std::vector<std::uint8_t> packed;
    for (std::size_t i = 0; i < std::strlen(v.packed); i += 2) {
      packed.push_back(static_cast<std::uint8_t>(std::stoi(std::string(v.packed + i, 2), nullptr, 16)));
    }
    std::int64_t word = 0x40001204;  // DECIMAL(18,4)
    std::int64_t lengths[3] = {static_cast<std::int64_t>(v.f8.size()),
                               static_cast<std::int64_t>(v.f12.size()),
                               static_cast<std::int64_t>(v.f16.size())};
    ASSERT_EQ(p.bindParameter(1, ORVEX_HOSTTYPE_DECIMAL, packed.data(), &word, 10), ORVEX_OK);
    ASSERT_EQ(p.bindParameter(2, ORVEX_HOSTTYPE_ASCII, const_cast<char*>(v.f8.data()), &lengths[0], 64), ORVEX_OK);
    ASSERT_EQ(p.bindParameter(3, ORVEX_HOSTTYPE_ASCII, const_cast<char*>(v.f12.data()), &lengths[1], 64), ORVEX_OK);
    ASSERT_EQ(p.bindParameter(4, ORVEX_HOSTTYPE_ASCII, const_cast<char*>(v.f16.data()), &lengths[2], 64), ORVEX_OK);
    ASSERT_EQ(p.execute(), ORVEX_OK) << v.f16 << ": " << p.error().getErrorText();
  }
  // The server keeps a value no int or float holds exactly as its text:
  // compared as a set, not in the server's order.
  std::vector<std::string> stored = rows("SELECT D, F8, F12, F16 FROM RT");
  std::sort(stored.begin(), stored.end());
  EXPECT_EQ(stored, (std::vector<std::string>{
                        "-" + nines18 + "|-" + nines18 + "|-" + nines28 + "|-" + nines38,
                        "0.0001|0.0001|-0.01|0",
                        nines18 + "|" + nines18 + "|" + nines28 + "|" + nines38}));

  // One past the FIXED8 range is refused by the translator (runtime error
  // 10, a numeric overflow naming the text): nothing reaches the server.
  run({"DELETE FROM RT"});
  ORVEX_PreparedStatement& q = prepared("INSERT INTO RT (F8) VALUES (?)");
  std::string beyond = "922337203685477.5808";
  std::int64_t length = static_cast<std::int64_t>(beyond.size());
  ASSERT_EQ(q.bindParameter(1, ORVEX_HOSTTYPE_ASCII, beyond.data(), &length, 64), ORVEX_OK);
  EXPECT_NE(q.execute(), ORVEX_OK);
  EXPECT_NE(std::string(q.error().getErrorText()).find("Numeric overflow"), std::string::npos)
      << q.error().getErrorText();
  EXPECT_TRUE(rows("SELECT F8 FROM RT").empty());
}

TEST_F(PreparedStatementsAgainstTheServer, NumericRoundTripsAtTheirBoundaries) {
  // Every value goes in through a parameter of each host type that holds it
  // and of ASCII text, and comes back as the column's natural host type and
  // as UTF-8 text. Bounds and bit patterns are Python's struct (named
  // beside each); texts read back are the converter's: integers in decimal,
  // floats the shortest digits within 1e-15 < |x| < 1e15, else "%G" (REAL)
  // or "%.15G" (DOUBLE) without the exponent's leading zeros.
  struct Column {
    const char* name;
    ORVEX_HostType natural;
    std::size_t width;
  };
  const Column columns[] = {{"TI", ORVEX_HOSTTYPE_UINT1, 1}, {"SI", ORVEX_HOSTTYPE_INT2, 2},
                            {"I", ORVEX_HOSTTYPE_INT4, 4},   {"BI", ORVEX_HOSTTYPE_INT8, 8},
                            {"R", ORVEX_HOSTTYPE_FLOAT, 4},  {"D", ORVEX_HOSTTYPE_DOUBLE, 8}};
  run({"CREATE TABLE NT (TI TINYINT, SI SMALLINT, I INTEGER, BI BIGINT, R REAL, D DOUBLE)"});
  std::vector<ORVEX_PreparedStatement*> inserts;
  for (const Column& c : columns) {
    inserts.push_back(&prepared(("INSERT INTO NT (" + std::string(c.name) + ") VALUES (?)").c_str()));
  }
  // The low `width` bytes of `value` as the host holds them.
  const auto hostBytes = [](std::uint64_t value, std::size_t width) {
    std::string out(width, '\0');
    const std::uint8_t b1 = static_cast<std::uint8_t>(value);
    const std::uint16_t b2 = static_cast<std::uint16_t>(value);
    const std::uint32_t b4 = static_cast<std::uint32_t>(value);
    std::memcpy(out.data(), width == 1 ? static_cast<const void*>(&b1)
                            : width == 2 ? static_cast<const void*>(&b2)
                            : width == 4 ? static_cast<const void*>(&b4)
                                         : static_cast<const void*>(&value),
                width);
    return out;
  };
  // Inserts the parameter into column `c` alone; "" when it was refused.
  const auto insert = [&](std::size_t c, ORVEX_HostType host, std::string data) {
    run({"DELETE FROM NT"});
    ORVEX_PreparedStatement& p = *inserts[c];
    const bool text = host == ORVEX_HOSTTYPE_ASCII;
    std::int64_t length = static_cast<std::int64_t>(data.size());
    EXPECT_EQ(p.bindParameter(1, host, data.data(), &length, text ? 64 : length), ORVEX_OK);
    return p.execute() == ORVEX_OK;
  };
  // Column `c` of the only row: the natural host's bytes, then "|" and the text.
  const auto readBack = [&](std::size_t c, ORVEX_Retcode naturalResult = ORVEX_OK) {
    ORVEX_Statement* s = connection_->createStatement();
    const std::string query = "SELECT " + std::string(columns[c].name) + " FROM NT";
    EXPECT_EQ(s->execute(query.c_str(), UTF8), ORVEX_OK) << s->error().getErrorText();
    ORVEX_ResultSet* r = s->getResultSet();
    std::string natural(8, '\0');
    char text[64] = {};
    std::int64_t naturalLength = 0, textLength = 0;
    if (r != nullptr && r->next() == ORVEX_OK) {
      EXPECT_EQ(r->getObject(1, columns[c].natural, natural.data(), &naturalLength, 8, false),
                naturalResult)
          << r->error().getErrorText();
      EXPECT_EQ(r->getObject(1, ORVEX_HOSTTYPE_UTF8, text, &textLength, sizeof text, true),
                ORVEX_OK)
          << r->error().getErrorText();
      EXPECT_NE(r->next(), ORVEX_OK);
    }
    connection_->releaseStatement(s);
    natural.resize(static_cast<std::size_t>(std::max<std::int64_t>(naturalLength, 0)));
    return natural + "|" + std::string(text, static_cast<std::size_t>(std::max<std::int64_t>(textLength, 0)));
  };

  struct IntegerHost {
    ORVEX_HostType type;
    std::size_t width;
    std::int64_t low;
    std::uint64_t high;
  };
  // struct.unpack('<b', b'\x80'), struct.unpack('<B', b'\xff'), and so on.
  const IntegerHost integerHosts[] = {
      {ORVEX_HOSTTYPE_INT1, 1, -128, 127},
      {ORVEX_HOSTTYPE_UINT1, 1, 0, 255},
      {ORVEX_HOSTTYPE_INT2, 2, -32768, 32767},
      {ORVEX_HOSTTYPE_UINT2, 2, 0, 65535},
      {ORVEX_HOSTTYPE_INT4, 4, -2147483648LL, 2147483647},
      {ORVEX_HOSTTYPE_UINT4, 4, 0, 4294967295ULL},
      {ORVEX_HOSTTYPE_INT8, 8, INT64_MIN, 9223372036854775807ULL},
      {ORVEX_HOSTTYPE_UINT8, 8, 0, 18446744073709551615ULL},
  };
  // The integer columns' bounds: TINYINT unsigned, the others signed.
  const std::int64_t lows[] = {0, -32768, -2147483648LL, INT64_MIN};
  const std::int64_t highs[] = {255, 32767, 2147483647, INT64_MAX};
  for (std::size_t c = 0; c < 4; ++c) {
    for (const std::int64_t v : {std::int64_t{0}, std::int64_t{1}, std::int64_t{-1}, lows[c], highs[c]}) {
      if (v < lows[c]) continue;
      const std::string expected =
          hostBytes(static_cast<std::uint64_t>(v), columns[c].width) + "|" + std::to_string(v);
      for (const IntegerHost& h : integerHosts) {
        if (v < h.low || (v > 0 && static_cast<std::uint64_t>(v) > h.high)) continue;
        SCOPED_TRACE(std::string(columns[c].name) + " " + std::to_string(v) + " from host " +
                     std::to_string(h.type));
        ASSERT_TRUE(insert(c, h.type, hostBytes(static_cast<std::uint64_t>(v), h.width)))
            << inserts[c]->error().getErrorText();
        EXPECT_EQ(readBack(c), expected);
      }
      // Floats hold every value up to 2^24 exactly.
      if (v >= -(1 << 24) && v <= (1 << 24)) {
        const float f = static_cast<float>(v);
        const double d = static_cast<double>(v);
        SCOPED_TRACE(std::string(columns[c].name) + " " + std::to_string(v) + " from floats");
        ASSERT_TRUE(insert(c, ORVEX_HOSTTYPE_FLOAT, std::string(reinterpret_cast<const char*>(&f), 4)));
        EXPECT_EQ(readBack(c), expected);
        ASSERT_TRUE(insert(c, ORVEX_HOSTTYPE_DOUBLE, std::string(reinterpret_cast<const char*>(&d), 8)));
        EXPECT_EQ(readBack(c), expected);
      }
      SCOPED_TRACE(std::string(columns[c].name) + " " + std::to_string(v) + " from text");
      ASSERT_TRUE(insert(c, ORVEX_HOSTTYPE_ASCII, std::to_string(v)))
          << inserts[c]->error().getErrorText();
      EXPECT_EQ(readBack(c), expected);
    }
  }

  struct FloatingCase {
    std::size_t column;  // 4 REAL, 5 DOUBLE
    const char* text;    // bound as text: repr(x), or the integer
    std::uint64_t bits;  // the column's value: struct.pack('<f' or '<d', x)
    const char* shown;   // read back as text: "%.15G" of the double (value_text(7, x))
    bool fromFloat;      // the value is a float: bound from FLOAT too
    bool integral;       // `text` is an integer: bound from INT8 too
  };
  // The test server keeps a REAL column as a DOUBLE one (type code 7), so a
  // REAL comes back as its float widened: its text has 15 digits, and a
  // subnormal float read as FLOAT is 0 with a truncation (below the
  // smallest normal float). Its store keeps no sign on a zero.
  const FloatingCase floatingCases[] = {
      {4, "0.0", 0x00000000, "0", true, false},
      {4, "-0.0", 0x00000000, "0", true, false},
      {4, "1", 0x3f800000, "1", true, true},
      {4, "-1", 0xbf800000, "-1", true, true},
      {4, "1.401298464324817e-45", 0x00000001, "1.40129846432482E-45", true, false},   // smallest subnormal
      {4, "1.1754942106924411e-38", 0x007fffff, "1.17549421069244E-38", true, false}, // largest subnormal
      {4, "1.1754943508222875e-38", 0x00800000, "1.17549435082229E-38", true, false}, // smallest normal
      {4, "3.4028234663852886e+38", 0x7f7fffff, "3.40282346638529E+38", true, false}, // largest finite
      {4, "-3.4028234663852886e+38", 0xff7fffff, "-3.40282346638529E+38", true, false},
      {4, "9007199254740993", 0x5a000000, "9.00719925474099E+15", true, true},  // 2**53+1 rounds to 2**53
      {4, "9007199254740991", 0x5a000000, "9.00719925474099E+15", true, true},  // 2**53-1 too
      {5, "0.0", 0x0000000000000000, "0", true, false},
      {5, "-0.0", 0x0000000000000000, "0", true, false},
      {5, "1", 0x3ff0000000000000, "1", true, true},
      {5, "-1", 0xbff0000000000000, "-1", true, true},
      {5, "5e-324", 0x0000000000000001, "4.94065645841247E-324", false, false},
      {5, "2.225073858507201e-308", 0x000fffffffffffff, "2.2250738585072E-308", false, false},
      {5, "2.2250738585072014e-308", 0x0010000000000000, "2.2250738585072E-308", false, false},
      {5, "1.7976931348623157e+308", 0x7fefffffffffffff, "1.79769313486232E+308", false, false},
      {5, "-1.7976931348623157e+308", 0xffefffffffffffff, "-1.79769313486232E+308", false, false},
      {5, "9007199254740993", 0x4340000000000000, "9.00719925474099E+15", true, true},  // float(2**53+1)
      {5, "9007199254740991", 0x433fffffffffffff, "9.00719925474099E+15", false, true},
  };
  for (const FloatingCase& k : floatingCases) {
    SCOPED_TRACE(std::string(columns[k.column].name) + " " + k.text);
    const std::string stored = hostBytes(k.bits, columns[k.column].width);
    const bool subnormalFloat = k.column == 4 && k.bits != 0 && k.bits < 0x00800000;
    const std::string expected =
        (subnormalFloat ? std::string(4, '\0') : stored) + "|" + k.shown;
    double d = 0;
    float f = 0;
    if (k.column == 4) {
      std::memcpy(&f, stored.data(), 4);
      d = static_cast<double>(f);
    } else {
      std::memcpy(&d, stored.data(), 8);
      f = static_cast<float>(d);
    }
    std::vector<std::pair<ORVEX_HostType, std::string>> binds = {
        {ORVEX_HOSTTYPE_DOUBLE, std::string(reinterpret_cast<const char*>(&d), 8)},
        {ORVEX_HOSTTYPE_ASCII, k.text}};
    if (k.fromFloat) binds.push_back({ORVEX_HOSTTYPE_FLOAT, std::string(reinterpret_cast<const char*>(&f), 4)});
    if (k.integral) binds.push_back({ORVEX_HOSTTYPE_INT8, hostBytes(static_cast<std::uint64_t>(std::stoll(k.text)), 8)});
    for (const auto& [host, data] : binds) {
      SCOPED_TRACE("from host " + std::to_string(host));
      ASSERT_TRUE(insert(k.column, host, data)) << inserts[k.column]->error().getErrorText();
      EXPECT_EQ(readBack(k.column, subnormalFloat ? ORVEX_DATA_TRUNC : ORVEX_OK), expected);
    }
  }

  // One past each integer range is refused by the translator (a conversion
  // failure naming the value): nothing reaches the server.
  struct Beyond {
    std::size_t column;
    ORVEX_HostType host;
    std::size_t width;
    std::uint64_t value;  // two's complement for a negative value
    const char* text;
  };
  const Beyond beyond[] = {
      {0, ORVEX_HOSTTYPE_INT2, 2, 256, "256"},
      {0, ORVEX_HOSTTYPE_INT1, 1, static_cast<std::uint64_t>(-1), "-1"},
      {1, ORVEX_HOSTTYPE_INT4, 4, 32768, "32768"},
      {1, ORVEX_HOSTTYPE_INT4, 4, static_cast<std::uint64_t>(-32769), "-32769"},
      {2, ORVEX_HOSTTYPE_INT8, 8, 2147483648ULL, "2147483648"},
      {2, ORVEX_HOSTTYPE_INT8, 8, static_cast<std::uint64_t>(-2147483649LL), "-2147483649"},
      {3, ORVEX_HOSTTYPE_UINT8, 8, 9223372036854775808ULL, "9223372036854775808"},
      {3, ORVEX_HOSTTYPE_ASCII, 0, 0, "-9223372036854775809"},
  };
  for (const Beyond& b : beyond) {
    for (const ORVEX_HostType host : {b.host, ORVEX_HOSTTYPE_ASCII}) {
      SCOPED_TRACE(std::string(columns[b.column].name) + " " + b.text + " from host " +
                   std::to_string(host));
      const std::string data =
          host == ORVEX_HOSTTYPE_ASCII ? std::string(b.text) : hostBytes(b.value, b.width);
      EXPECT_FALSE(insert(b.column, host, data));
      EXPECT_EQ(inserts[b.column]->error().getErrorCode(), -10427)
          << inserts[b.column]->error().getErrorText();
      EXPECT_NE(std::string(inserts[b.column]->error().getErrorText()).find(b.text),
                std::string::npos)
          << inserts[b.column]->error().getErrorText();
      EXPECT_TRUE(rows("SELECT * FROM NT").empty());
    }
  }
}

// With the DEBUG trace on: the setters, the column binding, the fetch and
// a move write their arguments as name=value lines under the call, the
// connection's password in none of them.
TEST_F(PreparedStatementsAgainstTheServer, SettersBindingsAndMovesTraceTheirArguments) {
  run({"CREATE TABLE AL (K INTEGER)", "INSERT INTO AL VALUES (1)", "INSERT INTO AL VALUES (2)",
       "INSERT INTO AL VALUES (3)", "INSERT INTO AL VALUES (4)"});
  ASSERT_EQ(connection_->commit(), ORVEX_OK);
  TraceFile traceFile(runtime_, "DEBUG");
  ORVEX_Connection* traced = connect("");
  ASSERT_NE(traced, nullptr);
  traced->setAutoCommit(false);
  EXPECT_EQ(traced->setTransactionIsolation(2), ORVEX_OK) << traced->error().getErrorText();
  ORVEX_Statement* s = traced->createStatement();
  s->setMaxRows(3);
  s->setResultSetType(ORVEX_Statement::FORWARD_ONLY);
  EXPECT_EQ(s->execute("SELECT K FROM AL", UTF8), ORVEX_OK) << s->error().getErrorText();
  ORVEX_ResultSet* r = s->getResultSet();
  ASSERT_NE(r, nullptr);
  r->setFetchSize(2);
  std::int32_t value = 0;
  std::int64_t indicator = 0;
  EXPECT_EQ(r->bindColumn(1, ORVEX_HOSTTYPE_INT4, &value, &indicator, 4, false), ORVEX_OK);
  EXPECT_EQ(r->relative(3), ORVEX_OK) << r->error().getErrorText();
  EXPECT_EQ(r->getRowSet()->fetch(), ORVEX_OK);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(r->absolute(2), ORVEX_NOT_OK);  // refused forward-only, traced all the same
  EXPECT_EQ(traced->commit(), ORVEX_OK);
  traced->releaseStatement(s);
  const std::string trace = traceFile.text();

  const auto at = [](const void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%016" PRIxPTR, reinterpret_cast<std::uintptr_t>(p));
    return std::string(text);
  };
  const std::vector<std::string> expected = {
      ">Connection::setAutoCommit\nautocommit=0\n",
      ">Connection::setTransactionIsolation\nisolationlevel=2\n",
      ">Statement::setMaxRows\nmaxrows=3\n",
      ">Statement::setResultSetType\nresultsettype=1\n",
      "parseResult parsing ResultSet",
      ">ResultSet::setFetchSize\nfetchsize=2\n",
      ">ResultSet::bindColumn\nparamIndex=1\nparamType=10\nparamAddr=" + at(&value) +
          "\nparamLengthIndicator=" + at(&indicator) +
          "\nparamPosIndicator=0x0000000000000000\nparamLen=4\nterminate=0\n",
      ">ResultSet::relative\nrelativePos=2\n",  // from row 1, where next took it
      ">ResultSet::fillRowsWithData\nstartrow=1\ncount=1\n",
      ">ResultSet::getColumnTranslator\ncolumnindex=1\n",
      ">ResultSet::absolute\nrow=2\n",
  };
  EXPECT_TRUE(inOrder(trace, expected));
  EXPECT_EQ(trace.find(kSystemPassword), std::string::npos);
}

}  // namespace
}  // namespace ORVEX
