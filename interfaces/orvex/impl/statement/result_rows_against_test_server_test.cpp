// Reading a query's rows from the test server through bound columns and
// through the row set, compared with the rows the server's SQLite holds:
// INT, BIGINT, VARCHAR, NVARCHAR and VARBINARY columns bound column-wise
// into every host type the conversion takes for them, row sets of several
// sizes over the boundaries of the chunks FETCH brings, row-wise records,
// truncation with the full length in the indicator, NULL, each row's
// status, and long texts read in pieces in UTF-8 and UCS-2 (characters
// beyond U+FFFF included). One server and one table for the whole suite.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/resultset/result_set.h"
#include "interfaces/orvex/impl/resultset/row_set.h"
#include "interfaces/orvex/impl/statement/testing/statement_server.h"
#include "interfaces/orvex/impl/trace/testing/encoded_texts.h"
#include "testing_support/hex_text.h"

// Named apart: the test programs compile their sources in unity batches.
namespace ORVEX::result_rows_tests {
namespace {

using testing::Rows;
using testing::RowValue;
using testing::StatementServer;

constexpr int ROWS = 75;
constexpr char QUERY[] = "SELECT ID, N, B, V, W, X FROM T ORDER BY ID";

// ---- The table's values ----

std::string nValue(int i) {
  return i % 7 == 0 ? "NULL" : std::to_string(static_cast<long long>(i) * 7919 % 70001 - 35000);
}
std::string bValue(int i) {
  return i % 11 == 0 ? "NULL" : std::to_string((i % 2 == 0 ? 1LL : -1LL) * i * 123456789012345LL);
}
// ASCII texts up to 260 bytes.
std::string vText(int i) {
  std::string s = "v" + std::to_string(i) + "-";
  for (int k = 0; k < (i * 37) % 257; ++k) s += static_cast<char>('a' + (i + k) % 26);
  return s;
}
// Texts of one to four UTF-8 bytes a character.
std::string wText(int i) {
  std::string s = "w" + std::to_string(i);
  for (int k = 0; k < i % 23; ++k)
    s += k % 3 == 0 ? "\xC3\xA9" : k % 3 == 1 ? "\xE2\x82\xAC" : "\xF0\x9F\x98\x80";
  return s;
}
std::string xHex(int i) {
  std::string bytes;
  for (int k = 0; k < i % 30; ++k) bytes += static_cast<char>((i * 31 + k * 7) % 256);
  return testing_support::upperHex(bytes);
}
std::string quoted(const std::string& text) { return "'" + text + "'"; }

std::string insertStatement() {
  std::string sql = "INSERT INTO T VALUES ";
  for (int i = 1; i <= ROWS; ++i) {
    if (i > 1) sql += ", ";
    sql += "(" + std::to_string(i) + ", " + nValue(i) + ", " + bValue(i) + ", " +
           (i % 13 == 0 ? "NULL" : quoted(vText(i))) + ", " +
           (i % 9 == 0 ? "NULL" : quoted(wText(i))) + ", " +
           (i % 5 == 0 ? "NULL" : "X'" + xHex(i) + "'") + ")";
  }
  return sql;
}

// ---- Encodings of the expected values ----

std::u32string codePoints(const std::string& utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<std::uint8_t>(utf8[i]);
    const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    std::uint32_t c = n == 1 ? b : b & (0x7F >> n);
    for (int k = 1; k < n; ++k) c = (c << 6) | (static_cast<std::uint8_t>(utf8[i + k]) & 0x3F);
    out += static_cast<char32_t>(c);
    i += static_cast<std::size_t>(n);
  }
  return out;
}

// `text` (UTF-8) in the character encoding of `hostType`; a character
// value read into BINARY is its bytes as they travel, CESU-8.
std::string encoded(const std::string& text, std::int32_t hostType) {
  using Enc = ORVEX_StringEncodingType;
  Enc::Encoding encoding = Enc::Ascii;
  switch (hostType) {
    case ORVEX_HOSTTYPE_UTF8:
      encoding = Enc::UTF8;
      break;
    case ORVEX_HOSTTYPE_CESU8:
    case ORVEX_HOSTTYPE_BINARY:
      encoding = Enc::CESU8;
      break;
    case ORVEX_HOSTTYPE_UCS2_LE:
      encoding = Enc::UCS2_LE;
      break;
    case ORVEX_HOSTTYPE_UCS2_BE:
      encoding = Enc::UCS2;
      break;
    case ORVEX_HOSTTYPE_UCS4_LE:
      encoding = Enc::UCS4_LE;
      break;
    case ORVEX_HOSTTYPE_UCS4_BE:
      encoding = Enc::UCS4;
      break;
    default:
      break;
  }
  return testing::encodeText(codePoints(text), encoding);
}

int unitWidth(std::int32_t hostType) {
  switch (hostType) {
    case ORVEX_HOSTTYPE_UCS2_LE:
    case ORVEX_HOSTTYPE_UCS2_BE:
      return 2;
    case ORVEX_HOSTTYPE_UCS4_LE:
    case ORVEX_HOSTTYPE_UCS4_BE:
      return 4;
    default:
      return 1;
  }
}

// What one row's bound variable holds after a fill.
struct Expected {
  ORVEX_Retcode status = ORVEX_OK;
  std::string bytes;           // the variable's first bytes
  std::int64_t indicator = 0;  // -1 NULL
};

// A column bound to a host type: the variable's byte length (the buffer
// length, or 0x4000PPSS for DECIMAL), zero-terminated text or not.
struct Binding {
  const char* what;
  int column;  // 2 N, 3 B, 4 V, 5 W, 6 X
  std::int32_t hostType;
  std::int64_t bufferLength;
  bool terminate;
};

// The packed decimal of `v` with precision p, scale 0.
std::string packed(long long v, int p) {
  std::string digits = std::to_string(v < 0 ? -static_cast<unsigned long long>(v)
                                            : static_cast<unsigned long long>(v));
  std::string nibbles(p % 2 == 0 ? 1 : 0, 0);
  nibbles += std::string(static_cast<std::size_t>(p) - digits.size(), 0);
  for (const char d : digits) nibbles += static_cast<char>(d - '0');
  nibbles += static_cast<char>(v < 0 ? 0xD : 0xC);
  std::string out;
  for (std::size_t k = 0; k < nibbles.size(); k += 2) {
    out += static_cast<char>((nibbles[k] << 4) | nibbles[k + 1]);
  }
  return out;
}

std::int64_t decimalWord(int p) { return 0x40000000LL | (static_cast<std::int64_t>(p) << 8); }

Expected expectInteger(long long v, const Binding& b) {
  Expected e;
  const auto store = [&](auto narrow, long long low, unsigned long long high) {
    if ((v < 0 && v < low) || (v >= 0 && static_cast<unsigned long long>(v) > high)) {
      e.status = ORVEX_OVERFLOW;
      return;
    }
    narrow = static_cast<decltype(narrow)>(v);
    e.bytes.assign(reinterpret_cast<const char*>(&narrow), sizeof narrow);
    e.indicator = sizeof narrow;
  };
  switch (b.hostType) {
    case ORVEX_HOSTTYPE_UINT1:
      store(std::uint8_t{}, 0, 255);
      break;
    case ORVEX_HOSTTYPE_INT1:
      store(std::int8_t{}, -128, 127);
      break;
    case ORVEX_HOSTTYPE_UINT2:
      store(std::uint16_t{}, 0, 65535);
      break;
    case ORVEX_HOSTTYPE_INT2:
      store(std::int16_t{}, -32768, 32767);
      break;
    case ORVEX_HOSTTYPE_UINT4:
      store(std::uint32_t{}, 0, 4294967295ULL);
      break;
    case ORVEX_HOSTTYPE_INT4:
      store(std::int32_t{}, -2147483648LL, 2147483647ULL);
      break;
    case ORVEX_HOSTTYPE_UINT8:
      store(std::uint64_t{}, 0, ~0ULL);
      break;
    case ORVEX_HOSTTYPE_INT8:
      store(std::int64_t{}, INT64_MIN, INT64_MAX);
      break;
    case ORVEX_HOSTTYPE_NUMERIC: {
      OdbcNumeric n{};
      n.precision = b.column == 2 ? 10 : 19;
      n.sign = v < 0 ? 0 : 1;
      unsigned long long magnitude =
          v < 0 ? -static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
      for (int k = 0; k < 8; ++k) n.val[k] = static_cast<std::uint8_t>(magnitude >> (8 * k));
      e.bytes.assign(reinterpret_cast<const char*>(&n), sizeof n);
      e.indicator = sizeof n;
      break;
    }
    case ORVEX_HOSTTYPE_DECIMAL: {
      const int p = static_cast<int>((b.bufferLength >> 8) & 0xFF);
      e.bytes = packed(v, p);
      e.indicator = (p + 2) / 2;
      break;
    }
    default: {
      const std::string text = encoded(std::to_string(v), b.hostType);
      e.bytes = text + std::string(static_cast<std::size_t>(unitWidth(b.hostType)), '\0');
      e.indicator = static_cast<std::int64_t>(text.size());
      break;
    }
  }
  return e;
}

// A text of `full` bytes in host encoding into the binding's buffer.
Expected expectText(const std::string& full, const Binding& b) {
  Expected e;
  e.indicator = static_cast<std::int64_t>(full.size());
  const auto width = static_cast<std::size_t>(b.terminate ? unitWidth(b.hostType) : 0);
  const auto room = static_cast<std::size_t>(b.bufferLength) - width;
  if (full.size() > room) {
    e.status = ORVEX_DATA_TRUNC;
    e.bytes = full.substr(0, room / unitWidth(b.hostType) * unitWidth(b.hostType));
  } else {
    e.bytes = full;
  }
  if (b.terminate) e.bytes += std::string(width, '\0');
  return e;
}

// The variable of row `row` (a row of the server's rows) for `b`.
Expected expect(const std::vector<RowValue>& row, const Binding& b) {
  const RowValue& v = row[static_cast<std::size_t>(b.column - 1)];
  if (!v) return {ORVEX_OK, "", -1};
  if (b.column <= 3) return expectInteger(std::stoll(*v), b);
  const std::string bytes = testing_support::unhexString(*v);
  if (b.column == 6) {
    return expectText(b.hostType == ORVEX_HOSTTYPE_BINARY
                          ? bytes
                          : encoded(testing_support::upperHex(bytes), b.hostType),
                      b);
  }
  return expectText(encoded(bytes, b.hostType), b);
}

class ResultRowsAgainstTestServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!testing::testServerMissing("system.py").empty()) return;
    server_ = std::make_unique<StatementServer>();
    if (!server_->connected()) return;
    ready_ = server_->run(
                 "CREATE TABLE T (ID INT, N INT, B BIGINT, V VARCHAR(300), "
                 "W NVARCHAR(300), X VARBINARY(300))") &&
             server_->run(insertStatement()) &&
             server_->rows(
                 "SELECT ID, N, B, CASE WHEN V IS NULL THEN NULL ELSE hex(V) END, "
                 "CASE WHEN W IS NULL THEN NULL ELSE hex(W) END, "
                 "CASE WHEN X IS NULL THEN NULL ELSE hex(X) END FROM T ORDER BY ID",
                 reference_) &&
             reference_.size() == ROWS;
  }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
    ASSERT_NE(server_, nullptr);
    ASSERT_TRUE(server_->connected()) << server_->failure();
    ASSERT_TRUE(ready_);
  }

  // The query's result with fetch size `fetchSize` and row set size
  // `rowSetSize`; the statement in `statement_`.
  ResultSet* query(std::int64_t fetchSize, std::uint32_t rowSetSize) {
    ORVEX_Retcode rc = ORVEX_NOT_OK;
    statement_ = server_->execute(QUERY, rc);
    EXPECT_EQ(rc, ORVEX_OK) << statement_->error().getErrorText();
    ResultSet* r = statement_->getResultSet();
    EXPECT_NE(r, nullptr);
    if (r == nullptr) return nullptr;
    EXPECT_EQ(r->setFetchSize(fetchSize), ORVEX_OK);
    r->setRowSetSize(rowSetSize);
    return r;
  }
  void TearDown() override {
    if (statement_ != nullptr) server_->release(statement_);
    statement_ = nullptr;
  }

  // Reads the whole result in row sets of `size` with `b` bound
  // column-wise, and checks every row against the server's.
  void readBound(const Binding& b, std::uint32_t size) {
    ResultSet* r = query(10, size);
    ASSERT_NE(r, nullptr);
    Conversion::Parameter p;
    p.hostType = b.hostType;
    p.bufferLength = b.bufferLength;
    const auto length = static_cast<std::size_t>(p.getBytesLength());
    std::vector<std::uint8_t> data(length * size);
    std::vector<std::int64_t> indicators(size);
    ASSERT_EQ(r->bindColumn(static_cast<std::uint32_t>(b.column), b.hostType, data.data(),
                            indicators.data(), b.bufferLength, b.terminate),
              ORVEX_OK);
    int read = 0;
    while (r->next() == ORVEX_OK) {
      std::fill(data.begin(), data.end(), 0xEE);
      std::fill(indicators.begin(), indicators.end(), -99);
      const ORVEX_Retcode rc = r->getRowSet()->fetch();
      const std::int64_t start = r->getRowSetStart();
      ASSERT_EQ(start, read + 1);
      ORVEX_Retcode result = ORVEX_OK;
      bool stopped = false;
      for (std::uint32_t k = 0; k < size; ++k) {
        SCOPED_TRACE("row " + std::to_string(start + k));
        const std::int32_t status = r->getRowStatus()[k];
        if (start + k > ROWS) {
          EXPECT_EQ(status, ORVEX_NO_DATA_FOUND);
          continue;
        }
        if (stopped) {
          EXPECT_EQ(status, ORVEX_NOT_OK);
          continue;
        }
        const Expected e = expect(reference_[static_cast<std::size_t>(start + k - 1)], b);
        EXPECT_EQ(status, e.status);
        if (e.status == ORVEX_OVERFLOW) {
          result = ORVEX_OVERFLOW;
          stopped = true;
          continue;
        }
        if (e.status == ORVEX_DATA_TRUNC && result == ORVEX_OK) result = ORVEX_DATA_TRUNC;
        EXPECT_EQ(indicators[k], e.indicator);
        const std::uint8_t* variable = data.data() + k * length;
        if (e.indicator == -1) {
          EXPECT_EQ(variable[0], 0xEE);  // untouched
        } else {
          ASSERT_LE(e.bytes.size(), length);
          EXPECT_EQ(testing_support::upperHex(variable, e.bytes.size()),
                    testing_support::upperHex(e.bytes));
        }
      }
      EXPECT_EQ(rc, result) << r->error().getErrorText();
      read += static_cast<int>(size);
    }
    EXPECT_GE(read, ROWS);
  }

  static std::unique_ptr<StatementServer> server_;
  static Rows reference_;
  static bool ready_;
  Statement* statement_ = nullptr;
};

std::unique_ptr<StatementServer> ResultRowsAgainstTestServer::server_;
Rows ResultRowsAgainstTestServer::reference_;
bool ResultRowsAgainstTestServer::ready_ = false;

TEST_F(ResultRowsAgainstTestServer, ColumnWiseIntoEveryHostTypeOfTheColumn) {
  const Binding bindings[] = {
      {"N as UINT1", 2, ORVEX_HOSTTYPE_UINT1, 1, false},
      {"N as INT1", 2, ORVEX_HOSTTYPE_INT1, 1, false},
      {"N as UINT2", 2, ORVEX_HOSTTYPE_UINT2, 2, false},
      {"N as INT2", 2, ORVEX_HOSTTYPE_INT2, 2, false},
      {"N as UINT4", 2, ORVEX_HOSTTYPE_UINT4, 4, false},
      {"N as INT4", 2, ORVEX_HOSTTYPE_INT4, 4, false},
      {"N as UINT8", 2, ORVEX_HOSTTYPE_UINT8, 8, false},
      {"N as INT8", 2, ORVEX_HOSTTYPE_INT8, 8, false},
      {"N as NUMERIC", 2, ORVEX_HOSTTYPE_NUMERIC, 19, false},
      {"N as DECIMAL(11)", 2, ORVEX_HOSTTYPE_DECIMAL, decimalWord(11), false},
      {"N as ASCII", 2, ORVEX_HOSTTYPE_ASCII, 12, true},
      {"N as UTF8", 2, ORVEX_HOSTTYPE_UTF8, 12, true},
      {"N as CESU8", 2, ORVEX_HOSTTYPE_CESU8, 12, true},
      {"N as UCS2 LE", 2, ORVEX_HOSTTYPE_UCS2_LE, 24, true},
      {"N as UCS2 BE", 2, ORVEX_HOSTTYPE_UCS2_BE, 24, true},
      {"N as UCS4 LE", 2, ORVEX_HOSTTYPE_UCS4_LE, 48, true},
      {"N as UCS4 BE", 2, ORVEX_HOSTTYPE_UCS4_BE, 48, true},
      {"B as INT4", 3, ORVEX_HOSTTYPE_INT4, 4, false},
      {"B as UINT8", 3, ORVEX_HOSTTYPE_UINT8, 8, false},
      {"B as INT8", 3, ORVEX_HOSTTYPE_INT8, 8, false},
      {"B as NUMERIC", 3, ORVEX_HOSTTYPE_NUMERIC, 19, false},
      {"B as DECIMAL(20)", 3, ORVEX_HOSTTYPE_DECIMAL, decimalWord(20), false},
      {"B as UTF8", 3, ORVEX_HOSTTYPE_UTF8, 24, true},
      {"B as UCS2 BE", 3, ORVEX_HOSTTYPE_UCS2_BE, 48, true},
      {"B as UCS4 LE", 3, ORVEX_HOSTTYPE_UCS4_LE, 96, true},
      {"V as ASCII", 4, ORVEX_HOSTTYPE_ASCII, 300, true},
      {"V as UTF8", 4, ORVEX_HOSTTYPE_UTF8, 300, true},
      {"V as CESU8", 4, ORVEX_HOSTTYPE_CESU8, 300, false},
      {"V as UCS2 LE", 4, ORVEX_HOSTTYPE_UCS2_LE, 600, true},
      {"V as UCS4 BE", 4, ORVEX_HOSTTYPE_UCS4_BE, 1200, true},
      {"V as BINARY", 4, ORVEX_HOSTTYPE_BINARY, 300, false},
      {"W as UTF8", 5, ORVEX_HOSTTYPE_UTF8, 200, true},
      {"W as CESU8", 5, ORVEX_HOSTTYPE_CESU8, 200, true},
      {"W as UCS2 LE", 5, ORVEX_HOSTTYPE_UCS2_LE, 200, true},
      {"W as UCS2 BE", 5, ORVEX_HOSTTYPE_UCS2_BE, 200, false},
      {"W as UCS4 LE", 5, ORVEX_HOSTTYPE_UCS4_LE, 400, true},
      {"W as UCS4 BE", 5, ORVEX_HOSTTYPE_UCS4_BE, 400, true},
      {"X as BINARY", 6, ORVEX_HOSTTYPE_BINARY, 40, false},
      {"X as ASCII", 6, ORVEX_HOSTTYPE_ASCII, 80, true},
      {"X as UTF8", 6, ORVEX_HOSTTYPE_UTF8, 80, true},
      {"X as CESU8", 6, ORVEX_HOSTTYPE_CESU8, 80, true},
      {"X as UCS2 LE", 6, ORVEX_HOSTTYPE_UCS2_LE, 160, true},
      {"X as UCS2 BE", 6, ORVEX_HOSTTYPE_UCS2_BE, 160, true},
      {"X as UCS4 LE", 6, ORVEX_HOSTTYPE_UCS4_LE, 320, true},
      {"X as UCS4 BE", 6, ORVEX_HOSTTYPE_UCS4_BE, 320, true},
  };
  for (const Binding& b : bindings) {
    SCOPED_TRACE(b.what);
    // A row that overflows ends its row set's fill; a forward-only row set
    // whose rows run past the chunk cannot be left then (the next move
    // refuses to skip rows: runtime error 91). Such columns are read row by
    // row, each row's status in its own row set.
    bool overflows = false;
    for (const std::vector<RowValue>& row : reference_) {
      overflows = overflows || expect(row, b).status == ORVEX_OVERFLOW;
    }
    readBound(b, overflows ? 1 : 8);
    TearDown();
  }
}

TEST_F(ResultRowsAgainstTestServer, RowSetsOfSeveralSizesOverTheChunkBoundaries) {
  // The execute brings 32 rows, each FETCH 10: row sets of these sizes
  // begin and end inside chunks, on their boundaries and beyond the
  // result's end, with texts cut short and NULLs among them.
  const Binding truncating[] = {
      {"V as UTF8 in 16 bytes", 4, ORVEX_HOSTTYPE_UTF8, 16, true},
      {"V as UCS2 LE in 15 bytes", 4, ORVEX_HOSTTYPE_UCS2_LE, 15, false},
      {"X as BINARY in 5 bytes", 6, ORVEX_HOSTTYPE_BINARY, 5, false},
  };
  for (const std::uint32_t size : {1u, 3u, 7u, 10u, 32u, 40u, 100u}) {
    for (const Binding& b : truncating) {
      SCOPED_TRACE(std::to_string(size) + " rows, " + b.what);
      readBound(b, size);
      TearDown();
    }
  }
}

TEST_F(ResultRowsAgainstTestServer, ColumnsOfTheNumberAndBooleanTypesAreDescribedAndRead) {
  // DECIMAL, BOOLEAN, DOUBLE, TINYINT and SMALLINT columns are described
  // and read.
  ASSERT_TRUE(
      server_->run("CREATE TABLE U (D DECIMAL(10,2), F BOOLEAN, R DOUBLE, "
                   "Y TINYINT, S SMALLINT)"));
  ASSERT_TRUE(
      server_->run("INSERT INTO U VALUES (12.5, 1, 0.25, 200, -300), "
                   "(NULL, NULL, NULL, NULL, NULL)"));
  ORVEX_Retcode rc = ORVEX_NOT_OK;
  statement_ = server_->execute("SELECT D, F, R, Y, S FROM U", rc);
  ASSERT_EQ(rc, ORVEX_OK) << statement_->error().getErrorText();
  ResultSet* r = statement_->getResultSet();
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->next(), ORVEX_OK);
  RowSet& rowSet = *r->getRowSet();
  char text[32] = {};
  for (const auto& [column, expected] :
       {std::pair<std::int32_t, const char*>{1, "12.50"}, {2, "1"}}) {
    SCOPED_TRACE(column);
    ASSERT_EQ(
        rowSet.getObject(column, text, 32, ORVEX_HOSTTYPE_ASCII, nullptr, true, nullptr, -1, false),
        ORVEX_OK)
        << rowSet.error().getErrorText();
    EXPECT_STREQ(text, expected);
  }
  EXPECT_EQ(rowSet.getObject(3, text, 32, ORVEX_HOSTTYPE_ASCII, nullptr, true, nullptr, -1, false),
            ORVEX_OK)
      << rowSet.error().getErrorText();
  EXPECT_STREQ(text, "0.25");
  std::int32_t values[2] = {};
  std::int64_t indicators[2] = {};
  ASSERT_EQ(r->bindColumn(4, ORVEX_HOSTTYPE_INT4, &values[0], &indicators[0], 4, false), ORVEX_OK);
  ASSERT_EQ(r->bindColumn(5, ORVEX_HOSTTYPE_INT4, &values[1], &indicators[1], 4, false), ORVEX_OK);
  ASSERT_EQ(r->getRowSet()->fetch(), ORVEX_OK) << r->error().getErrorText();
  EXPECT_EQ(values[0], 200);
  EXPECT_EQ(values[1], -300);
  ASSERT_EQ(r->next(), ORVEX_OK);
  ASSERT_EQ(r->getRowSet()->fetch(), ORVEX_OK) << r->error().getErrorText();
  EXPECT_EQ(indicators[0], -1);
  EXPECT_EQ(indicators[1], -1);
  EXPECT_EQ(r->next(), ORVEX_NO_DATA_FOUND);
}

TEST_F(ResultRowsAgainstTestServer, RowWiseRecordsAndADoubleColumn) {
  struct Record {
    std::int32_t id;
    std::int64_t idIndicator;
    std::int64_t b;
    std::int64_t bIndicator;
    char v[300];
    std::int64_t vIndicator;
    char16_t w[100];
    std::int64_t wIndicator;
    std::uint8_t x[40];
    std::int64_t xIndicator;
  };
  constexpr std::uint32_t SIZE = 7;
  ResultSet* r = query(10, SIZE);
  ASSERT_NE(r, nullptr);
  std::vector<Record> records(SIZE);
  ASSERT_EQ(r->setBindingType(sizeof(Record)), ORVEX_OK);
  Record& first = records[0];
  ASSERT_EQ(r->bindColumn(1, ORVEX_HOSTTYPE_INT4, &first.id, &first.idIndicator, 4, false),
            ORVEX_OK);
  ASSERT_EQ(r->bindColumn(3, ORVEX_HOSTTYPE_INT8, &first.b, &first.bIndicator, 8, false), ORVEX_OK);
  ASSERT_EQ(r->bindColumn(4, ORVEX_HOSTTYPE_UTF8, first.v, &first.vIndicator, 300, true), ORVEX_OK);
  ASSERT_EQ(r->bindColumn(5, ORVEX_HOSTTYPE_UCS2_LE, first.w, &first.wIndicator, 200, true),
            ORVEX_OK);
  ASSERT_EQ(r->bindColumn(6, ORVEX_HOSTTYPE_BINARY, first.x, &first.xIndicator, 40, false),
            ORVEX_OK);
  int rows = 0;
  while (r->next() == ORVEX_OK) {
    std::memset(records.data(), 0, SIZE * sizeof(Record));
    ASSERT_EQ(r->getRowSet()->fetch(), ORVEX_OK) << r->error().getErrorText();
    for (std::uint32_t k = 0; k < r->getFetchedRows(); ++k) {
      const std::int64_t row = r->getRowSetStart() + k;
      SCOPED_TRACE("row " + std::to_string(row));
      const std::vector<RowValue>& reference = reference_[static_cast<std::size_t>(row - 1)];
      const Record& got = records[k];
      EXPECT_EQ(r->getRowStatus()[k], ORVEX_OK);
      EXPECT_EQ(std::to_string(got.id), *reference[0]);
      EXPECT_EQ(got.idIndicator, 4);
      EXPECT_EQ(got.bIndicator, reference[2] ? 8 : -1);
      if (reference[2]) {
        EXPECT_EQ(std::to_string(got.b), *reference[2]);
      }
      const Binding v{"V", 4, ORVEX_HOSTTYPE_UTF8, 300, true};
      const Expected ev = expect(reference, v);
      EXPECT_EQ(got.vIndicator, ev.indicator);
      if (ev.indicator >= 0) {
        EXPECT_EQ(std::string(got.v), vText(static_cast<int>(row)));
      }
      const Binding w{"W", 5, ORVEX_HOSTTYPE_UCS2_LE, 200, true};
      const Expected ew = expect(reference, w);
      EXPECT_EQ(got.wIndicator, ew.indicator);
      if (ew.indicator >= 0) {
        EXPECT_EQ(testing_support::upperHex(got.w, ew.bytes.size()),
                  testing_support::upperHex(ew.bytes));
      }
      EXPECT_EQ(got.xIndicator,
                reference[5] ? static_cast<std::int64_t>(reference[5]->size() / 2) : -1);
      if (reference[5]) {
        EXPECT_EQ(testing_support::upperHex(got.x, reference[5]->size() / 2), *reference[5]);
      }
      ++rows;
    }
  }
  EXPECT_EQ(rows, ROWS);
  TearDown();

  // A DOUBLE column into an integer host variable: the fraction dropped.
  ORVEX_Retcode rc = ORVEX_NOT_OK;
  statement_ = server_->execute("SELECT ID, ID * 0.5 AS HALF FROM T ORDER BY ID", rc);
  ASSERT_EQ(rc, ORVEX_OK) << statement_->error().getErrorText();
  r = statement_->getResultSet();
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->next(), ORVEX_OK);
  std::int32_t id = 0;
  ASSERT_EQ(
      r->getRowSet()->getObject(1, &id, 4, ORVEX_HOSTTYPE_INT4, nullptr, false, nullptr, -1, false),
      ORVEX_OK);
  EXPECT_EQ(id, 1);
  std::int32_t half = 7;
  EXPECT_EQ(r->getRowSet()->getObject(2, &half, 4, ORVEX_HOSTTYPE_INT4, nullptr, false, nullptr, -1,
                                      false),
            ORVEX_OK)
      << r->getRowSet()->error().getErrorText();
  EXPECT_EQ(half, 0);  // 0.5
}

TEST_F(ResultRowsAgainstTestServer, LongTextsReadInPiecesGiveBackExactlyTheValue) {
  struct Case {
    const char* what;
    int column;
    std::int32_t hostType;
    std::int64_t bufferLength;
    bool terminate;
  };
  const Case cases[] = {
      {"V in UTF-8, 7 bytes", 4, ORVEX_HOSTTYPE_UTF8, 7, false},
      {"V in UTF-8, 7 bytes terminated", 4, ORVEX_HOSTTYPE_UTF8, 7, true},
      {"V in UCS-2, 10 bytes", 4, ORVEX_HOSTTYPE_UCS2_LE, 10, false},
      {"W in UTF-8, 5 bytes", 5, ORVEX_HOSTTYPE_UTF8, 5, false},
      {"W in UTF-8, 9 bytes terminated", 5, ORVEX_HOSTTYPE_UTF8, 9, true},
      {"W in UCS-2, 6 bytes", 5, ORVEX_HOSTTYPE_UCS2_LE, 6, false},
      {"W in UCS-2, 8 bytes terminated", 5, ORVEX_HOSTTYPE_UCS2_BE, 8, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResultSet* r = query(10, 1);
    ASSERT_NE(r, nullptr);
    RowSet& rowSet = *r->getRowSet();
    for (int row = 1; row <= ROWS; ++row) {
      ASSERT_EQ(r->next(), ORVEX_OK);
      const RowValue& value = reference_[static_cast<std::size_t>(row - 1)][c.column - 1];
      std::string whole;
      std::int64_t indicator = 0;
      ORVEX_Retcode rc = ORVEX_DATA_TRUNC;
      for (int pieces = 0; rc == ORVEX_DATA_TRUNC && pieces < 1000; ++pieces) {
        // 0xFF is no byte of UTF-8 and 0xFFFF no character: what stays
        // 0xFF was not written.
        std::string buffer(static_cast<std::size_t>(c.bufferLength), '\xFF');
        rc = rowSet.getObject(c.column, buffer.data(), c.bufferLength, c.hostType, &indicator,
                              c.terminate, nullptr, -1, false);
        if (rc != ORVEX_OK && rc != ORVEX_DATA_TRUNC) break;
        if (indicator == -1) break;
        // A piece that fits whole is its indicator's bytes; a cut one ends
        // at its terminator, or where the buffer was left unwritten.
        std::size_t piece = static_cast<std::size_t>(indicator);
        if (rc == ORVEX_DATA_TRUNC) {
          const std::size_t unit = static_cast<std::size_t>(unitWidth(c.hostType));
          const std::string stop(unit, c.terminate ? '\0' : '\xFF');
          piece = 0;
          while (piece + unit <= buffer.size() && buffer.compare(piece, unit, stop) != 0) {
            piece += unit;
          }
        }
        whole += buffer.substr(0, std::min(piece, buffer.size()));
      }
      if (!value) {
        EXPECT_EQ(rc, ORVEX_OK);
        EXPECT_EQ(indicator, -1);
        continue;
      }
      EXPECT_EQ(rc, ORVEX_OK) << "row " << row << ": " << rowSet.error().getErrorText();
      const std::string expected = encoded(testing_support::unhexString(*value), c.hostType);
      EXPECT_EQ(testing_support::upperHex(whole), testing_support::upperHex(expected))
          << "row " << row;
    }
    TearDown();
  }
}

}  // namespace
}  // namespace ORVEX::result_rows_tests
